#pragma once

#include "ApiClient.h"
#include "AppStore.h"
#include "AuthGate.h"
#include "MutationBus.h"
#include "NavigationModel.h"
#include "Permissions.h"
#include "Router.h"
#include "SecretStore.h"
#include "TokenStore.h"
#include "UpdateService.h"
#include "host/ScopedNetworkAccessManager.h"

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace tavel::core {

/// Everything the interface holds for one run: the store, the router, the sidebar entries, the
/// data-changed signal and the back-end client, plus the timers started once the interface is
/// drawn. Handed to the main scene as its required `session` property.
class Session : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the program")
    Q_PROPERTY(tavel::core::AppStore *store READ store CONSTANT)
    Q_PROPERTY(tavel::core::Router *router READ router CONSTANT)
    Q_PROPERTY(tavel::core::MutationBus *mutations READ mutations CONSTANT)
    Q_PROPERTY(QObject *navigation READ navigation CONSTANT)
    Q_PROPERTY(tavel::core::CurrentPermissions *permissions READ permissions CONSTANT)
    Q_PROPERTY(QString apiBaseUrl READ apiBaseUrl CONSTANT)
    /// Which QML draws each screen, by screen name ("pos", "inventory", ...); a screen not listed
    /// shows a placeholder.
    Q_PROPERTY(QVariantMap screenSources READ screenSources WRITE setScreenSources NOTIFY
                   screenSourcesChanged)
    /// A sale is being rung up at the counter (the point of sale is shown and its cart has
    /// lines): what would interrupt the cashier waits.
    Q_PROPERTY(bool saleOpen READ saleOpen NOTIFY saleOpenChanged)
public:
    static constexpr std::chrono::milliseconds firstUpdateCheck{3000};
    static constexpr std::chrono::milliseconds updateCheckPeriod{6 * 60 * 60 * 1000};

    /// What starting the interface also starts: the sync engine and the reading of the offline
    /// queue's pending count; and where the connection state comes from. Filled in by the offline
    /// layer; empty hooks do nothing. Hooks must not throw: they are called from the interface.
    struct Hooks {
        std::function<void()> startSync;
        std::function<int()> pendingCount;
        std::function<bool()> online;
    };

    /// Back-end requests go through the host's back-end scope.
    Session(std::unique_ptr<SecretStore> secrets, const QString &apiBaseUrl, bool systemOnline,
            QObject *parent = nullptr);
    ~Session() override;

    AppStore *store() { return &m_store; }
    Router *router() { return &m_router; }
    MutationBus *mutations() { return &m_mutations; }
    NavigationModel *navigationModel() { return &m_navigation; }
    QObject *navigation() { return &m_navigation; }
    CurrentPermissions *permissions() { return &m_permissions; }
    ApiClient &api() { return m_api; }
    TokenStore &tokens() { return m_tokens; }
    QString apiBaseUrl() const { return m_api.apiBaseUrl(); }

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    /// Keeps a service of another area (the offline layer) for as long as the session lives; it
    /// is destroyed before the session's own store and API client, which it may use.
    void addService(std::unique_ptr<QObject> service) { m_services.push_back(std::move(service)); }
    /// The kept service of type T, or null.
    template <typename T> T *service() const {
        for (const auto &s : m_services)
            if (auto *found = qobject_cast<T *>(s.get()))
                return found;
        return nullptr;
    }
    QVariantMap screenSources() const { return m_screenSources; }
    void setScreenSources(const QVariantMap &sources);
    /// Without a service (none given, or null: the build holds no update key) updates are never
    /// checked for.
    void setUpdateService(std::unique_ptr<UpdateService> service);
    UpdateService &updates() { return *m_updates; }
    /// Whether interfaceReady starts the update checks.
    bool checksForUpdates() const { return m_checksUpdates; }

    bool saleOpen() const { return m_saleOwner != nullptr; }
    /// Set by the screen that rings up the sale; it lapses when `owner` is destroyed (the
    /// screen is left).
    void setSaleOpen(const QObject *owner, bool open);

    /// Called once the interface is drawn: update checks (3 s, then every 6 h, when an update
    /// service was given), the connection
    /// state read again, the sync engine, the pending count.
    Q_INVOKABLE void interfaceReady();

    /// Ends the session on the back end, clears the stored token, signs out and shows the login
    /// screen. Queued operations stay in the queue, still belonging to the user who made them.
    Q_INVOKABLE void signOut();

    /// Rebuilds the interface afresh: the in-memory session is gone (so the login screen shows);
    /// with `clearData` the persistent store (the token) is emptied too. The offline queue is never
    /// touched.
    Q_INVOKABLE void restart(bool clearData);

    /// A failure's message as it may be shown and logged: trimmed, and without the bearer token
    /// should the text ever quote it.
    Q_INVOKABLE QString reportable(const QString &message) const;

signals:
    /// The views should be built again from scratch.
    void rebuildRequested();
    void screenSourcesChanged();
    void saleOpenChanged();

private:
    void checkForUpdates();

    std::unique_ptr<SecretStore> m_secrets;
    host::ScopedNetworkAccessManager m_network;
    TokenStore m_tokens;
    ApiClient m_api;
    AppStore m_store;
    Router m_router;
    NavigationModel m_navigation;
    MutationBus m_mutations;
    CurrentPermissions m_permissions;
    AuthGate m_gate;
    std::unique_ptr<UpdateService> m_updates;
    Hooks m_hooks;
    QVariantMap m_screenSources;
    QTimer m_firstUpdateCheck;
    QTimer m_updateChecks;
    bool m_started = false;
    bool m_checksUpdates = false;
    const QObject *m_saleOwner = nullptr;
    QMetaObject::Connection m_saleOwnerGone;
    /// Last, so that they go first: they use the members above until they are gone.
    std::vector<std::unique_ptr<QObject>> m_services;
};

} // namespace tavel::core
