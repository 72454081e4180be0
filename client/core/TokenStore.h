#pragma once

#include "SecretStore.h"

#include <QString>

#include <optional>

namespace tavel::core {

/// The bearer token: kept in memory, persisted through the secret store under "auth_token".
class TokenStore {
public:
    static inline const QString tokenKey = QStringLiteral("auth_token");
    static inline const QString userKey = QStringLiteral("user");

    explicit TokenStore(SecretStore &secrets);

    /// The token held in memory right now, without asking the secret store.
    const std::optional<QString> &heldToken() const { return m_token; }
    /// The in-memory token; the first call with none in memory reads the secret store once.
    QCoro::Task<std::optional<QString>> token();
    /// Keeps the token and persists it; no token removes the stored one.
    QCoro::Task<> setToken(std::optional<QString> token);
    /// After a 401: forget the token and remove "auth_token" and "user" from the store.
    QCoro::Task<> dropCredentials();

private:
    SecretStore &m_secrets;
    std::optional<QString> m_token;
    bool m_readStore = false;
};

} // namespace tavel::core
