#pragma once

#include "core/RowModel.h"
#include "products/ProductListModel.h"
#include "products/ProductRecord.h"
#include "products/ProductSearchIndex.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavel::selling {

class PosService;

/// The point of sale's products: the list it sells from (with its barcode index, which the
/// scanner looks in first), the first products as tiles and the search over name, SKU and
/// barcode.
///
/// The list is a view of the session's shared catalogue. The search looks in the catalogue's
/// lower-cased texts (name, SKU, barcode), laid out in one buffer when it was loaded, so a
/// keystroke is one fast scan however many products there are; it needs two characters and
/// shows up to ten matches, in list order.
class PosSearchController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the point of sale")
    Q_PROPERTY(int productCount READ productCount NOTIFY productsChanged)
    /// The first products: productId, name, sku, stock, price ("₹120.00") and disabled (out of
    /// stock).
    Q_PROPERTY(QObject *tiles READ tilesObject CONSTANT)
    Q_PROPERTY(QString tilesNote READ tilesNote NOTIFY productsChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    /// The matches: productId, name, sku and stock.
    Q_PROPERTY(QObject *results READ resultsObject CONSTANT)
    Q_PROPERTY(bool hasResults READ hasResults NOTIFY resultsChanged)
public:
    static constexpr int tileCount = 12;
    static constexpr int resultCount = 10;

    explicit PosSearchController(QObject *parent = nullptr);
    ~PosSearchController() override;

    void setService(PosService *service);

    products::ProductListModel &products() { return m_products; }
    const products::ProductListModel &products() const { return m_products; }
    int productCount() const { return m_products.count(); }
    const core::RowModel<products::ProductRecord> &tiles() const { return m_tiles; }
    QObject *tilesObject() { return &m_tiles; }
    QString tilesNote() const;
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    const core::RowModel<products::ProductRecord> &results() const { return m_results; }
    QObject *resultsObject() { return &m_results; }
    bool hasResults() const { return !m_results.isEmpty(); }
    /// The first match, if any.
    std::optional<products::ProductRecord> firstResult() const;

    /// Loads the active products from the service; a newer load overtakes an older one.
    void load();
    /// The products to sell from (load() sets them from the back end).
    void setProducts(const QList<products::ProductRecord> &products);
    void setCatalogue(products::CataloguePtr catalogue);
    /// Empties the search.
    void clear();

signals:
    void productsChanged();
    void searchTextChanged();
    void resultsChanged();
    /// A toast to show: kind is "success", "error", "warning" or "info".
    void notify(const QString &message, const QString &kind);

private:
    void search();
    void setResults(QList<products::ProductRecord> results);

    QPointer<PosService> m_service;
    products::ProductListModel m_products;
    core::RowModel<products::ProductRecord> m_tiles;
    core::RowModel<products::ProductRecord> m_results;
    QString m_searchText;
    core::LoadSequence m_loads;
    bool m_traced = false;
};

} // namespace tavel::selling
