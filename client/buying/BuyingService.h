#pragma once

#include "PurchaseRecord.h"
#include "SupplierRecord.h"
#include "products/ProductRecord.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>

#include <optional>

namespace tavel::core {
class Session;
}

namespace tavel::buying {

/// What the suppliers and purchases screens ask of the back end. The session keeps one (see
/// of()); the real one goes through the session's API client and, for purchases, its offline
/// services, and a test keeps a fake in its session instead.
///
/// The tasks must not depend on the service once started: a purchase the user confirmed is
/// carried on by the session's offline services even when the screen that asked is gone.
class BuyingService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// The tenant's suppliers in the order received; a not-found answer is an empty list.
    /// Other failures are raised (ApiError).
    virtual QCoro::Task<QList<SupplierRecord>> listSuppliers() = 0;
    /// Creates a supplier from `body`: the new record, or none when the back end answered not
    /// found. Other failures are raised.
    virtual QCoro::Task<std::optional<SupplierRecord>> createSupplier(QJsonObject body) = 0;
    /// Updates the supplier `id` from `body`: the updated record, or none when the back end
    /// answered not found. Other failures are raised.
    virtual QCoro::Task<std::optional<SupplierRecord>> updateSupplier(QString id,
                                                                      QJsonObject body) = 0;
    /// Every product of the catalogue. Failures are raised.
    virtual QCoro::Task<QList<products::ProductRecord>> listProducts() = 0;
    /// Sends a purchase through queue-or-send: the answer's `data`; OfflineQueued when the
    /// queue holds it for the sync engine; ApiError when the back end refused it. A purchase
    /// that reached the back end is reported as "purchase" on the session's data-changed
    /// signal, whether or not the screen is still there to hear the answer.
    virtual QCoro::Task<QJsonValue> submitPurchase(QJsonObject payload) = 0;
    /// The purchases of the days `from` to `to` (YYYY-MM-DD, both included), newest first: the
    /// first listLimit and the period's count. Failures are raised.
    virtual QCoro::Task<PurchasePage> listPurchases(QString from, QString to) = 0;
    /// One purchase with its items. Failures are raised (a not-found answer too).
    virtual QCoro::Task<PurchaseRecord> purchase(QString id) = 0;

    /// How many purchases the history asks for at most.
    static constexpr int listLimit = 200;

    /// The service the session keeps: a test's fake when it added one (Session::addService),
    /// else the real one, made and kept by the session on first use. Null without a session.
    static BuyingService *of(core::Session *session);
};

} // namespace tavel::buying
