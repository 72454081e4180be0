// The fault matrix: every stock-changing operation (sale, return, stock adjustment, purchase) sent
// through queue-or-send while the local back end (in fault mode, in this process) or the client
// itself goes wrong in each way a send can go wrong, with a real queue file. After recovery and a
// sync, the back end must hold the operation exactly once (rows counted by idempotency key in its
// database), the queue must be empty, and the screen must have been told what happened (queued
// whenever the outcome was open).
//
// An operation is one row of `operations()`; a fault is one row of `faults()`.

#include "offline/NetworkFlag.h"
#include "offline/OfflineQueued.h"
#include "offline/OfflineServices.h"
#include "offline/QueueOrSend.h"
#include "offline/QueueStore.h"
#include "offline/SyncEngine.h"

#include "core/ApiClient.h"
#include "core/MemorySecretStore.h"
#include "core/Session.h"
#include "support/LocalBackEnd.h"

#include "devserver/Db.h"
#include "devserver/FaultTable.h"
#include "devserver/Server.h"
#include "devserver/routes/Sales.h"
#include "devserver/routes/Stock.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>
#include <memory>

using namespace tavel::offline;
using namespace std::chrono_literals;

namespace {

// The client gives up waiting for an answer after its attempt limit (30 s in the program), and
// the late answer comes 35 s after the send. The matrix scales both down, keeping their meaning
// (the answer comes well after the limit has passed), so that no cell sleeps for half a minute;
// nothing waits for the late answer itself.
constexpr auto kAttemptLimit = 1000ms;
constexpr int kLateAnswerMs = 3000;
// How long the back end holds a request while the client sending it is killed; nothing waits
// for it either.
constexpr int kHeldMs = 5000;

const QString kEmail = QStringLiteral("cashier@matrix.test");
const QString kPassword = QStringLiteral("Cashier@1");

/// The shop on the back end that every cell sells from.
struct Shop {
    std::int64_t tenant = 0;
    std::int64_t user = 0;
    std::int64_t product = 0;
    /// A bill of many units of the product, and its line, that every return cell takes one back
    /// from.
    std::int64_t sale = 0;
    std::int64_t saleItem = 0;
};

/// One stock-changing operation: how to build its payload, and where the back end keeps one row
/// per applied operation with its `idempotency_key`.
struct OperationRow {
    QString name;
    QString action;
    const char *table;
    std::function<QJsonObject(const Shop &, const QString &key)> payload;
};

QList<OperationRow> operations() {
    return {
        {QStringLiteral("sale"), QStringLiteral("sale"), "sales",
         [](const Shop &shop, const QString &key) {
             return QJsonObject{
                 {"idempotency_key", key},
                 {"items", QJsonArray{QJsonObject{{"product_id", QString::number(shop.product)},
                                                  {"quantity", 1}}}},
                 {"payment_method", "cash"}};
         }},
        {QStringLiteral("return"), QStringLiteral("return"), "returns",
         [](const Shop &shop, const QString &key) {
             return QJsonObject{{"idempotency_key", key},
                                {"sale_id", QString::number(shop.sale)},
                                {"sale_item_id", QString::number(shop.saleItem)},
                                {"quantity", 1},
                                {"reason", "CUSTOMER_REQUEST"},
                                {"condition", "restockable"}};
         }},
        {QStringLiteral("stock adjustment"), QStringLiteral("adjustment"), "stock_adjustments",
         [](const Shop &shop, const QString &key) {
             return QJsonObject{{"idempotency_key", key},
                                {"product_id", QString::number(shop.product)},
                                {"quantity", 2},
                                {"reason", "COUNT_CORRECTION"}};
         }},
        {QStringLiteral("purchase"), QStringLiteral("purchase"), "purchases",
         [](const Shop &shop, const QString &key) {
             return QJsonObject{
                 {"idempotency_key", key},
                 {"supplier_name", "Matrix Wholesale"},
                 {"items", QJsonArray{QJsonObject{{"product_id", QString::number(shop.product)},
                                                  {"quantity", 3},
                                                  {"unit_price", 480},
                                                  {"gst_rate", 5}}}},
                 {"payment_status", "paid"}};
         }},
    };
}

enum class FaultKind {
    DropBefore,   // the connection closes before the back end applies the request
    DropAfter,    // the back end applies it, then the connection closes without an answer
    LateAnswer,   // the back end answers (and applies) only after the client's limit
    ServerError,  // 500
    Unauthorized, // 401; the cashier signs in again
    NotJson,      // the back end applies it and answers 2xx with a body that is not JSON
    Killed,       // the client process dies (SIGKILL) while the back end holds the request
};

/// How a send ended, as the screen that made it would see it. A failure is shown to the
/// cashier, who then makes the sale (or the adjustment) again: a new operation with a new key.
struct SendResult {
    enum Kind { Sent, Queued, Failed, Unheard } kind = Unheard;
    int status = 0;
    QString message;
};

QString describe(SendResult::Kind kind) {
    switch (kind) {
    case SendResult::Sent:
        return QStringLiteral("sent");
    case SendResult::Queued:
        return QStringLiteral("queued");
    case SendResult::Failed:
        return QStringLiteral("failed");
    case SendResult::Unheard:
        break;
    }
    return QStringLiteral("nothing");
}

struct FaultColumn {
    QString name;
    FaultKind kind;
    /// What the screen is told: only a refusal is reported as failed; whenever the back end may
    /// have applied the operation it is queued, to be settled by a replay with the same key.
    SendResult::Kind told;
};

QList<FaultColumn> faults() {
    return {
        {QStringLiteral("dropped before"), FaultKind::DropBefore, SendResult::Queued},
        {QStringLiteral("dropped after"), FaultKind::DropAfter, SendResult::Queued},
        {QStringLiteral("answer after limit"), FaultKind::LateAnswer, SendResult::Queued},
        {QStringLiteral("500"), FaultKind::ServerError, SendResult::Failed},
        {QStringLiteral("401, sign-in"), FaultKind::Unauthorized, SendResult::Queued},
        {QStringLiteral("non-JSON 2xx"), FaultKind::NotJson, SendResult::Queued},
        {QStringLiteral("SIGKILL mid-send"), FaultKind::Killed, SendResult::Unheard},
    };
}

QCoro::Task<SendResult> sendOnce(QueueOrSend &sender, Operation operation, QJsonObject payload) {
    try {
        co_await sender.submit(std::move(operation), std::move(payload));
        co_return SendResult{SendResult::Sent, 0, {}};
    } catch (const OfflineQueued &) {
        co_return SendResult{SendResult::Queued, 0, {}};
    } catch (const tavel::core::ApiError &error) {
        co_return SendResult{SendResult::Failed, error.status(), error.message()};
    } catch (const tavel::core::ClientError &error) {
        co_return SendResult{SendResult::Failed, 0, error.message()};
    } catch (const std::exception &error) {
        co_return SendResult{SendResult::Failed, 0, QString::fromUtf8(error.what())};
    }
}

/// One run of the program at the counter: a session with its offline services, started as the
/// program starts them, on the given queue file.
struct Counter {
    Counter(const QString &baseUrl, const QString &queuePath) {
        session = std::make_unique<tavel::core::Session>(
            std::make_unique<tavel::core::MemorySecretStore>(), baseUrl, true);
        session->api().setHealthLimit(2s);
        SyncTiming timing;
        timing.period = 10min; // runs come from the online event, sign-in and the cell itself
        timing.secondAttemptPause = 10ms;
        timing.thirdAttemptPause = 10ms;
        timing.attemptLimit = kAttemptLimit;
        auto services = std::make_unique<OfflineServices>(
            *session, std::make_unique<ManualNetworkFlag>(true), queuePath,
            ProbeTiming{50ms, 400ms}, timing);
        offline = services.get();
        session->addService(std::move(services));
        session->interfaceReady();
    }

