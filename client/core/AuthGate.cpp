#include "AuthGate.h"

#include "ApiClient.h"
#include "AppStore.h"
#include "Guarded.h"
#include "Router.h"
#include "TokenStore.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAuth, "tavel.auth")

namespace tavel::core {

AuthGate::AuthGate(ApiClient &api, TokenStore &tokens, AppStore &store, Router &router,
                   QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_tokens(tokens)
    , m_store(store)
    , m_router(router) {
    m_api.setUnauthorizedHandler([this] {
        // The client has already dropped the token.
        m_store.logout();
        m_router.replace(QStringLiteral("/login"));
    });
    connect(&m_router, &Router::routeChanged, this, &AuthGate::guardRoute);
    connect(&m_store, &AppStore::currentUserChanged, this, [this] {
        guardRoute();
        loadWhatIsMissing();
    });
    connect(&m_store, &AppStore::tenantContextChanged, this, &AuthGate::loadWhatIsMissing);
    connect(&m_store, &AppStore::tenantSettingsChanged, this, &AuthGate::loadWhatIsMissing);
    guardRoute();
}

QString AuthGate::sessionKey() const {
    const auto &user = m_store.currentUser();
    const auto token = m_tokens.heldToken();
    if (!user || !token)
        return {};
    return user->id + u'/' + *token;
}

void AuthGate::guardRoute() {
    if (m_router.framed() && sessionKey().isEmpty())
        m_router.replace(QStringLiteral("/login"));
}

void AuthGate::loadWhatIsMissing() {
    const QString key = sessionKey();
    if (key.isEmpty())
        return;
    if (!m_store.tenantContext() && !m_context.running && m_context.failedFor != key)
        load(Field::Context);
    if (!m_store.tenantSettings() && !m_settings.running && m_settings.failedFor != key)
        load(Field::Settings);
}

void AuthGate::load(Field field) {
    const bool context = field == Field::Context;
    LoadState &state = context ? m_context : m_settings;
    state.running = true;
    state.failedFor.clear();
    const QString key = sessionKey();
    const QString path =
        context ? QStringLiteral("/api/tenant/context") : QStringLiteral("/api/v1/tenant/settings");
    runGuarded(m_api.get(path), this, [this, context, key](Outcome<QJsonValue> outcome) {
        LoadState &state = context ? m_context : m_settings;
        state.running = false;
        if (sessionKey() != key)
            return loadWhatIsMissing(); // signed out or someone else signed in meanwhile
        if (!outcome.ok()) {
            state.failedFor = key;
            qCWarning(lcAuth).noquote()
                << (context ? "Failed to load tenant context:" : "Failed to load tenant settings:")
                << outcome.failure->message;
            return;
        }
        const QJsonObject data = outcome.value->toObject().value(u"data").toObject();
        if (context)
            m_store.setTenantContext(data);
        else
            m_store.setTenantSettings(data);
    });
}

} // namespace tavel::core
