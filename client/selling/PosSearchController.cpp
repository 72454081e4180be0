#include "PosSearchController.h"

#include "PosCart.h"
#include "PosService.h"
#include "ui/Format.h"

namespace tavel::selling {

namespace {

using products::ProductRecord;

QString stockOf(const ProductRecord &p) {
    return ui::format::quantity(p.stock());
}

using Columns = QList<core::RowModel<ProductRecord>::Column>;

/// A search result: which product, and its stock.
Columns resultColumns() {
    return {{"productId",
             [](const ProductRecord &p) {
                 return QVariant(p.id);
             }},
            {"name",
             [](const ProductRecord &p) {
                 return QVariant(p.name);
             }},
            {"sku",
             [](const ProductRecord &p) {
                 return QVariant(p.sku);
             }},
            {"stock", [](const ProductRecord &p) {
                 return QVariant(stockOf(p));
             }}};
}

/// A tile: a search result with its price, disabled when nothing is in stock.
Columns tileColumns() {
    Columns columns = resultColumns();
    columns.append({"price", [](const ProductRecord &p) {
                        return QVariant(PosCart::startingPrice(p).shown());
                    }});
    columns.append({"disabled", [](const ProductRecord &p) {
                        return QVariant(p.stock() < 1);
                    }});
    return columns;
}

} // namespace

PosSearchController::PosSearchController(QObject *parent)
    : QObject(parent)
    , m_tiles(tileColumns())
    , m_results(resultColumns()) {
    connect(&m_results, &core::RowModelBase::countChanged, this,
            &PosSearchController::resultsChanged);
}

PosSearchController::~PosSearchController() = default;

void PosSearchController::setService(PosService *service) {
    m_service = service;
}

QString PosSearchController::tilesNote() const {
    if (m_products.count() > tileCount)
        return QStringLiteral("Showing %1 of %2 products. Use search for more.")
            .arg(tileCount)
            .arg(m_products.count());
    if (m_products.count() == 0)
        return QStringLiteral("No products available");
    return {};
}

void PosSearchController::load() {
    if (!m_service)
        return;
    m_loads.start(m_service->listProducts(), this,
                  [this](core::Outcome<QList<ProductRecord>> outcome) {
                      if (outcome.ok()) {
                          setProducts(std::move(*outcome.value));
                          return;
                      }
                      emit notify(outcome.failure->status == 401
                                      ? QStringLiteral("Session expired. Please login again.")
                                      : QStringLiteral("Failed to load products. Please check "
                                                       "your connection."),
                                  QStringLiteral("error"));
                  });
}

void PosSearchController::setProducts(QList<ProductRecord> products) {
    m_index.build(products);
    m_tiles.reset(products.mid(0, tileCount));
    m_products.setProducts(std::move(products));
    emit productsChanged();
    search();
}

void PosSearchController::setSearchText(const QString &text) {
    if (m_searchText == text)
        return;
    m_searchText = text;
    emit searchTextChanged();
    search();
}

void PosSearchController::clear() {
    if (!m_searchText.isEmpty()) {
        m_searchText.clear();
        emit searchTextChanged();
    }
    setResults({});
}

std::optional<ProductRecord> PosSearchController::firstResult() const {
    if (m_results.isEmpty())
        return std::nullopt;
    return m_results.at(0);
}

void PosSearchController::search() {
    QList<ProductRecord> results;
    if (m_searchText.size() >= 2) {
        const QList<ProductRecord> &products = m_products.products();
        for (const qsizetype row : m_index.find(m_searchText, resultCount))
            results.append(products.at(row));
    }
    setResults(std::move(results));
}

void PosSearchController::setResults(QList<ProductRecord> results) {
    // Nothing shown and nothing found: the drop-down has nothing to redraw.
    if (results.isEmpty() && m_results.isEmpty())
        return;
    m_results.reset(std::move(results));
}

} // namespace tavel::selling
