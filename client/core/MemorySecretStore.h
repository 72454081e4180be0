#pragma once

#include "SecretStore.h"

#include <QHash>

namespace tavel::core {

/// Secrets kept only for the life of the process: for tests, and the fallback when the system
/// has no credential store.
class MemorySecretStore : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    bool contains(const QString &key) const { return m_values.contains(key); }

private:
    QHash<QString, QString> m_values;
};

} // namespace tavel::core