    SendResult send(const OperationRow &row, const QJsonObject &payload) {
        return QCoro::waitFor(
            sendOnce(offline->sender(), *Operation::forAction(row.action), payload));
    }

    bool signIn() {
        const auto attempt = [](tavel::core::ApiClient &api) -> QCoro::Task<bool> {
            try {
                co_await api.login(kEmail, kPassword);
                co_return true;
            } catch (...) {
                co_return false;
            }
        };
        return QCoro::waitFor(attempt(session->api()));
    }

    /// Waits for the queue to settle, starting sync runs while records wait: the program's own
    /// runs come from the online event and sign-in, the others stand for the periodic tick.
    void settle() {
        const QDeadlineTimer deadline(15s);
        while (!deadline.hasExpired()) {
            const bool running = offline->sync().isRunning();
            bool waiting = false;
            for (const QueueRecord &r : offline->queue().list())
                waiting = waiting || r.status != queueStatus::failed;
            if (!waiting && !running)
                return;
            bool tried = false;
            if (!running && offline->connectivity().isOnline()) {
                const auto run = [](SyncEngine &engine) -> QCoro::Task<bool> {
                    try {
                        const SyncResult result = co_await engine.run();
                        co_return result.synced + result.failed > 0;
                    } catch (...) {
                        co_return false;
                    }
                };
                tried = QCoro::waitFor(run(offline->sync()));
            }
            if (!tried)
                QTest::qWait(20);
        }
    }

