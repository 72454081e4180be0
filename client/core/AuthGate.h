#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

namespace tavel::core {

class ApiClient;
class AppStore;
class Router;
class TokenStore;

/// Guards the signed-in screens and loads what a signed-in session needs.
///
/// - A 401 from any request signs the user out and shows the login screen.
/// - A signed-in screen without a signed-in user (or without a token) redirects to "/login".
/// - With a token and a user, the tenant context and the business settings are loaded side by
///   side when absent. A failed load is logged and tried again only when the token, the user or
///   the field itself changes.
class AuthGate : public QObject {
    Q_OBJECT
public:
    AuthGate(ApiClient &api, TokenStore &tokens, AppStore &store, Router &router,
             QObject *parent = nullptr);

private:
    enum class Field { Context, Settings };
    struct LoadState {
        bool running = false;
        QString failedFor; // the user and token a failed load was for
    };

    void guardRoute();
    void loadWhatIsMissing();
    void load(Field field);
    QString sessionKey() const;

    ApiClient &m_api;
    TokenStore &m_tokens;
    AppStore &m_store;
    Router &m_router;
    LoadState m_context;
    LoadState m_settings;
};

} // namespace tavel::core
