#include "TokenStore.h"

namespace tavel::core {

TokenStore::TokenStore(SecretStore &secrets)
    : m_secrets(secrets) {}

QCoro::Task<std::optional<QString>> TokenStore::token() {
    if (!m_settled && !m_reading)
        co_await readStored();
    co_await Settled{*this};
    // A copy on purpose: QCoro 0.8 moves from an lvalue given to co_return.
    co_return std::optional<QString>(m_token);
}

QCoro::Task<> TokenStore::readStored() {
    m_reading = true;
    std::optional<QString> stored;
    try {
        stored = co_await m_secrets.read(tokenKey);
    } catch (...) {
        // A store that cannot be read holds nothing for this run; the callers waiting for the
        // read must still go on.
    }
    m_reading = false;
    // A token set or dropped while the read was pending is newer than what was read.
    if (!m_settled)
        settle(std::move(stored));
}

void TokenStore::settle(std::optional<QString> token) {
    m_token = std::move(token);
    m_settled = true;
    // Taken out first: a caller woken here may start another wait.
    const std::vector<std::coroutine_handle<>> waiting = std::exchange(m_waiting, {});
    for (const std::coroutine_handle<> caller : waiting)
        caller.resume();
}

QCoro::Task<> TokenStore::setToken(std::optional<QString> token) {
    settle(token);
    if (token)
        co_await m_secrets.write(tokenKey, *token);
    else
        co_await m_secrets.remove(tokenKey);
}

QCoro::Task<> TokenStore::dropCredentials() {
    settle(std::nullopt);
    co_await m_secrets.remove(tokenKey);
    co_await m_secrets.remove(userKey);
}

} // namespace tavel::core
