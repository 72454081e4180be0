#pragma once

#include "SecretStore.h"

#include <QString>

#include <coroutine>
#include <optional>
#include <utility>
#include <vector>

namespace tavel::core {

/// The bearer token: kept in memory, persisted through the secret store under "auth_token".
///
/// The store is read once, on the first call of token(). Calls made while that read is pending
/// wait for it, so no request goes out without a token that is stored; and a token set or dropped
/// meanwhile is newer than what the read finds, so the read never replaces it.
class TokenStore {
public:
    static inline const QString tokenKey = QStringLiteral("auth_token");
    static inline const QString userKey = QStringLiteral("user");

    explicit TokenStore(SecretStore &secrets);

    TokenStore(const TokenStore &) = delete;
    TokenStore &operator=(const TokenStore &) = delete;

    /// The token held in memory right now, without asking the secret store.
    const std::optional<QString> &heldToken() const { return m_token; }
    /// The in-memory token; the first call with none in memory reads the secret store once.
    QCoro::Task<std::optional<QString>> token();
    /// Keeps the token and persists it; no token removes the stored one.
    QCoro::Task<> setToken(std::optional<QString> token);
    /// After a 401: forget the token and remove "auth_token" and "user" from the store.
    QCoro::Task<> dropCredentials();

private:
    /// Suspends a caller of token() until the in-memory token is settled.
    struct Settled {
        TokenStore &store;
        bool await_ready() const noexcept { return store.m_settled; }
        void await_suspend(std::coroutine_handle<> caller) { store.m_waiting.push_back(caller); }
        void await_resume() const noexcept {}
    };

    QCoro::Task<> readStored();
    /// From now on the in-memory token is the one to use; wakes the callers waiting for it.
    void settle(std::optional<QString> token);

    SecretStore &m_secrets;
    std::optional<QString> m_token;
    /// The in-memory token is authoritative: read from the store, or set or dropped since.
    bool m_settled = false;
    bool m_reading = false;
    std::vector<std::coroutine_handle<>> m_waiting;
};

} // namespace tavel::core
