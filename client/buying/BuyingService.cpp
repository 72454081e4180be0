#include "BuyingService.h"

#include "core/ApiClient.h"
#include "core/ApiError.h"
#include "core/MutationBus.h"
#include "core/Session.h"
#include "offline/OfflineServices.h"
#include "offline/QueueOrSend.h"
#include "products/ProductApi.h"
#include "products/ProductStore.h"

#include <QJsonArray>
#include <QPointer>
#include <QUrl>

namespace tavel::buying {

namespace {

// Free coroutines over what they need alone, so that nothing of the service is touched after a
// suspension.

QString segment(const QString &id) {
    return QString::fromUtf8(QUrl::toPercentEncoding(id));
}

QCoro::Task<QList<SupplierRecord>> fetchSuppliers(core::ApiClient *api) {
    core::RequestOptions options;
    options.silent404 = true;
    const QJsonValue answer = co_await api->get(QStringLiteral("/api/v1/suppliers"), {}, options);
    QList<SupplierRecord> suppliers;
    for (const QJsonValue &s : answer.toObject().value(u"data").toArray())
        if (s.isObject())
            suppliers.append(SupplierRecord::fromJson(s.toObject()));
    co_return suppliers;
}

/// The record in an answer's `data`; none for a not-found answer, or an answer without one.
std::optional<SupplierRecord> supplierOf(const QJsonValue &answer) {
    const QJsonValue data = answer.toObject().value(u"data");
    if (!data.isObject())
        return std::nullopt;
    return SupplierRecord::fromJson(data.toObject());
}

QCoro::Task<std::optional<SupplierRecord>> postSupplier(core::ApiClient *api, QJsonObject body) {
    core::RequestOptions options;
    options.silent404 = true;
    const QJsonValue answer =
        co_await api->post(QStringLiteral("/api/v1/suppliers"), QJsonValue(body), options);
    co_return supplierOf(answer);
}

QCoro::Task<std::optional<SupplierRecord>> putSupplier(core::ApiClient *api, QString id,
                                                       QJsonObject body) {
    core::RequestOptions options;
    options.silent404 = true;
    const QJsonValue answer = co_await api->put(QStringLiteral("/api/v1/suppliers/") + segment(id),
                                                QJsonValue(body), options);
    co_return supplierOf(answer);
}

QCoro::Task<QJsonValue> sendPurchase(offline::QueueOrSend *sender, QPointer<core::MutationBus> bus,
                                     QJsonObject payload) {
    QJsonValue answer = co_await sender->submitPurchase(std::move(payload));
    if (bus)
        bus->emitMutation(QStringLiteral("purchase"));
    co_return answer;
}

QCoro::Task<QJsonValue> noQueue() {
    // Without offline services (a bare session) a purchase cannot be sent durably.
    throw core::ClientError(QString());
    co_return QJsonValue();
}

QCoro::Task<PurchasePage> fetchPurchases(core::ApiClient *api, QString from, QString to) {
    core::QueryParams params;
    params.append({QStringLiteral("from"), from});
    params.append({QStringLiteral("to"), to});
    params.append({QStringLiteral("limit"), QString::number(BuyingService::listLimit)});
    const QJsonValue answer =
        co_await api->get(QStringLiteral("/api/v1/purchases"), std::move(params));
    co_return PurchasePage::fromAnswer(answer);
}

QCoro::Task<PurchaseRecord> fetchPurchase(core::ApiClient *api, QString id) {
    const QJsonValue answer = co_await api->get(QStringLiteral("/api/v1/purchases/") + segment(id));
    const QJsonValue data = answer.toObject().value(u"data");
    if (!data.isObject())
        throw core::ClientError(QString());
    co_return PurchaseRecord::fromJson(data.toObject());
}

/// The buying screens' calls over the session's API client and offline services.
class SessionBuyingService final : public BuyingService {
public:
    explicit SessionBuyingService(core::Session &session)
        : m_session(session) {}

    QCoro::Task<QList<SupplierRecord>> listSuppliers() override {
        return fetchSuppliers(&m_session.api());
    }
    QCoro::Task<std::optional<SupplierRecord>> createSupplier(QJsonObject body) override {
        return postSupplier(&m_session.api(), std::move(body));
    }
    QCoro::Task<std::optional<SupplierRecord>> updateSupplier(QString id,
                                                              QJsonObject body) override {
        return putSupplier(&m_session.api(), std::move(id), std::move(body));
    }
    QCoro::Task<QList<products::ProductRecord>> listProducts() override {
        // The list the inventory shares: loaded once per change, whichever screen asks first.
        return products::ProductStore::of(&m_session)->records();
    }
    QCoro::Task<QJsonValue> submitPurchase(QJsonObject payload) override {
        // Looked up at each purchase: the offline services are kept by the session as this is.
        offline::OfflineServices *offline = offline::OfflineServices::of(&m_session);
        if (!offline)
            return noQueue();
        return sendPurchase(&offline->sender(), QPointer<core::MutationBus>(m_session.mutations()),
                            std::move(payload));
    }
    QCoro::Task<PurchasePage> listPurchases(QString from, QString to) override {
        return fetchPurchases(&m_session.api(), std::move(from), std::move(to));
    }
    QCoro::Task<PurchaseRecord> purchase(QString id) override {
        return fetchPurchase(&m_session.api(), std::move(id));
    }

private:
    core::Session &m_session;
};

} // namespace

BuyingService *BuyingService::of(core::Session *session) {
    if (!session)
        return nullptr;
    if (auto *kept = session->service<BuyingService>())
        return kept;
    auto service = std::make_unique<SessionBuyingService>(*session);
    BuyingService *made = service.get();
    session->addService(std::move(service));
    return made;
}

} // namespace tavel::buying
