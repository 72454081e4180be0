// The catalogue's hot paths at shop scale: reading a whole product list answer, and finding a
// scanned barcode in the loaded list.

#include "products/ProductApi.h"
#include "products/ProductListModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

using namespace tavel::products;

namespace {

/// A product as the back end writes it: amounts as texts, stock as a number.
QJsonObject backEndProduct(int i) {
    return {
        {"id", QString::number(i)},
        {"tenant_id", "1"},
        {"sku", QStringLiteral("SKU-%1").arg(i)},
        {"barcode", i % 10 == 0 ? QJsonValue()
                                : QJsonValue(QStringLiteral("89%1").arg(i, 11, 10, QChar('0')))},
        {"name", QStringLiteral("Product number %1 500 g").arg(i)},
        {"description", QJsonValue()},
        {"category", "Grocery"},
        {"unit", "pcs"},
        {"hsn_code", "1006"},
        {"gst_rate", "18.00"},
        {"cost_price", "100.00"},
        {"selling_price", "120.00"},
        {"mrp", "150.00"},
        {"current_stock", i % 300},
        {"is_active", true},
        {"created_at", "2026-12-01T10:00:00.000Z"},
        {"updated_at", "2026-12-01T10:00:00.000Z"},
    };
}

QByteArray listAnswer(int count) {
    QJsonArray products;
    for (int i = 0; i < count; ++i)
        products.append(backEndProduct(i));
    return QJsonDocument(QJsonObject{{"success", true}, {"products", products}})
        .toJson(QJsonDocument::Compact);
}

// From the answer's bytes to the compact catalogue, barcode and search indexes included:
// parsing plus mapping, as a screen's load does.
void mapListAnswer(benchmark::State &state) {
    const QByteArray bytes = listAnswer(int(state.range(0)));
    for (auto _ : state) {
        CataloguePtr catalogue = productapi::catalogueFromBytes(bytes);
        benchmark::DoNotOptimize(catalogue.get());
        // Freeing the list is the next load's business (a screen replaces its list), not this
        // one's.
        state.PauseTiming();
        catalogue.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["answer_MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(mapListAnswer)->Arg(50'000)->Unit(benchmark::kMillisecond);

// The same answer to whole ProductRecords (through the catalogue), for the callers that still
// take a list of records.
void mapListAnswerToRecords(benchmark::State &state) {
    const QByteArray bytes = listAnswer(int(state.range(0)));
    for (auto _ : state) {
        QList<ProductRecord> records = productapi::productsFromBytes(bytes);
        benchmark::DoNotOptimize(records.data());
        state.PauseTiming();
        records = {};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(mapListAnswerToRecords)->Arg(50'000)->Unit(benchmark::kMillisecond);

// The same through QJsonDocument, as the list was read before: the figure to compare with.
void mapListAnswerViaQJsonDocument(benchmark::State &state) {
    const QByteArray bytes = listAnswer(int(state.range(0)));
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        QList<ProductRecord> records = productapi::productsFromAnswer(document.object());
        benchmark::DoNotOptimize(records.data());
        state.PauseTiming();
        records = {};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(mapListAnswerViaQJsonDocument)->Arg(50'000)->Unit(benchmark::kMillisecond);

// The local match of a scan; the code is the last product's, in other case, so the whole list
// is compared.
void localBarcodeMatch(benchmark::State &state) {
    const int count = int(state.range(0));
    QList<ProductRecord> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i)
        records.append(ProductRecord::fromJson(backEndProduct(i)));
    ProductListModel model;
    model.setProducts(records);
    const QString code = records.constLast().barcode->toLower();
    for (auto _ : state) {
        auto found = model.findByBarcode(code);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(localBarcodeMatch)->Arg(100'000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
