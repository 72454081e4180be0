#include "AppModules.h"

namespace tavel::app {

QUrl mainSceneUrl() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Tavel/App/Main.qml"));
}

} // namespace tavel::app