    std::unique_ptr<tavel::core::Session> session;
    OfflineServices *offline = nullptr;
};

} // namespace

class TestFaultMatrix : public QObject {
    Q_OBJECT

    std::unique_ptr<tavel::testing::LocalBackEnd> m_backEnd;
    Shop m_shop;

    devserver::Server &server() { return m_backEnd->server(); }

    void setFault(const OperationRow &row, devserver::FaultMode mode, int status = 500,
                  int delayMs = 0, int count = -1) {
        devserver::Fault fault;
        fault.path = Operation::forAction(row.action)->path.toStdString();
        fault.method = "POST";
        fault.mode = mode;
        fault.status = status;
        fault.delayMs = delayMs;
        fault.remaining = count;
        if (mode == devserver::FaultMode::Status)
            fault.body = status == 401 ? R"({"success":false,"message":"Token expired",)"
                                         R"("code":"TOKEN_EXPIRED"})"
                                       : R"({"success":false,"message":"Database is busy"})";
        server().faults().set(fault);
    }

    std::int64_t rowsWithKey(const OperationRow &row, const QString &key) {
        return server()
            .db()
            .queryOne(std::string("SELECT COUNT(*) AS n FROM ") + row.table +
                          " WHERE tenant_id = ? AND idempotency_key = ?",
                      {m_shop.tenant, key.toStdString()})
            ->integer("n");
    }

    std::unique_ptr<Counter> startCounter(const QString &queuePath) {
        return std::make_unique<Counter>(m_backEnd->baseUrl(), queuePath);
    }

    /// Sends the operation from another process that is killed while the back end holds the
    /// request; true when it was killed mid-send.
    bool sendAndKill(const OperationRow &row, const QJsonObject &payload, const QString &queuePath,
                     QString *why) {
        // The back end holds the request, then lets it die with its connection, unapplied.
        setFault(row, devserver::FaultMode::DropBefore, 0, kHeldMs, 1);
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--send-child"), queuePath, m_backEnd->baseUrl()});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        if (!child.waitForStarted()) {
            *why = QStringLiteral("the sending process did not start");
            return false;
        }
        const QJsonObject order{
            {"token", QString::fromStdString(server().issueToken(m_shop.user))},
            {"action", row.action},
            {"payload", payload}};
        child.write(QJsonDocument(order).toJson(QJsonDocument::Compact) + '\n');
        child.closeWriteChannel();
        // The fault is used up once the request has reached the back end, which then holds it.
        const bool reached = QTest::qWaitFor(
            [&] {
                return server().faults().list().empty() || child.state() == QProcess::NotRunning;
            },
            15'000);
        const bool midSend = reached && child.state() == QProcess::Running;
        child.kill();
        child.waitForFinished();
        if (!midSend)
            *why = QStringLiteral("the send ended before the kill: ") +
                   QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        return midSend;
    }

