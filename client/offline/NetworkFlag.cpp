#include "NetworkFlag.h"

#include <QLoggingCategory>
#include <QNetworkInformation>

Q_DECLARE_LOGGING_CATEGORY(lcSync)

namespace tavel::offline {
namespace {

bool isReachable(QNetworkInformation::Reachability reachability) {
    // "Unknown" is what a backend says before it knows; only a clear "no network" counts as down.
    return reachability != QNetworkInformation::Reachability::Disconnected;
}

} // namespace

SystemNetworkFlag::SystemNetworkFlag(QObject *parent)
    : NetworkFlag(parent) {
    bool loaded = QNetworkInformation::loadDefaultBackend();
#ifdef Q_OS_LINUX
    if (!loaded)
        loaded = QNetworkInformation::loadBackendByName(u"glib");
    m_hint = true;
#endif
    QNetworkInformation *info = loaded ? QNetworkInformation::instance() : nullptr;
    if (!info) {
        qCWarning(lcSync) << "no network information backend; the connection is taken as up";
        return;
    }
    m_backend = info->backendName();
    m_up = isReachable(info->reachability());
    connect(info, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) {
                const bool up = isReachable(reachability);
                if (up == m_up)
                    return;
                m_up = up;
                emit changed(up);
            });
}

ManualNetworkFlag::ManualNetworkFlag(bool up, bool hint, QObject *parent)
    : NetworkFlag(parent)
    , m_up(up)
    , m_hint(hint) {}

void ManualNetworkFlag::setUp(bool up) {
    if (up == m_up)
        return;
    m_up = up;
    emit changed(up);
}

} // namespace tavel::offline
