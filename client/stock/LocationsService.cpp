#include "LocationsService.h"

#include "core/ApiClient.h"
#include "core/ApiError.h"
#include "core/Session.h"
#include "products/ProductApi.h"

#include <QJsonArray>
#include <QUrl>

namespace tavel::stock {

namespace {

// Free coroutines over what they need alone, so that nothing of the service is touched after a
// suspension.

QString segment(const QString &id) {
    return QString::fromUtf8(QUrl::toPercentEncoding(id));
}

const QString kWarehouses = QStringLiteral("/api/v1/warehouses");
const QString kTransfers = QStringLiteral("/api/v1/warehouses/transfers");

template <typename Record>
QCoro::Task<QList<Record>> fetchList(core::ApiClient *api, QString path, core::QueryParams query) {
    const QJsonValue answer = co_await api->get(path, std::move(query));
    QList<Record> list;
    for (const QJsonValue &value : answer.toObject().value(u"data").toArray())
        if (value.isObject())
            list.append(Record::fromJson(value.toObject()));
    co_return list;
}

QCoro::Task<> send(core::ApiClient *api, QString path, std::optional<QJsonValue> body) {
    co_await api->post(std::move(path), std::move(body));
}

QCoro::Task<TransferDetails> fetchDetails(core::ApiClient *api, QString id) {
    const QJsonValue answer = co_await api->get(kTransfers + u'/' + segment(id));
    auto details = TransferDetails::fromJson(answer.toObject().value(u"data"));
    if (!details)
        throw core::ClientError(QString());
    co_return *details;
}

class SessionLocationsService final : public LocationsService {
public:
    explicit SessionLocationsService(core::Session &session)
        : m_session(session) {}

    QCoro::Task<QList<WarehouseRecord>> listWarehouses() override {
        return fetchList<WarehouseRecord>(api(), kWarehouses, {});
    }
    QCoro::Task<QList<WarehouseStockRow>> warehouseStock(QString warehouseId) override {
        return fetchList<WarehouseStockRow>(
            api(), kWarehouses + u'/' + segment(warehouseId) + QStringLiteral("/stock"), {});
    }
    QCoro::Task<> createWarehouse(QJsonObject body) override {
        return send(api(), kWarehouses, QJsonValue(body));
    }
    QCoro::Task<QList<TransferRecord>> listTransfers(QString status) override {
        core::QueryParams query;
        if (!status.isEmpty())
            query.append({QStringLiteral("status"), status});
        return fetchList<TransferRecord>(api(), kTransfers, std::move(query));
    }
    QCoro::Task<TransferDetails> transferDetails(QString transferId) override {
        return fetchDetails(api(), std::move(transferId));
    }
    QCoro::Task<> createTransfer(QJsonObject body) override {
        return send(api(), kTransfers, QJsonValue(body));
    }
    QCoro::Task<> transferCommand(QString transferId, QString command, QJsonObject body) override {
        const QString path = kTransfers + u'/' + segment(transferId) + u'/' + command;
        return send(api(), path,
                    command == u"receive" ? std::optional<QJsonValue>(body) : std::nullopt);
    }
    QCoro::Task<QList<BatchRecord>> listBatches(core::QueryParams query) override {
        return fetchList<BatchRecord>(api(), QStringLiteral("/api/v1/batches"), std::move(query));
    }
    QCoro::Task<> createBatch(QJsonObject body) override {
        return send(api(), QStringLiteral("/api/v1/batches"), QJsonValue(body));
    }
    QCoro::Task<QList<ExpiryAlert>> expiryAlerts(int days) override {
        return fetchList<ExpiryAlert>(api(), QStringLiteral("/api/v1/batches/expiry-alert"),
                                      {{QStringLiteral("days"), days}});
    }
    QCoro::Task<QList<products::ProductRecord>> listProducts() override {
        return products::productapi::listProducts(api());
    }

private:
    core::ApiClient *api() { return &m_session.api(); }
    core::Session &m_session;
};

} // namespace

LocationsService *LocationsService::of(core::Session *session) {
    if (!session)
        return nullptr;
    if (auto *kept = session->service<LocationsService>())
        return kept;
    auto service = std::make_unique<SessionLocationsService>(*session);
    LocationsService *made = service.get();
    session->addService(std::move(service));
    return made;
}

} // namespace tavel::stock