    /// One cell: "ok", or what went wrong.
    QString runCell(const OperationRow &row, const FaultColumn &column) {
        QTemporaryDir dir;
        const QString queuePath = dir.filePath(QStringLiteral("orvin-tavel-offline.sqlite"));
        QStringList keys{newIdempotencyKey()};
        const QJsonObject payload = row.payload(m_shop, keys.first());
        std::unique_ptr<Counter> counter;
        SendResult sent;

        if (column.kind == FaultKind::Killed) {
#ifdef Q_OS_WIN
            return QStringLiteral("n/a");
#endif
            QString why;
            if (!sendAndKill(row, payload, queuePath, &why))
                return QStringLiteral("ERROR: ") + why;
            sent.kind = SendResult::Unheard; // nobody heard how it ended
            counter = startCounter(queuePath);
            if (!counter->signIn())
                return QStringLiteral("ERROR: sign-in failed");
        } else {
            counter = startCounter(queuePath);
            if (!counter->signIn())
                return QStringLiteral("ERROR: sign-in failed");
            switch (column.kind) {
            case FaultKind::DropBefore:
                setFault(row, devserver::FaultMode::DropBefore);
                break;
            case FaultKind::DropAfter:
                setFault(row, devserver::FaultMode::DropAfter);
                break;
            case FaultKind::LateAnswer:
                setFault(row, devserver::FaultMode::Delay, 0, kLateAnswerMs, 1);
                break;
            case FaultKind::ServerError:
                setFault(row, devserver::FaultMode::Status, 500, 0, 1);
                break;
            case FaultKind::Unauthorized:
                setFault(row, devserver::FaultMode::Status, 401, 0, 1);
                break;
            case FaultKind::NotJson:
                setFault(row, devserver::FaultMode::MalformedAfter, 0, 0, 1);
                break;
            case FaultKind::Killed:
                break;
            }
            sent = counter->send(row, payload);
        }

        // Recovery: the back end is well again; who was signed out signs in; what the screen
        // reported as failed the cashier sends again, as a new operation with a new key.
        m_backEnd->clearFaults();
        if (column.kind == FaultKind::Unauthorized && !counter->signIn())
            return QStringLiteral("ERROR: sign-in failed");
        if (sent.kind == SendResult::Failed) {
            keys.append(newIdempotencyKey());
            const SendResult again = counter->send(row, row.payload(m_shop, keys.last()));
            if (again.kind != SendResult::Sent && again.kind != SendResult::Queued)
                return QStringLiteral("ERROR: the second try failed: ") + again.message;
        }
        counter->settle();

        std::int64_t applied = 0;
        for (const QString &key : std::as_const(keys))
            applied += rowsWithKey(row, key);
        QStringList problems;
        if (applied == 0)
            problems << QStringLiteral("LOST");
        else if (applied > 1)
            problems << QStringLiteral("DOUBLED");
        // The back end recovers in every cell, so a record that gave up (however well it says
        // why) is a fault here too.
        for (const QueueRecord &r : counter->offline->queue().list()) {
            if (r.status != queueStatus::failed)
                problems << QStringLiteral("STUCK ") + r.status;
            else
                problems << QStringLiteral("FAILED (%1)").arg(r.lastError.value_or("no reason"));
        }
        if (sent.kind != column.told)
            problems << QStringLiteral("TOLD ") + describe(sent.kind);
        if (!problems.isEmpty() && sent.kind == SendResult::Failed)
            qWarning().noquote() << row.name << "/" << column.name << "- the send ended with"
                                 << sent.status << sent.message;
        return problems.isEmpty() ? QStringLiteral("ok") : problems.join(QStringLiteral(", "));
    }

private slots:
    void initTestCase() {
        m_backEnd = std::make_unique<tavel::testing::LocalBackEnd>();
        m_shop.tenant = server().createTenant("Matrix Shop");
        // A cashier who may also take goods back and take in goods bought.
        m_shop.user = server().createUser(
            m_shop.tenant, kEmail.toStdString(), kPassword.toStdString(), "staff",
            std::vector<std::string>{"sales:create", "sales:view", "returns:create",
                                     "purchases:create"});
        devserver::stock::NewProduct product;
        product.sku = "MTX-1";
        product.name = "Sona Masoori Rice 10 kg";
        product.sellingPrice = 640;
        product.openingStock = 10'000;
        m_shop.product = devserver::stock::createProduct(server().db(), m_shop.tenant, product);
        devserver::sales::NewSale bill;
        bill.items = {{m_shop.product, 1000, std::nullopt}};
        m_shop.sale = devserver::sales::recordSale(server().db(), m_shop.tenant, m_shop.user, bill,
                                                   std::nullopt);
        const nlohmann::json record =
            *devserver::sales::saleRecord(server().db(), m_shop.tenant, m_shop.sale);
        m_shop.saleItem = std::stoll(record["items"][0]["id"].get<std::string>());
    }

