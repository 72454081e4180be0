#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <stdexcept>

namespace tavel::core {

/// Bytes downloaded so far and the installer's size when the server gave it.
using UpdateProgress = std::function<void(qint64 received, std::optional<qint64> total)>;

/// Checks for a newer version of the program and installs it.
class UpdateService {
public:
    virtual ~UpdateService() = default;
    /// The update offer {version, notes, date}, or null when there is none. Throws on failure;
    /// the caller keeps failures to itself.
    virtual QCoro::Task<QVariant> check() = 0;
    /// Downloads, verifies and hands the offered installer over; the program ends after a
    /// successful hand-over. Throws an std::exception whose what() is the user's message.
    virtual QCoro::Task<void> install(UpdateProgress progress) = 0;
};

/// The message of an install that found nothing to install.
inline QString noUpdateToInstall() {
    return QStringLiteral("No update is available to install.");
}

/// Where updates are not configured: there is never an update.
class NoUpdates : public UpdateService {
public:
    QCoro::Task<QVariant> check() override { co_return QVariant(); }
    QCoro::Task<void> install(UpdateProgress) override {
        throw std::runtime_error(noUpdateToInstall().toStdString());
        co_return;
    }
};

} // namespace tavel::core
