#pragma once

#include "products/ProductCatalogue.h"
#include "products/ProductRecord.h"
#include "products/StockHistoryEntry.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>

#include <optional>

namespace tavel::core {
class Session;
}

namespace tavel::stock {

/// What the inventory asks of the back end. The session keeps one (see of()); the real one goes
/// through the session's API client and, for adjustments, its offline services, and a test keeps
/// a fake in its session instead.
///
/// The tasks must not depend on the service once started: an adjustment the user confirmed is
/// carried on by the session's offline services even when the screen that asked is gone.
class InventoryService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// The whole catalogue, in one call. Failures are raised (ApiError).
    virtual QCoro::Task<QList<products::ProductRecord>> listProducts() = 0;
    /// The same as a catalogue the screens share. By default made from listProducts(); the
    /// session's service hands out the session's shared one.
    virtual QCoro::Task<products::CataloguePtr> productCatalogue();
    /// The latest stock movements of a product, newest first. Failures are raised.
    virtual QCoro::Task<QList<products::StockHistoryEntry>> stockHistory(QString productId) = 0;
    /// The product with this barcode, or none (the scanner's second look, after the list).
    virtual QCoro::Task<std::optional<products::ProductRecord>> findByBarcode(QString code) = 0;
    /// Sends an adjustment through queue-or-send: the back end's answer; OfflineQueued when the
    /// queue holds it for the sync engine; ApiError when the back end refused it. An adjustment
    /// that reached the back end is reported as "adjustment" on the session's data-changed
    /// signal, whether or not the screen is still there to hear the answer.
    virtual QCoro::Task<QJsonValue> submitAdjustment(QJsonObject payload) = 0;
    /// Fetches a sheet of barcode labels (one label) for the product and saves it into Downloads
    /// as "labels_{sku}.pdf" (made safe); answers the path written. Failures are raised: the
    /// back end's refusal (ApiError), an answer that is not a PDF or a file that cannot be
    /// written (ClientError).
    virtual QCoro::Task<QString> downloadLabels(QString productId, QString sku) = 0;

    /// The service the session keeps: a test's fake when it added one (Session::addService),
    /// else the real one, made and kept by the session on first use. Null without a session.
    static InventoryService *of(core::Session *session);
};

} // namespace tavel::stock
