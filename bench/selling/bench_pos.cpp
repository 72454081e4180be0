// The counter under a large catalogue: a search keystroke over 100,000 products, a scan of a
// listed barcode into the cart, the totals of a long cart, and the memory the loaded list takes.

#include "products/ProductApi.h"
#include "selling/PosCart.h"
#include "selling/PosController.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <malloc.h>

using namespace tavel;
using products::ProductRecord;

namespace {

ProductRecord product(int i) {
    return ProductRecord::fromJson(QJsonObject{
        {"id", QString::number(i)},
        {"sku", QStringLiteral("SGS-ITEM-%1").arg(i)},
        {"barcode", QStringLiteral("890%1").arg(i, 10, 10, QChar('0'))},
        {"name", QStringLiteral("Product %1 Basmati Rice 5 kg").arg(i)},
        {"unit", "pcs"},
        {"gst_rate", "5.00"},
        {"cost_price", "100.00"},
        {"selling_price", "120.00"},
        {"current_stock", 1000},
        {"is_active", true},
    });
}

QList<ProductRecord> catalogueOf(int count) {
    QList<ProductRecord> products;
    products.reserve(count);
    for (int i = 0; i < count; ++i)
        products.append(product(i));
    return products;
}

/// Resident memory of this process in bytes (Linux).
double residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * 4096 : 0;
}

// One keystroke of the search: every product's text is compared until 10 match. A query that
// matches nothing compares all of them, the worst case.
void searchKeystroke(benchmark::State &state) {
    selling::PosSearchController search;
    search.setProducts(catalogueOf(int(state.range(0))));
    const QStringList queries =
        state.range(1) ? QStringList{"zq", "zqx"} : QStringList{"ba", "bas", "basm"};
    qsizetype i = 0;
    for (auto _ : state) {
        search.setSearchText(queries.at(i++ % queries.size()));
        benchmark::DoNotOptimize(search.results().count());
    }
    state.SetLabel(state.range(1) ? "no match (whole list)" : "common word");
}
BENCHMARK(searchKeystroke)->Args({100'000, 0})->Args({100'000, 1})->Unit(benchmark::kMicrosecond);

// A scan of a listed barcode to a cart line, as the scanner delivers it.
void scanToCartLine(benchmark::State &state) {
    selling::PosController pos;
    pos.search()->setProducts(catalogueOf(int(state.range(0))));
    const QString code = QStringLiteral("890%1").arg(int(state.range(0)) - 1, 10, 10, QChar('0'));
    for (auto _ : state) {
        pos.scanner()->lookup().lookUp(code);
        state.PauseTiming();
        pos.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(scanToCartLine)->Arg(100'000)->Unit(benchmark::kMicrosecond);

void cartTotals(benchmark::State &state) {
    selling::PosCart cart;
    for (int i = 0; i < state.range(0); ++i)
        cart.add(product(i));
    for (auto _ : state)
        benchmark::DoNotOptimize(cart.totals(core::Money::fromPaise(25'00)));
}
BENCHMARK(cartTotals)->Arg(200);

// What the screen's product list costs in memory: records, barcode index and search texts.
void loadedListMemory(benchmark::State &state) {
    for (auto _ : state) {
        const double before = residentBytes();
        auto pos = std::make_unique<selling::PosController>();
        pos->search()->setProducts(catalogueOf(int(state.range(0))));
        state.counters["resident_MB"] = (residentBytes() - before) / 1e6;
    }
}
BENCHMARK(loadedListMemory)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);

/// A list answer as the back end writes it for `count` products, every field present.
QByteArray listAnswer(int count) {
    QByteArray answer = R"({"success":true,"products":[)";
    for (int i = 0; i < count; ++i) {
        if (i)
            answer += ',';
        answer += QStringLiteral(
                      R"({"id":"%1","tenant_id":"1","sku":"SGS-ITEM-%1","barcode":"890%2",)"
                      R"("name":"Product %1 Basmati Rice 5 kg","description":null,)"
                      R"("category":"Grocery","unit":"pcs","hsn_code":"1006","gst_rate":"5.00",)"
                      R"("cost_price":"%3.00","selling_price":"%4.00","mrp":"%5.00",)"
                      R"("current_stock":%6,"is_active":true,)"
                      R"("created_at":"2026-12-01T10:00:00.000Z",)"
                      R"("updated_at":"2026-12-01T10:00:00.000Z","last_movement":null})")
                      .arg(i)
                      .arg(i, 10, 10, QChar('0'))
                      .arg(100 + i % 400)
                      .arg(120 + i % 400)
                      .arg(150 + i % 400)
                      .arg(i % 300)
                      .toUtf8();
    }
    answer += R"(],"count":)" + QByteArray::number(count) + "}";
    return answer;
}

// The catalogue as the program loads it: a list answer read into the compact catalogue (texts
// in one buffer, repeating ones held once, amounts packed) with its barcode and search indexes,
// and set on the point of sale.
void loadedCatalogueMemory(benchmark::State &state) {
    for (auto _ : state) {
        QByteArray answer = listAnswer(int(state.range(0)));
        const double before = residentBytes();
        auto pos = std::make_unique<selling::PosController>();
        pos->search()->setCatalogue(products::productapi::catalogueFromBytes(answer));
        // As the product store does after a load: the parse's freed pages go back.
        malloc_trim(0);
        state.counters["resident_MB"] = (residentBytes() - before) / 1e6;
        state.counters["held_MB"] = double(pos->search()->products().catalogue()->heldBytes()) / 1e6;
    }
}
BENCHMARK(loadedCatalogueMemory)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
