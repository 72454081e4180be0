#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace tavel::core {
class ApiClient;
}

namespace tavel::offline {

class NetworkFlag;
class SyncStatus;

/// How often Connectivity asks the back end while it cannot be reached: first after `first`,
/// then after twice the previous pause, up to `longest`.
struct ProbeTiming {
    std::chrono::milliseconds first{2'000};
    std::chrono::milliseconds longest{30'000};
};

/// Whether the interface is online: the operating system reports a network, and the back end
/// has not been found unreachable since its last successful health check.
///
/// A send that gets no answer at all (reportUnreachable()) turns the state offline even while
/// the system still reports a network; the health check (GET /health) is then repeated with
/// growing pauses until it succeeds. Going online, by the system's event or by a successful
/// check, is the "online" event (cameOnline()) that starts a sync run. When the system flag is
/// only a hint (NetworkFlag::isHint) a "down" report is checked the same way, and a successful
/// health check wins over it.
class Connectivity : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the session")
    Q_PROPERTY(bool online READ isOnline NOTIFY onlineChanged)
public:
    /// Writes the starting state to `status` (when given) at once.
    Connectivity(NetworkFlag &flag, core::ApiClient &api, SyncStatus *status = nullptr,
                 ProbeTiming timing = {}, QObject *parent = nullptr);

    bool isOnline() const { return m_online; }
    /// A send found no back end and no health check has succeeded since.
    bool backendUnreachable() const { return m_unreachable; }
    /// A health check is waiting for its turn or running.
    bool isProbing() const { return m_probeTimer.isActive() || m_probeRunning; }

    /// A send got no answer at all (ApiError with status 0).
    void reportUnreachable();

signals:
    void onlineChanged(bool online);
    /// The state went from offline to online.
    void cameOnline();

private:
    void onFlagChanged(bool up);
    bool needsProbe() const;
    void scheduleProbe(std::chrono::milliseconds delay);
    void startProbe();
    void probeFinished(bool reached);
    void update();
    static QCoro::Task<> probe(QPointer<Connectivity> self, core::ApiClient *api);

    NetworkFlag &m_flag;
    core::ApiClient &m_api;
    SyncStatus *m_status;
    ProbeTiming m_timing;
    QTimer m_probeTimer;
    std::chrono::milliseconds m_nextPause;
    bool m_probeRunning = false;
    bool m_unreachable = false;
    // A hint-only flag says "down" but the back end answered.
    bool m_flagOverruled = false;
    bool m_online = false;
};

} // namespace tavel::offline
