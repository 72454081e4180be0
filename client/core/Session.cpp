#include "Session.h"

#include "Guarded.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSession, "tavel.session")

namespace tavel::core {
namespace {

/// A callback for runGuarded that only logs a failure: for work nobody waits for.
auto logFailure(const char *what) {
    return [what](Outcome<void> outcome) {
        if (!outcome.ok())
            qCWarning(lcSession) << what << "failed:" << outcome.failure->message;
    };
}

} // namespace

Session::Session(std::unique_ptr<SecretStore> secrets, const QString &apiBaseUrl, bool systemOnline,
                 QObject *parent)
    : QObject(parent)
    , m_secrets(std::move(secrets))
    , m_network(host::UrlScope::Backend)
    , m_tokens(*m_secrets)
    , m_api(m_network, m_tokens, apiBaseUrl)
    , m_store(systemOnline)
    , m_router(QStringLiteral("/"))
    , m_navigation(m_router)
    , m_permissions(m_store)
    , m_gate(m_api, m_tokens, m_store, m_router)
    , m_updates(std::make_unique<NoUpdates>()) {
    m_navigation.setPermissionCheck(
        [this](const QString &permission) { return m_permissions.hasPermission(permission); });
    connect(&m_permissions, &CurrentPermissions::changed, &m_navigation, &NavigationModel::refresh);
    connect(&m_api, &ApiClient::signedIn, &m_store,
            [this](const SignedInUser &user) { m_store.setCurrentUser(user); });

    m_firstUpdateCheck.setSingleShot(true);
    m_firstUpdateCheck.setInterval(firstUpdateCheck);
    m_updateChecks.setInterval(updateCheckPeriod);
    connect(&m_firstUpdateCheck, &QTimer::timeout, this, &Session::checkForUpdates);
    connect(&m_updateChecks, &QTimer::timeout, this, &Session::checkForUpdates);
}

Session::~Session() = default;

void Session::setScreenSources(const QVariantMap &sources) {
    if (m_screenSources == sources)
        return;
    m_screenSources = sources;
    emit screenSourcesChanged();
}

void Session::setUpdateService(std::unique_ptr<UpdateService> service) {
    m_checksUpdates = service != nullptr;
    m_updates = service ? std::move(service) : std::make_unique<NoUpdates>();
    if (!m_checksUpdates) {
        m_firstUpdateCheck.stop();
        m_updateChecks.stop();
    }
}

void Session::setSaleOpen(const QObject *owner, bool open) {
    if (!owner)
        return;
    const bool before = saleOpen();
    if (open && m_saleOwner != owner) {
        disconnect(m_saleOwnerGone);
        m_saleOwner = owner;
        m_saleOwnerGone = connect(owner, &QObject::destroyed, this, [this] {
            m_saleOwner = nullptr;
            emit saleOpenChanged();
        });
    } else if (!open && m_saleOwner == owner) {
        disconnect(m_saleOwnerGone);
        m_saleOwner = nullptr;
    }
    if (before != saleOpen())
        emit saleOpenChanged();
}

void Session::interfaceReady() {
    if (m_started)
        return;
    m_started = true;
    // The periodic check counts from start, not from the first check.
    if (m_checksUpdates) {
        m_firstUpdateCheck.start();
        m_updateChecks.start();
    }
    // Called from the view: nothing may escape into it.
    try {
        // The view cannot know the connection state; the offline layer that follows it does.
        if (m_hooks.online)
            m_store.setOnline(m_hooks.online());
        if (m_hooks.startSync)
            m_hooks.startSync();
        if (m_hooks.pendingCount)
            m_store.setPendingSyncCount(m_hooks.pendingCount());
    } catch (const std::exception &error) {
        qCWarning(lcSession) << "starting the offline work failed:" << error.what();
    }
}

void Session::checkForUpdates() {
    runGuarded(m_updates->check(), this, [this](Outcome<QVariant> outcome) {
        if (!outcome.ok()) {
            qCWarning(lcSession) << "update check failed:" << outcome.failure->message;
            return;
        }
        if (outcome.value->isValid() && !outcome.value->isNull()) {
            m_store.setUpdateInfo(*outcome.value);
            m_store.setShowUpdateModal(true);
        }
    });
}

void Session::signOut() {
    // The token dies on the back end too, so a copy of it left anywhere is worthless. The
    // request carries the token itself and goes before it is forgotten here; nobody waits for it.
    if (const std::optional<QString> &token = m_tokens.heldToken(); token && !token->isEmpty())
        runGuarded(m_api.logout(*token), this, [](Outcome<bool>) {});
    runGuarded(m_tokens.setToken(std::nullopt), this, logFailure("removing the stored token"));
    m_store.logout();
    m_router.navigateNow(QStringLiteral("/login"));
}

void Session::restart(bool clearData) {
    if (clearData)
        runGuarded(m_tokens.dropCredentials(), this, logFailure("clearing data"));
    m_store.logout();
    m_router.replace(QStringLiteral("/"));
    emit rebuildRequested();
}

QString Session::reportable(const QString &message) const {
    QString text = message.trimmed();
    if (const std::optional<QString> &token = m_tokens.heldToken(); token && !token->isEmpty())
        text.replace(*token, QStringLiteral("[token]"));
    return text;
}

} // namespace tavel::core