    void cleanup() { m_backEnd->clearFaults(); }

    void everyOperationSurvivesEveryFaultExactlyOnce() {
        const QList<OperationRow> rows = operations();
        const QList<FaultColumn> columns = faults();

        QList<QStringList> cells;
        for (const OperationRow &row : rows) {
            QStringList line;
            for (const FaultColumn &column : columns)
                line << runCell(row, column);
            cells << line;
        }

        // The matrix, one line per operation and one column per fault.
        qsizetype nameWidth = 0;
        for (const OperationRow &row : rows)
            nameWidth = std::max(nameWidth, row.name.size());
        QList<qsizetype> widths;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            qsizetype width = columns[c].name.size();
            for (const QStringList &line : std::as_const(cells))
                width = std::max(width, line[c].size());
            widths << width;
        }
        QString header = QString().leftJustified(nameWidth);
        for (qsizetype c = 0; c < columns.size(); ++c)
            header += QStringLiteral(" | ") + columns[c].name.leftJustified(widths[c]);
        qInfo().noquote() << header;
        QStringList bad;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            QString text = rows[r].name.leftJustified(nameWidth);
            for (qsizetype c = 0; c < columns.size(); ++c) {
                text += QStringLiteral(" | ") + cells[r][c].leftJustified(widths[c]);
                if (cells[r][c] != u"ok" && cells[r][c] != u"n/a")
                    bad << rows[r].name + QStringLiteral(" / ") + columns[c].name +
                               QStringLiteral(": ") + cells[r][c];
            }
            qInfo().noquote() << text;
        }
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QStringLiteral("; "))));
    }
};

/// The client that is killed mid-send: reads {token, action, payload} from stdin, opens the
/// queue file as the program does and sends the operation through queue-or-send. It never ends
/// on its own while the back end holds the request; should the send end, it says how and exits.
int sendUntilKilled(const QString &queuePath, const QString &baseUrl) {
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 2;
    const QJsonObject order = QJsonDocument::fromJson(input.readLine()).object();
    auto session = std::make_unique<tavel::core::Session>(
        std::make_unique<tavel::core::MemorySecretStore>(), baseUrl, true);
    QCoro::waitFor(session->tokens().setToken(order.value("token").toString()));
    auto services = std::make_unique<OfflineServices>(
        *session, std::make_unique<ManualNetworkFlag>(true), queuePath);
    OfflineServices &offline = *services;
    session->addService(std::move(services));
    session->interfaceReady();

    const std::optional<Operation> operation =
        Operation::forAction(order.value("action").toString());
    if (!operation)
        return 2;
    const SendResult result =
        QCoro::waitFor(sendOnce(offline.sender(), *operation, order.value("payload").toObject()));
    std::fprintf(stdout, "%d %d %s\n", int(result.kind), result.status,
                 qPrintable(result.message));
    std::fflush(stdout);
    return 3;
}

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    if (argc == 4 && qstrcmp(argv[1], "--send-child") == 0)
        return sendUntilKilled(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestFaultMatrix test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faultmatrix.moc"
