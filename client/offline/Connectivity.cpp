#include "Connectivity.h"

#include "NetworkFlag.h"
#include "SyncStatus.h"

#include "core/ApiClient.h"

#include <QLoggingCategory>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcSync)

namespace tavel::offline {

Connectivity::Connectivity(NetworkFlag &flag, core::ApiClient &api, SyncStatus *status,
                           ProbeTiming timing, QObject *parent)
    : QObject(parent)
    , m_flag(flag)
    , m_api(api)
    , m_status(status)
    , m_timing(timing)
    , m_nextPause(timing.first)
    , m_online(flag.isUp()) {
    m_probeTimer.setSingleShot(true);
    connect(&m_probeTimer, &QTimer::timeout, this, &Connectivity::startProbe);
    connect(&m_flag, &NetworkFlag::changed, this, &Connectivity::onFlagChanged);
    if (m_status)
        m_status->setOnline(m_online);
    if (needsProbe())
        scheduleProbe(std::chrono::milliseconds(0));
}

void Connectivity::reportUnreachable() {
    if (!m_unreachable) {
        qCWarning(lcSync) << "the back end cannot be reached; working offline";
        m_unreachable = true;
        m_flagOverruled = false;
        m_nextPause = m_timing.first;
        update();
    }
    if (!isProbing())
        scheduleProbe(m_nextPause);
}

void Connectivity::onFlagChanged(bool up) {
    m_flagOverruled = false;
    // Whatever the system says, a changed network is worth asking about at once.
    m_nextPause = m_timing.first;
    if (needsProbe() && !m_probeRunning)
        scheduleProbe(up ? std::chrono::milliseconds(0) : m_timing.first);
    update();
}

bool Connectivity::needsProbe() const {
    return m_unreachable || (!m_flag.isUp() && m_flag.isHint() && !m_flagOverruled);
}

void Connectivity::scheduleProbe(std::chrono::milliseconds delay) {
    m_probeTimer.start(delay);
}

void Connectivity::startProbe() {
    if (m_probeRunning || !needsProbe())
        return;
    m_probeRunning = true;
    probe(QPointer<Connectivity>(this), &m_api);
}

QCoro::Task<> Connectivity::probe(QPointer<Connectivity> self, core::ApiClient *api) {
    const bool reached = co_await api->healthCheck();
    if (self)
        self->probeFinished(reached);
}

void Connectivity::probeFinished(bool reached) {
    m_probeRunning = false;
    if (reached) {
        m_unreachable = false;
        m_flagOverruled = !m_flag.isUp() && m_flag.isHint();
        m_nextPause = m_timing.first;
        m_probeTimer.stop();
        update();
        return;
    }
    if (!needsProbe() || m_probeTimer.isActive())
        return;
    m_nextPause = std::min(m_nextPause * 2, m_timing.longest);
    scheduleProbe(m_nextPause);
}

void Connectivity::update() {
    const bool online = (m_flag.isUp() || m_flagOverruled) && !m_unreachable;
    if (online == m_online)
        return;
    m_online = online;
    if (m_status)
        m_status->setOnline(online);
    emit onlineChanged(online);
    if (online)
        emit cameOnline();
}

} // namespace tavel::offline
