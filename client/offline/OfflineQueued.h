#pragma once

#include <QString>

#include <exception>

namespace tavel::offline {

/// The queued signal: the operation was not sent but is safely stored in the offline queue and
/// will be sent by the sync engine. Not an error; callers report it as "queued" in their own
/// words. Its message is exactly "OFFLINE_QUEUED".
class OfflineQueued : public std::exception {
public:
    static inline const QString text = QStringLiteral("OFFLINE_QUEUED");

    explicit OfflineQueued(QString recordId);

    const QString &message() const { return text; }
    /// The id of the queue record that holds the operation.
    const QString &recordId() const { return m_recordId; }
    const char *what() const noexcept override { return "OFFLINE_QUEUED"; }

private:
    QString m_recordId;
};

} // namespace tavel::offline
