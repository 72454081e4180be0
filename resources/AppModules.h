#pragma once

// Include in exactly one source file of an executable that shows the interface (the program,
// the smoke test, the screenshot tool): it pulls in every statically linked QML module.

#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tavel_HostPlugin)
Q_IMPORT_QML_PLUGIN(Tavel_AppPlugin)

namespace tavel::app {

/// The main window's scene.
QUrl mainSceneUrl();

} // namespace tavel::app
