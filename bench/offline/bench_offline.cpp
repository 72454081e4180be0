// The offline queue and the sync engine at sizes well beyond an offline spell at one counter.
//
//   bench_offline --benchmark_filter=.  (from the build folder: bench/offline/bench_offline)

#include "offline/Connectivity.h"
#include "offline/NetworkFlag.h"
#include "offline/QueueOrSend.h"
#include "offline/QueueStore.h"
#include "offline/SyncEngine.h"
#include "offline/SyncStatus.h"

#include "core/ApiClient.h"
#include "core/MemorySecretStore.h"
#include "host/ScopedNetworkAccessManager.h"

#include "devserver/Server.h"
#include "devserver/routes/Stock.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

using namespace tavel::offline;

namespace {

QJsonObject salePayload(int n) {
    return {{"idempotency_key", newIdempotencyKey()},
            {"customer_name", "Walk-in"},
            {"payment_method", "cash"},
            {"items", QJsonArray{QJsonObject{{"product_id", QString::number(n % 50 + 1)},
                                             {"quantity", 2},
                                             {"unit_price", 142.5}}}}};
}

/// Fills a queue file with `count` pending records in one transaction (setup, not measured).
void fill(const QString &path, int count) {
    QueueStore(path).countPending(); // creates the table
    const QString name = QStringLiteral("bench-fill");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(path);
        db.open();
        db.transaction();
        QSqlQuery query(db);
        query.prepare(R"(INSERT INTO "sync-queue" (id, action, payload, created_at, retries,)"
                      R"( status) VALUES (?, 'sale', ?, ?, 0, ?))");
        const QDateTime start = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < count; ++i) {
            query.addBindValue(QUuid::createUuid().toString(QUuid::WithoutBraces));
            query.addBindValue(QJsonDocument(salePayload(i)).toJson(QJsonDocument::Compact));
            query.addBindValue(start.addMSecs(i).toString(Qt::ISODateWithMs));
            query.addBindValue(i % 10 == 0 ? QStringLiteral("failed") : QStringLiteral("pending"));
            query.exec();
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void BM_EnqueueDurable(benchmark::State &state) {
    QTemporaryDir dir;
    QueueStore store(dir.filePath("queue.sqlite"));
    store.countPending();
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.enqueue("sale", salePayload(n++)));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EnqueueDurable)->Iterations(10'000)->Unit(benchmark::kMicrosecond);

void BM_List(benchmark::State &state) {
    QTemporaryDir dir;
    fill(dir.filePath("queue.sqlite"), int(state.range(0)));
    QueueStore store(dir.filePath("queue.sqlite"));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.list());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_List)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_CountPending(benchmark::State &state) {
    QTemporaryDir dir;
    fill(dir.filePath("queue.sqlite"), int(state.range(0)));
    QueueStore store(dir.filePath("queue.sqlite"));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.countPending());
}
BENCHMARK(BM_CountPending)->Arg(10'000)->Unit(benchmark::kMicrosecond);

/// One sync run over `count` queued stock adjustments, sent to the local back end on loopback.
void BM_SyncRun(benchmark::State &state) {
    devserver::Options options;
    options.fastPasswordHashing = true;
    devserver::Server server(options);
    const int port = server.start();
    const auto tenant = server.createTenant("Bench Shop");
    const auto token =
        server.issueToken(server.createUser(tenant, "bench@shop.test", "Bench@1", "owner"));
    devserver::stock::NewProduct product;
    product.sku = "BENCH-1";
    product.name = "Bench product";
    product.openingStock = 1'000'000;
    const auto productId = devserver::stock::createProduct(server.db(), tenant, product);

    tavel::core::MemorySecretStore secrets;
    tavel::host::ScopedNetworkAccessManager network(tavel::host::UrlScope::Backend);
    tavel::core::TokenStore tokens(secrets);
    tavel::core::ApiClient api(network, tokens, QStringLiteral("http://localhost:%1").arg(port));
    QCoro::waitFor(tokens.setToken(QString::fromStdString(token)));
    ManualNetworkFlag flag;
    BasicSyncStatus status;
    Connectivity connectivity(flag, api, &status);

    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        QueueStore queue(dir.filePath("queue.sqlite"));
        for (int i = 0; i < state.range(0); ++i)
            queue.enqueue("adjustment", {{"idempotency_key", newIdempotencyKey()},
                                         {"product_id", QString::number(productId)},
                                         {"quantity", -1},
                                         {"reason", "COUNT_CORRECTION"}});
        QueueOrSend sender(api, queue, connectivity);
        SyncEngine engine(queue, sender, connectivity, status);
        state.ResumeTiming();

        const SyncResult result = QCoro::waitFor(engine.run());
        if (result.synced != state.range(0))
            state.SkipWithError("not every record was sent");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    server.stop();
}
BENCHMARK(BM_SyncRun)->Arg(1'000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
