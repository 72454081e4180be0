/*
 * Keeps the point of sale's product list, its first tiles and its search results in step. load()
 * asks the service for the catalogue, and setCatalogue() (also reached through setProducts())
 * fills the tiles from the catalogue's first rows. It then hands the catalogue to the product list
 * and reruns the search, so the shown matches follow the new products. Each change of search text
 * runs search(), which takes row numbers from the catalogue's search index and fills the results
 * through setResults(). With tracing on, the arrival of products and the first non-empty results
 * are written to the standard error.
 */
#include "PosSearchController.h"

#include "PosCart.h"
#include "PosService.h"
#include "ui/Format.h"

#include <QFile>

#include <cstdio>
#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

namespace tavel::selling {

namespace {

using products::ProductRecord;

QString stockOf(const ProductRecord &p) {
    return ui::format::quantity(p.stock());
}

/// With TAVEL_TRACE_SEARCH set, the point of sale writes a line to the standard error when its
/// products arrive and when its first search result shows, in ms since the process started: the
/// whole-program benchmark (bench/whole-program) reads them.
bool tracing() {
    // Read once, on the first call; setting or clearing the variable later in the run has no
    // effect.
    static const bool on = qEnvironmentVariableIsSet("TAVEL_TRACE_SEARCH");
    return on;
}

/// Milliseconds since this process started, from the kernel's own record (-1 when unknown).
qint64 msSinceStart() {
#ifndef Q_OS_LINUX
    return -1;
#else
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    // The command name in brackets may itself hold spaces or brackets, which is why the split
    // starts after the last ')'.
    const QByteArray line = stat.readAll();
    // The fields after the command's closing bracket; the start time is the 22nd field.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // The first number in /proc/uptime is the seconds since boot, and the stat start time counts
    // clock ticks since boot, so both share one origin.
    const double now = uptime.readAll().split(' ').value(0).toDouble();
    // The list begins at the third field (the state), so the 22nd field sits at index 19; fewer
    // than 20 entries means it is missing.
    if (fields.size() < 20)
        return -1;
    // Ticks to seconds: at 100 ticks a second, a start of 99500 ticks is 995 s, and an uptime of
    // 1000.5 s then gives 5500 ms.
    const double started = fields.at(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    return qint64((now - started) * 1000);
#endif
}

void trace(const char *what, qsizetype count) {
    std::fprintf(stderr, "tavel-trace: %s %lld at %lld ms\n", what, static_cast<long long>(count),
                 static_cast<long long>(msSinceStart()));
    // Flushed at once, so a reader sees each line when it happens.
    std::fflush(stderr);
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
                        // A stock below one whole unit disables the tile.
                        return QVariant(p.stock() < 1);
                    }});
    return columns;
}

} // namespace

PosSearchController::PosSearchController(QObject *parent)
    : QObject(parent)
    , m_tiles(tileColumns())
    , m_results(resultColumns()) {
    // The results model's count signal is passed on as resultsChanged, which drives hasResults.
    connect(&m_results, &core::RowModelBase::countChanged, this,
            &PosSearchController::resultsChanged);
}

PosSearchController::~PosSearchController() = default;

void PosSearchController::setService(PosService *service) {
    m_service = service;
}

QString PosSearchController::tilesNote() const {
    // With 30 products this reads "Showing 12 of 30 products. Use search for more."; with exactly
    // 12 there is no note.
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
    m_loads.start(m_service->productCatalogue(), this,
                  [this](core::Outcome<products::CataloguePtr> outcome) {
                      if (outcome.ok()) {
                          setCatalogue(std::move(*outcome.value));
                          return;
                      }
                      // A 401 gets the session message; every other failure gets the connection
                      // message.
                      emit notify(outcome.failure->status == 401
                                      ? QStringLiteral("Session expired. Please login again.")
                                      : QStringLiteral("Failed to load products. Please check "
                                                       "your connection."),
                                  QStringLiteral("error"));
                  });
}

void PosSearchController::setProducts(const QList<ProductRecord> &products) {
    setCatalogue(products::ProductCatalogue::fromRecords(products));
}

void PosSearchController::setCatalogue(products::CataloguePtr catalogue) {
    // A null catalogue becomes an empty one, so search(), which dereferences the list's catalogue,
    // has one to read.
    if (!catalogue)
        catalogue = products::ProductCatalogue::empty();
    QList<ProductRecord> tiles;
    // The tiles are copied out before the catalogue is moved into the product list below.
    for (qsizetype row = 0; row < std::min<qsizetype>(catalogue->size(), tileCount); ++row)
        tiles.append(catalogue->record(row));
    m_tiles.reset(std::move(tiles));
    m_products.setCatalogue(std::move(catalogue));
    if (tracing())
        trace("products", m_products.count());
    emit productsChanged();
    // Reruns the current text, so the shown matches come from the new products and not the old
    // ones.
    search();
}

void PosSearchController::setSearchText(const QString &text) {
    // The same text again sends no signal and runs no fresh search.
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
    // When the results are already empty, this does nothing (see setResults).
    setResults({});
}

std::optional<ProductRecord> PosSearchController::firstResult() const {
    if (m_results.isEmpty())
        return std::nullopt;
    return m_results.at(0);
}

void PosSearchController::search() {
    QList<ProductRecord> results;
    // One character gives no matches, which empties the drop-down; from two on, the index returns
    // at most resultCount (10) row numbers.
    if (m_searchText.size() >= 2) {
        const products::ProductCatalogue &catalogue = *m_products.catalogue();
        for (const qsizetype row : catalogue.searchIndex().find(m_searchText, resultCount))
            results.append(catalogue.record(row));
    }
    setResults(std::move(results));
}

void PosSearchController::setResults(QList<ProductRecord> results) {
    // Nothing shown and nothing found: the drop-down has nothing to redraw.
    if (results.isEmpty() && m_results.isEmpty())
        return;
    // Only the first non-empty result set of this controller is traced.
    if (tracing() && !results.isEmpty() && !m_traced) {
        m_traced = true;
        trace("first-results", results.size());
    }
    m_results.reset(std::move(results));
}

} // namespace tavel::selling
