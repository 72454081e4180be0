#include "PosService.h"

#include "PaymentsApi.h"
#include "core/ApiError.h"
#include "core/Session.h"
#include "offline/OfflineServices.h"
#include "offline/QueueOrSend.h"
#include "products/ProductApi.h"
#include "products/ProductStore.h"

namespace tavel::selling {

namespace {

QCoro::Task<QJsonValue> noQueue() {
    // Without offline services (a bare session) a sale cannot be sent durably; the checkout
    // says so in its own words.
    throw core::ClientError(QString());
    co_return QJsonValue();
}

/// The point of sale's calls over the session's API client and offline services. Kept by the
/// session, so it goes before the client and the services it uses; the tasks it hands out hold
/// only those, never this object.
class SessionPosService final : public PosService {
public:
    explicit SessionPosService(core::Session &session)
        : m_session(session) {}

    QCoro::Task<QList<products::ProductRecord>> listProducts() override {
        products::ProductQuery query;
        query.isActive = true;
        return products::productapi::listProducts(&m_session.api(), query);
    }

    QCoro::Task<products::CataloguePtr> productCatalogue() override {
        products::ProductQuery query;
        query.isActive = true;
        return products::ProductStore::of(&m_session)->catalogue(query);
    }

    QCoro::Task<std::optional<products::ProductRecord>> findByBarcode(QString code) override {
        return products::productapi::findByBarcode(&m_session.api(), std::move(code));
    }

    QCoro::Task<QList<CustomerRecord>> listCustomers() override {
        return PaymentsApi(m_session.api()).listCustomers();
    }

    QCoro::Task<QJsonValue> submitSale(QJsonObject payload) override {
        // Looked up at each sale: the offline services are kept by the session as this is.
        offline::OfflineServices *offline = offline::OfflineServices::of(&m_session);
        return offline ? offline->sender().submitSale(std::move(payload)) : noQueue();
    }

private:
    core::Session &m_session;
};

} // namespace

QCoro::Task<products::CataloguePtr> PosService::productCatalogue() {
    const QList<products::ProductRecord> records = co_await listProducts();
    co_return products::ProductCatalogue::fromRecords(records);
}

PosService *PosService::of(core::Session *session) {
    if (!session)
        return nullptr;
    if (auto *kept = session->service<PosService>())
        return kept;
    auto service = std::make_unique<SessionPosService>(*session);
    PosService *made = service.get();
    session->addService(std::move(service));
    return made;
}

} // namespace tavel::selling
