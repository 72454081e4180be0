#pragma once

#include "LocationRecords.h"
#include "products/ProductRecord.h"

#include <QCoroTask>
#include <QObject>

namespace tavel::core {
class Session;
}

namespace tavel::stock {

/// What the warehouses and batches screens ask of the back end. The session keeps one (see
/// of()); a test keeps a fake in its session instead. Every failure is raised (ApiError).
class LocationsService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<QList<WarehouseRecord>> listWarehouses() = 0;
    virtual QCoro::Task<QList<WarehouseStockRow>> warehouseStock(QString warehouseId) = 0;
    virtual QCoro::Task<> createWarehouse(QJsonObject body) = 0;
    /// `status` empty: every transfer.
    virtual QCoro::Task<QList<TransferRecord>> listTransfers(QString status) = 0;
    virtual QCoro::Task<TransferDetails> transferDetails(QString transferId) = 0;
    virtual QCoro::Task<> createTransfer(QJsonObject body) = 0;
    /// "dispatch", "cancel" or "receive" (the only one with a body).
    virtual QCoro::Task<> transferCommand(QString transferId, QString command,
                                          QJsonObject body) = 0;

    virtual QCoro::Task<QList<BatchRecord>> listBatches(core::QueryParams query) = 0;
    virtual QCoro::Task<> createBatch(QJsonObject body) = 0;
    virtual QCoro::Task<QList<ExpiryAlert>> expiryAlerts(int days) = 0;
    /// The catalogue, for the pickers.
    virtual QCoro::Task<QList<products::ProductRecord>> listProducts() = 0;

    static LocationsService *of(core::Session *session);
};

} // namespace tavel::stock
