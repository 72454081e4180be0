#include "InventoryService.h"

#include "core/ApiClient.h"
#include "core/ApiError.h"
#include "core/MutationBus.h"
#include "core/Session.h"
#include "documents/FileSaver.h"
#include "offline/OfflineServices.h"
#include "offline/QueueOrSend.h"
#include "products/ProductApi.h"
#include "products/ProductStore.h"

#include <QJsonArray>
#include <QPointer>

namespace tavel::stock {

namespace {

// Free coroutines over what they need alone, so that nothing of the service is touched after a
// suspension.

QCoro::Task<QJsonValue> sendAdjustment(offline::QueueOrSend *sender,
                                       QPointer<core::MutationBus> bus, QJsonObject payload) {
    QJsonValue answer = co_await sender->submitAdjustment(std::move(payload));
    if (bus)
        bus->emitMutation(QStringLiteral("adjustment"));
    co_return answer;
}

QCoro::Task<QJsonValue> noQueue() {
    // Without offline services (a bare session) an adjustment cannot be sent durably.
    throw core::ClientError(QString());
    co_return QJsonValue();
}

QCoro::Task<QString> fetchLabels(core::ApiClient *api, QString productId, QString sku) {
    const QJsonObject body{
        {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("product_id"), productId},
                                                         {QStringLiteral("quantity"), 1}}}},
        {QStringLiteral("size"), QStringLiteral("small")},
    };
    const core::RawAnswer answer =
        co_await api->postBytes(QStringLiteral("/api/v1/barcodes/from-products"), body);
    // A proxy's or a server's error page may come back with a success status: it is not a sheet
    // of labels, and saved as one it would only puzzle whoever prints it.
    if (!answer.bytes.startsWith("%PDF-"))
        throw core::ClientError(
            QStringLiteral("Failed to generate barcode labels: the server did not send a PDF"));
    co_return documents::FileSaver().save(answer.bytes, QStringLiteral("labels_%1.pdf").arg(sku));
}

/// The inventory's calls over the session's API client and offline services.
class SessionInventoryService final : public InventoryService {
public:
    explicit SessionInventoryService(core::Session &session)
        : m_session(session) {}

    QCoro::Task<QList<products::ProductRecord>> listProducts() override {
        return products::ProductStore::of(&m_session)->records();
    }
    QCoro::Task<products::CataloguePtr> productCatalogue() override {
        return products::ProductStore::of(&m_session)->catalogue();
    }
    QCoro::Task<QList<products::StockHistoryEntry>> stockHistory(QString productId) override {
        return products::productapi::stockHistory(&m_session.api(), std::move(productId));
    }
    QCoro::Task<std::optional<products::ProductRecord>> findByBarcode(QString code) override {
        return products::productapi::findByBarcode(&m_session.api(), std::move(code));
    }
    QCoro::Task<QJsonValue> submitAdjustment(QJsonObject payload) override {
        // Looked up at each adjustment: the offline services are kept by the session as this is.
        offline::OfflineServices *offline = offline::OfflineServices::of(&m_session);
        if (!offline)
            return noQueue();
        return sendAdjustment(&offline->sender(),
                              QPointer<core::MutationBus>(m_session.mutations()),
                              std::move(payload));
    }
    QCoro::Task<QString> downloadLabels(QString productId, QString sku) override {
        return fetchLabels(&m_session.api(), std::move(productId), std::move(sku));
    }

private:
    core::Session &m_session;
};

} // namespace

QCoro::Task<products::CataloguePtr> InventoryService::productCatalogue() {
    const QList<products::ProductRecord> records = co_await listProducts();
    co_return products::ProductCatalogue::fromRecords(records);
}

InventoryService *InventoryService::of(core::Session *session) {
    if (!session)
        return nullptr;
    if (auto *kept = session->service<InventoryService>())
        return kept;
    auto service = std::make_unique<SessionInventoryService>(*session);
    InventoryService *made = service.get();
    session->addService(std::move(service));
    return made;
}

} // namespace tavel::stock
