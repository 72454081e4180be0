#include "SyncStatus.h"

namespace tavel::offline {

BasicSyncStatus::BasicSyncStatus(QObject *parent)
    : QObject(parent) {}

void BasicSyncStatus::setOnline(bool online) {
    if (m_online == online)
        return;
    m_online = online;
    emit onlineChanged();
}

void BasicSyncStatus::setPendingSyncCount(int count) {
    if (m_pending == count)
        return;
    m_pending = count;
    emit pendingSyncCountChanged();
}

void BasicSyncStatus::setLastSyncTime(const QString &isoTime) {
    if (m_lastSyncTime == isoTime)
        return;
    m_lastSyncTime = isoTime;
    emit lastSyncTimeChanged();
}

void BasicSyncStatus::setFailedSyncCount(int count) {
    if (m_failed == count)
        return;
    m_failed = count;
    emit failedSyncCountChanged();
}

void BasicSyncStatus::setOfflineStorageMessage(const QString &message) {
    if (m_storageMessage == message)
        return;
    m_storageMessage = message;
    emit offlineStorageMessageChanged();
}

} // namespace tavel::offline
