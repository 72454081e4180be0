#pragma once

#include "ProductApi.h"
#include "ProductCatalogue.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <map>

namespace tavel::core {
class Session;
}

namespace tavel::products {

/// The session's loaded product lists, shared by every screen that lists products (the point
/// of sale and its scanner, inventory, purchases). A list is loaded when a screen first asks
/// for it and kept until something changes products (a sale, a return, a purchase, a stock
/// adjustment or a new product: the session's mutation news); screens keep views into it,
/// never copies, so a 100,000-product catalogue is held once however many screens show it.
///
/// Kept by the session (see of()); the tasks it hands out touch it only while it lives.
class ProductStore : public QObject {
    Q_OBJECT
public:
    explicit ProductStore(core::Session &session);
    ~ProductStore() override;

    /// The store the session keeps, made on first use. Null without a session.
    static ProductStore *of(core::Session *session);

    /// The products `query` lists: the kept catalogue while nothing has changed since it was
    /// loaded, else a new load from the back end, then kept for whoever asks next. Fails with
    /// the API client's errors (and keeps nothing).
    QCoro::Task<CataloguePtr> catalogue(ProductQuery query = {});
    /// The same list as records, for screens that still keep their own rows.
    QCoro::Task<QList<ProductRecord>> records(ProductQuery query = {});
    /// Forgets every kept list: the next ask loads again.
    void invalidate();
    /// How many times a list was loaded from the back end, for the tests of the sharing.
    int loads() const { return m_loads; }

private:
    static QString keyOf(const ProductQuery &query);

    struct Kept {
        CataloguePtr catalogue;
        quint64 generation = 0;
    };

    core::Session &m_session;
    std::map<QString, Kept> m_kept;
    /// Moves on at every change; a load that started before a change is not kept.
    quint64 m_generation = 0;
    int m_loads = 0;
};

} // namespace tavel::products
