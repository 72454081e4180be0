#include "AppModules.h"

#include "core/KeychainSecretStore.h"
#include "core/Session.h"
#include "host/InstallerLauncher.h"
#include "host/Shell.h"
#include "offline/OfflineServices.h"
#include "ui/ToastCenter.h"
#include "updates/SignedUpdateService.h"

#include <tavel/BuildSettings.h>

namespace tavel::app {
namespace {

/// "Clear data & restart" on the start-up error page: the session the main scene was given
/// empties the persistent store.
void clearData(const QVariantMap &sceneProperties) {
    if (auto *session = sceneProperties.value(QStringLiteral("session")).value<core::Session *>())
        session->restart(true);
}

} // namespace

QUrl mainSceneUrl() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Tavel/App/Main.qml"));
}

QVariantMap screenSources() {
    // Screen name (as the route table gives it) -> the view that draws it. Screens not listed
    // here show the placeholder.
    const auto view = [](const char *module, const char *file) {
        return QStringLiteral("qrc:/qt/qml/Tavel/%1/%2.qml")
            .arg(QLatin1StringView(module), QLatin1StringView(file));
    };
    Q_UNUSED(view);
    return {
        {QStringLiteral("bank"), view("Admin", "BankScreen")},
        {QStringLiteral("employees"), view("Admin", "EmployeesScreen")},
        {QStringLiteral("gstr1"), view("Insight", "Gstr1Screen")},
        {QStringLiteral("integrations"), view("Admin", "IntegrationsScreen")},
        {QStringLiteral("intelligence"), view("Insight", "IntelligenceScreen")},
        {QStringLiteral("inventory"), view("Stock", "InventoryScreen")},
        {QStringLiteral("warehouses"), view("Stock", "WarehousesScreen")},
        {QStringLiteral("batches"), view("Stock", "BatchesScreen")},
        {QStringLiteral("partyLedger"), view("Selling", "PartyLedgerScreen")},
        {QStringLiteral("payments"), view("Selling", "PaymentsScreen")},
        {QStringLiteral("pos"), view("Selling", "PosScreen")},
        {QStringLiteral("purchases"), view("Buying", "PurchasesScreen")},
        {QStringLiteral("reports"), view("Insight", "ReportsScreen")},
        {QStringLiteral("returns"), view("Selling", "ReturnsScreen")},
        {QStringLiteral("sales"), view("Selling", "SalesScreen")},
        {QStringLiteral("settings"), view("Admin", "SettingsScreen")},
        {QStringLiteral("suppliers"), view("Buying", "SuppliersScreen")},
        {QStringLiteral("team"), view("Admin", "TeamScreen")},
    };
}

core::Session *makeSession(QObject *owner) {
    auto flag = std::make_unique<offline::SystemNetworkFlag>();
    auto *session = new core::Session(
        std::make_unique<core::KeychainSecretStore>(QString::fromUtf8(build::appId)),
        QString::fromUtf8(build::apiBaseUrl), flag->isUp(), owner);
    session->setScreenSources(screenSources());
    // A build without an update key never checks for updates (nothing it read could be trusted).
    session->setUpdateService(updates::makeUpdateService(
        updates::UpdateSettings{QString::fromUtf8(build::updateEndpoint),
                                QByteArray(build::updatePublicKey),
                                QString::fromUtf8(build::version)},
        std::make_unique<host::SystemInstallerLauncher>()));
    // Kept by the session: screens that sell or change stock find it there. From here on the
    // store's connection state follows the services' (the system flag and the back end's health).
    session->addService(std::make_unique<offline::OfflineServices>(*session, std::move(flag)));
    return session;
}

QVariantMap sceneProperties(QObject *owner) {
    return {{QStringLiteral("session"), QVariant::fromValue(makeSession(owner))},
            {QStringLiteral("toasts"), QVariant::fromValue(new ui::ToastCenter(owner))}};
}

int run(int argc, char *argv[]) {
    return host::runApplication(argc, argv, mainSceneUrl(), sceneProperties, clearData);
}

} // namespace tavel::app
