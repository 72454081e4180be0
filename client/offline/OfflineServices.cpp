#include "OfflineServices.h"

#include "core/Session.h"

namespace tavel::offline {

OfflineServices::OfflineServices(core::Session &session, std::unique_ptr<NetworkFlag> flag,
                                 const QString &queuePath, ProbeTiming probeTiming,
                                 SyncTiming syncTiming)
    : QObject(&session)
    , m_session(session)
    , m_flag(std::move(flag))
    , m_queue(queuePath)
    , m_connectivity(std::make_unique<Connectivity>(*m_flag, session.api(), status(), probeTiming))
    , m_sender(session.api(), m_queue, *m_connectivity)
    , m_sync(
          std::make_unique<SyncEngine>(m_queue, m_sender, *m_connectivity, *status(), syncTiming)) {
    session.setHooks({[this] { m_sync->start(); },
                      [this] {
                          return m_queue.countPending();
                      }});
}

OfflineServices::~OfflineServices() {
    m_session.setHooks({});
}

OfflineServices *OfflineServices::of(const core::Session *session) {
    return session ? session->findChild<OfflineServices *>(QString(), Qt::FindDirectChildrenOnly)
                   : nullptr;
}

void OfflineServices::setOnline(bool online) {
    m_session.store()->setOnline(online);
}

void OfflineServices::setPendingSyncCount(int count) {
    m_session.store()->setPendingSyncCount(count);
}

void OfflineServices::setLastSyncTime(const QString &isoTime) {
    m_session.store()->setLastSyncTime(isoTime);
}

void OfflineServices::setFailedSyncCount(int) {
    // The store keeps no failed count; the sync screen reads the queue itself.
}

} // namespace tavel::offline
