#include "TokenStore.h"

namespace tavel::core {

TokenStore::TokenStore(SecretStore &secrets)
    : m_secrets(secrets) {}

QCoro::Task<std::optional<QString>> TokenStore::token() {
    if (!m_token && !m_readStore) {
        m_readStore = true;
        m_token = co_await m_secrets.read(tokenKey);
    }
    // A copy on purpose: QCoro 0.8 moves from an lvalue given to co_return.
    co_return std::optional<QString>(m_token);
}

QCoro::Task<> TokenStore::setToken(std::optional<QString> token) {
    m_token = token;
    m_readStore = true;
    if (token)
        co_await m_secrets.write(tokenKey, *token);
    else
        co_await m_secrets.remove(tokenKey);
}

QCoro::Task<> TokenStore::dropCredentials() {
    m_token.reset();
    m_readStore = true;
    co_await m_secrets.remove(tokenKey);
    co_await m_secrets.remove(userKey);
}

} // namespace tavel::core
