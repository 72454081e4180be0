#pragma once

#include "products/ProductCatalogue.h"
#include "products/ProductRecord.h"
#include "selling/records/CustomerRecord.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>

#include <optional>

namespace tavel::core {
class Session;
}

namespace tavel::selling {

/// What the point of sale asks of the back end. The session keeps one (see of()); the real one
/// goes through the session's API client and, for sales, its offline services, and a test keeps
/// a fake in its session instead.
///
/// The tasks must not depend on the service once started: a sale the cashier confirmed is
/// carried on by the session's offline services even when the screen that asked is gone.
class PosService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// The active products.
    virtual QCoro::Task<QList<products::ProductRecord>> listProducts() = 0;
    /// The active products as a catalogue the screens share. By default made from
    /// listProducts(); the session's service hands out the session's shared one.
    virtual QCoro::Task<products::CataloguePtr> productCatalogue();
    /// The product with this barcode, or none when the back end knows no such code.
    virtual QCoro::Task<std::optional<products::ProductRecord>> findByBarcode(QString code) = 0;
    /// The customers; never fails (an empty list instead).
    virtual QCoro::Task<QList<CustomerRecord>> listCustomers() = 0;
    /// Sends a sale through queue-or-send: the back end's `data` for the sale, OfflineQueued when
    /// the queue holds it for the sync engine, ApiError when the back end refused it.
    virtual QCoro::Task<QJsonValue> submitSale(QJsonObject payload) = 0;

    /// The service the session keeps: a test's fake when it added one (Session::addService),
    /// else the real one, made and kept by the session on first use. Null without a session.
    static PosService *of(core::Session *session);
};

} // namespace tavel::selling
