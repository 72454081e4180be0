#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavel::offline {

/// Shown while the offline queue cannot be opened or written.
inline const QString offlineStorageUnavailable =
    QStringLiteral("Offline storage is unavailable: sales made without a connection cannot be "
                   "saved for later");

/// Where the connection state and the queue figures are shown: the application store implements
/// it (one line per setter). Connectivity writes `online`; the sync engine writes the counts and
/// the last sync time.
class SyncStatus {
public:
    virtual ~SyncStatus() = default;
    virtual void setOnline(bool online) = 0;
    /// Records waiting to be sent ("pending").
    virtual void setPendingSyncCount(int count) = 0;
    /// ISO 8601 time of the end of the last run that sent at least one record.
    virtual void setLastSyncTime(const QString &isoTime) = 0;
    /// Records that gave up after their last attempt ("failed"); they wait for a retry or a
    /// discard.
    virtual void setFailedSyncCount(int count) = 0;
    /// Empty while the queue works; offlineStorageUnavailable while it cannot be used.
    virtual void setOfflineStorageMessage(const QString &message) = 0;
};

/// A SyncStatus that just holds the figures, with a change signal each: for tests, tools and
/// screens that have no application store at hand.
class BasicSyncStatus : public QObject, public SyncStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool online READ online NOTIFY onlineChanged)
    Q_PROPERTY(int pendingSyncCount READ pendingSyncCount NOTIFY pendingSyncCountChanged)
    Q_PROPERTY(QString lastSyncTime READ lastSyncTime NOTIFY lastSyncTimeChanged)
    Q_PROPERTY(int failedSyncCount READ failedSyncCount NOTIFY failedSyncCountChanged)
    Q_PROPERTY(QString offlineStorageMessage READ offlineStorageMessage NOTIFY
                   offlineStorageMessageChanged)
public:
    explicit BasicSyncStatus(QObject *parent = nullptr);

    bool online() const { return m_online; }
    int pendingSyncCount() const { return m_pending; }
    QString lastSyncTime() const { return m_lastSyncTime; }
    int failedSyncCount() const { return m_failed; }
    QString offlineStorageMessage() const { return m_storageMessage; }

    void setOnline(bool online) override;
    void setPendingSyncCount(int count) override;
    void setLastSyncTime(const QString &isoTime) override;
    void setFailedSyncCount(int count) override;
    void setOfflineStorageMessage(const QString &message) override;

signals:
    void onlineChanged();
    void pendingSyncCountChanged();
    void lastSyncTimeChanged();
    void failedSyncCountChanged();
    void offlineStorageMessageChanged();

private:
    bool m_online = true;
    int m_pending = 0;
    QString m_lastSyncTime;
    int m_failed = 0;
    QString m_storageMessage;
};

} // namespace tavel::offline
