#pragma once

// Include in exactly one source file of an executable that shows the interface (the program,
// the smoke test, the screenshot tool): it pulls in every statically linked QML module.

#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tavel_HostPlugin)
Q_IMPORT_QML_PLUGIN(Tavel_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tavel_UiPlugin)
Q_IMPORT_QML_PLUGIN(Tavel_OfflinePlugin)
Q_IMPORT_QML_PLUGIN(Tavel_DocumentsPlugin)
Q_IMPORT_QML_PLUGIN(Tavel_ProductsPlugin)
Q_IMPORT_QML_PLUGIN(Tavel_SellingPlugin)
Q_IMPORT_QML_PLUGIN(Tavel_AppPlugin)

namespace tavel::core {
class Session;
}

namespace tavel::app {

/// The main window's scene.
QUrl mainSceneUrl();

/// Every routed screen the program has, by screen name.
QVariantMap screenSources();

/// The session of one run of the interface, talking to the back end the program was built for.
tavel::core::Session *makeSession(QObject *owner);

/// The main scene's initial properties besides the host: the session and the toasts.
QVariantMap sceneProperties(QObject *owner);

/// The whole program.
int run(int argc, char *argv[]);

} // namespace tavel::app
