/*
 * Serves the SecretStore calls from an in-memory hash. Each coroutine finishes without suspending,
 * writes always report success, and removing an absent key does nothing.
 */
#include "MemorySecretStore.h"

namespace tavel::core {

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key) {
    const auto it = m_values.constFind(key);
    co_return it == m_values.cend() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<bool> MemorySecretStore::write(QString key, QString value) {
    m_values.insert(key, value);
    co_return true;
}

QCoro::Task<> MemorySecretStore::remove(QString key) {
    m_values.remove(key);
    co_return;
}

} // namespace tavel::core
