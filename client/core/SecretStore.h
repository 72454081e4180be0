#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tavel::core {

/// Where the program keeps secrets between runs (the bearer token). Implementations never write
/// a secret in clear text to a file or a log.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    /// The stored value, or nothing when there is none or the store cannot be reached.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    /// Returns whether the value is now stored.
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

} // namespace tavel::core
