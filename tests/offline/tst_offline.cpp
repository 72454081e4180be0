// The offline queue, queue-or-send and the sync engine, against the local back end in this
// process; and the back end's stock adjustments with their idempotency keys.

#include "offline/Connectivity.h"
#include "offline/NetworkFlag.h"
#include "offline/OfflineQueued.h"
#include "offline/OfflineServices.h"
#include "offline/QueueOrSend.h"
#include "offline/QueueStore.h"
#include "offline/SyncEngine.h"
#include "offline/SyncStatus.h"

#include "core/ApiClient.h"
#include "core/MemorySecretStore.h"
#include "core/Session.h"
#include "host/ScopedNetworkAccessManager.h"
#include "support/LocalBackEnd.h"

#include "devserver/Accounts.h"
#include "devserver/Db.h"
#include "devserver/FaultTable.h"
#include "devserver/Server.h"
#include "devserver/routes/Stock.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <thread>

using namespace tavel::offline;
using namespace std::chrono_literals;
using tavel::core::ApiError;

namespace {

// QCoro's waitFor() does not hand an exception back out, so failures are caught inside.
struct Failure {
    // Null when the awaited task returned normally; otherwise the exception it threw, kept so that
    // failureOf, finish and describe can rethrow it later and test its type.
    std::exception_ptr error;
};

// Awaits the task and turns any exception into a Failure, so the coroutine handed to
// QCoro::waitFor never throws. The task's own value, if it has one, is dropped; keep is the
// variant that stores it.
template <typename T> QCoro::Task<Failure> catchAny(QCoro::Task<T> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        // std::current_exception is only meaningful inside the handler, so the pointer has to be
        // taken here rather than after the catch block ends.
        co_return Failure{std::current_exception()};
    }
    // Reached only when the task returned normally; an empty Failure is how callers tell success
    // from failure.
    co_return Failure{};
}

/// The failure of a task as the error type expected; nothing when it did not fail so.
template <typename Error, typename T> std::optional<Error> failureOf(QCoro::Task<T> task) {
    // Runs the task to its end in a nested event loop, so signals, timers and network replies are
    // served while the test waits here.
    const Failure failure = QCoro::waitFor(catchAny(std::move(task)));
    // The task did not throw, so there is no failure of any type to report.
    if (!failure.error)
        return std::nullopt;
    // Rethrowing lets ordinary catch clauses test the stored exception's dynamic type. For
    // example, failureOf<OfflineQueued> on a send that threw ApiError gives nullopt, which tests
    // read as "did not fail that way".
    try {
        std::rethrow_exception(failure.error);
    } catch (const Error &error) {
        // A type derived from Error also matches here, and is returned as a copy of its Error
        // part.
        return error;
    } catch (...) {
        // A failure of any other type counts the same as no failure, so the caller's QVERIFY on
        // the result fails.
        return std::nullopt;
    }
}

// Like catchAny, but on success writes the task's value into *out, which the caller owns and must
// keep alive until the task ends. On failure *out stays empty and the exception is returned
// instead.
template <typename T> QCoro::Task<Failure> keep(QCoro::Task<T> task, std::optional<T> *out) {
    try {
        *out = co_await std::move(task);
    } catch (...) {
        // Taken inside the handler for the same reason as in catchAny.
        co_return Failure{std::current_exception()};
    }
    co_return Failure{};
}

// Turns a caught exception into text for a failure message. ApiError is tried first so that its
// HTTP status and message are shown whenever it is the type thrown; other standard exceptions give
// what(), anything else a fixed phrase.
QString describe(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiError &e) {
        return QString("ApiError %1: %2").arg(e.status()).arg(e.message());
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return "unknown failure";
    }
}

/// The result of a call that is expected to succeed; an unexpected failure fails the test.
template <typename T> T finish(QCoro::Task<T> task) {
    // Set only if the task returns normally.
    std::optional<T> value;
    // keep stores the result in value and hands back any exception, because waitFor alone would
    // not pass it out.
    const Failure failure = QCoro::waitFor(keep(std::move(task), &value));
    if (failure.error) {
        // QTest::qFail marks the test function as failed but cannot return from the caller, so a
        // default T is handed back and the test carries on; T must be default-constructible. The
        // reported file and line are those of this helper, not of the calling test.
        QTest::qFail(qPrintable("unexpected failure: " + describe(failure.error)), __FILE__,
                     __LINE__);
        return T{};
    }
    // Safe to dereference: keep set value on the path where no exception was caught.
    return *value;
}

// Builds a stock adjustment body: a positive quantity adds stock, a negative one removes it, and
// the product id travels as text. The default key argument is evaluated on every call, so each
// call gets a fresh key unless one is passed.
QJsonObject adjustmentPayload(qint64 productId, double quantity,
                              const QString &key = newIdempotencyKey()) {
    return QJsonObject{{"idempotency_key", key},
                       {"product_id", QString::number(productId)},
                       {"quantity", quantity},
                       {"reason", "COUNT_CORRECTION"}};
}

// The whitespace-free form, compared with the payload text that the store writes to disk.
QString compactJson(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

/// A raw look into a queue file, past the store.
struct RawQueue {
    // Opens a second SQLite connection to the file under a random connection name, so it can sit
    // beside the store's own connection without a name clash. The result of open() is not checked;
    // a file that does not open shows up as value() returning an invalid QVariant.
    explicit RawQueue(const QString &path)
        : name(QUuid::createUuid().toString()) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(path);
        db.open();
    }
    // Closes and unregisters the named connection. The handle fetched here is a temporary, and
    // every QSqlQuery made on this connection must already be gone when removeDatabase runs.
    ~RawQueue() {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    // Runs one statement with at most one bound value and returns the first column of the first
    // row. A failed statement, or one that yields no rows such as an UPDATE, gives an invalid
    // QVariant, which reads as an empty string or 0; the UPDATE still takes effect.
    QVariant value(const QString &sql, const QVariant &bound = {}) const {
        QSqlQuery query(QSqlDatabase::database(name, false));
        query.prepare(sql);
        if (bound.isValid())
            query.addBindValue(bound);
        // next() moves onto the first row; without it query.value(0) would read from before the
        // result.
        if (!query.exec() || !query.next())
            return {};
        return query.value(0);
    }
    QString name;
};

// Finds one record by listing the whole queue. An unknown or removed id gives a default
// QueueRecord, and tests check its empty id to see that a record is gone.
QueueRecord recordOf(QueueStore &store, const QString &id) {
    for (const QueueRecord &r : store.list())
        if (r.id == id)
            return r;
    return {};
}

} // namespace

// ---------------------------------------------------------------------------------------------

class TestQueueStore : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The folder is created anew in init(), so each test function, and each data row, starts with
    // no queue file.
    QString path() const { return m_dir->filePath("orvin-tavel-offline.sqlite"); }

private slots:
    // Runs before each test function and each data row, so a store from one test never sees the
    // file of another.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    // main turns on QStandardPaths test mode before any class runs, so both sides of this
    // comparison use the test-mode application data folder.
    void defaultFileIsInTheApplicationDataFolder() {
        QCOMPARE(QueueStore::defaultPath(),
                 QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                     "/orvin-tavel-offline.sqlite");
    }

    // The payload carries a non-ASCII character and a fractional quantity, so the comparison
    // checks that text and numbers survive the round trip to disk unchanged.
    void enqueueStoresARecordExactlyAsGiven() {
        QueueStore store(path());
        const QJsonObject payload{
            {"idempotency_key", newIdempotencyKey()},
            {"items", QJsonArray{QJsonObject{{"product_id", "7"}, {"quantity", 2.5}}}},
            {"customer_name", "Meena ₹ Stores"}};
        const QString id = store.enqueue("sale", payload);
        // The id must parse as a UUID, and a random (version 4) one.
        QVERIFY(!QUuid::fromString(id).isNull());
        QCOMPARE(QUuid::fromString(id).version(), QUuid::Random);

        const QList<QueueRecord> records = store.list();
        QCOMPARE(records.size(), 1);
        const QueueRecord &r = records.first();
        QCOMPARE(r.id, id);
        QCOMPARE(r.action, "sale");
        QCOMPARE(r.payload, payload);
        QCOMPARE(r.retries, 0);
        QCOMPARE(r.status, queueStatus::pending);
        QVERIFY(!r.lastError);
        // created_at is ISO text with milliseconds, in UTC with a trailing Z, and close to now:
        // within one minute either way.
        const QDateTime created = QDateTime::fromString(r.createdAt, Qt::ISODateWithMs);
        QVERIFY(created.isValid());
        QCOMPARE(created.timeSpec(), Qt::UTC);
        QVERIFY(r.createdAt.endsWith('Z'));
        QVERIFY(qAbs(created.msecsTo(QDateTime::currentDateTimeUtc())) < 60'000);

        // On disk: the body as it would be posted, in a WAL-journalled table of that name.
        RawQueue raw(path());
        // Read past the store: the payload column holds the compact JSON text, the same bytes that
        // would be posted.
        QCOMPARE(raw.value(R"(SELECT payload FROM "sync-queue" WHERE id = ?)", id).toString(),
                 compactJson(payload));
        QCOMPARE(raw.value("PRAGMA journal_mode").toString(), "wal");
        // The LIKE patterns match only index definitions whose column list is exactly "(status)"
        // or "(created_at)", so a count of 2 means one index on each of those columns.
        QCOMPARE(raw.value("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND "
                           "tbl_name = 'sync-queue' AND (sql LIKE '%(status)' OR sql LIKE "
                           "'%(created_at)')")
                     .toInt(),
                 2);
    }

    // A fixed clock makes two enqueues share one created_at. Listing must still give their enqueue
    // order, and a record dated one millisecond earlier must come first even though it was
    // enqueued last.
    void sameMillisecondEnqueuesKeepDistinctIdsAndOrder() {
        QueueStore store(path());
        const QDateTime instant = QDateTime::currentDateTimeUtc();
        // setClock replaces the store's time source; the lambda copies the instant, so every call
        // returns the same time.
        store.setClock([instant] { return instant; });
        const QString first = store.enqueue("sale", {{"n", 1}});
        const QString second = store.enqueue("sale", {{"n", 2}});
        // Moved one millisecond back: the third record is enqueued last but dated first.
        store.setClock([instant] { return instant.addMSecs(-1); });
        const QString earlier = store.enqueue("return", {{"n", 0}});
        QVERIFY(first != second);

        const QList<QueueRecord> records = store.list();
        QCOMPARE(records.size(), 3);
        QCOMPARE(records[0].id, earlier);
        QCOMPARE(records[1].id, first);
        QCOMPARE(records[2].id, second);
        // Equal timestamps prove the order between these two came from something other than the
        // time.
        QCOMPARE(records[1].createdAt, records[2].createdAt);
    }

    // countPending counts only records with the pending status; one syncing record and one failed
    // record are left out, and the failed one shows up in countFailed instead.
    void countPendingIgnoresSyncingAndFailed() {
        QueueStore store(path());
        QCOMPARE(store.countPending(), 0);
        store.enqueue("sale", {});
        const QString syncing = store.enqueue("sale", {});
        const QString failed = store.enqueue("purchase", {});
        store.enqueue("adjustment", {});
        QVERIFY(store.setStatus(syncing, queueStatus::syncing));
        QVERIFY(store.setStatus(failed, queueStatus::failed, "Gave up"));
        QCOMPARE(store.countPending(), 2);
        QCOMPARE(store.countFailed(), 1);
    }

    // Each row gives the status to set, the message passed with it, and the retries and last error
    // expected afterwards: a non-empty message counts one more attempt and replaces the last
    // error, while an empty message changes neither.
    void setStatus_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("retries");
        QTest::addColumn<QString>("lastError");
        QTest::newRow("message on retries 2")
            << queueStatus::failed << "Insufficient stock" << 3 << "Insufficient stock";
        QTest::newRow("no message") << queueStatus::syncing << "" << 2 << "Earlier failure";
    }

    // Two earlier updates with messages bring the record to retries 2 with "Earlier failure"
    // before the row's own update is applied.
    void setStatus() {
        QFETCH(QString, status);
        QFETCH(QString, message);
        QFETCH(int, retries);
        QFETCH(QString, lastError);
        QueueStore store(path());
        const QString id = store.enqueue("adjustment", {});
        // Each setStatus with a message counts one failed attempt; the record stays pending.
        store.setStatus(id, queueStatus::pending, "First failure");
        store.setStatus(id, queueStatus::pending, "Earlier failure");
        QCOMPARE(recordOf(store, id).retries, 2);

        QVERIFY(store.setStatus(id, status, message));
        const QueueRecord r = recordOf(store, id);
        QCOMPARE(r.status, status);
        QCOMPARE(r.retries, retries);
        // lastError is optional; value_or turns "no error" into an empty string so it compares
        // with the row's text.
        QCOMPARE(r.lastError.value_or(QString()), lastError);
    }

    // Removing an id twice must not throw, and a status update for a removed id must return false
    // without putting the row back.
    void missingIdsAreSilent() {
        QueueStore store(path());
        const QString id = store.enqueue("sale", {});
        store.remove(id);
        store.remove(id);
        QVERIFY(!store.setStatus(id, queueStatus::pending, "late failure"));
        // A record removed while it was being sent is not written back.
        QVERIFY(store.list().isEmpty());
    }

    // The first store is destroyed when the inner block ends, closing the file; a new store on the
    // same file must list the same records, in the same order, with every field equal.
    void recordsAndStatesSurviveReopening() {
        QList<QueueRecord> before;
        {
            QueueStore store(path());
            store.enqueue("sale", {{"idempotency_key", "k1"}});
            const QString syncing = store.enqueue("return", {{"idempotency_key", "k2"}});
            const QString failed = store.enqueue("purchase", {{"idempotency_key", "k3"}});
            store.setStatus(syncing, queueStatus::syncing);
            // Three failing updates: the first two leave the record pending, the third marks it
            // failed, giving retries 3 and last error "failure 3", both checked after reopening.
            for (int i = 0; i < 3; ++i)
                store.setStatus(failed, i < 2 ? queueStatus::pending : queueStatus::failed,
                                QString("failure %1").arg(i + 1));
            before = store.list();
        }
        QueueStore reopened(path());
        const QList<QueueRecord> after = reopened.list();
        QCOMPARE(after.size(), before.size());
        for (qsizetype i = 0; i < after.size(); ++i) {
            QCOMPARE(after[i].id, before[i].id);
            QCOMPARE(after[i].action, before[i].action);
            QCOMPARE(after[i].payload, before[i].payload);
            QCOMPARE(after[i].createdAt, before[i].createdAt);
            QCOMPARE(after[i].retries, before[i].retries);
            QCOMPARE(after[i].status, before[i].status);
            QCOMPARE(after[i].lastError, before[i].lastError);
        }
        QCOMPARE(after[2].retries, 3);
        QCOMPARE(after[2].lastError, std::optional<QString>("failure 3"));
    }

    // Building the store must not throw when the file cannot be opened; each later use throws
    // QueueError while the obstacle stays, and the store keeps trying to open on later calls.
    void failedOpeningIsTriedAgain() {
        // A file where the folder should be: the database cannot be created.
        const QString folder = m_dir->filePath("profile");
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QueueStore store(folder + "/orvin-tavel-offline.sqlite");
        QVERIFY_THROWS_EXCEPTION(QueueError, store.enqueue("sale", {}));
        QVERIFY(!store.isOpen());
        QVERIFY_THROWS_EXCEPTION(QueueError, store.countPending());

        // With the blocking file gone the folder can be made, so the next call opens and creates
        // the database and returns a real count of 0.
        QVERIFY(QFile::remove(folder));
        QCOMPARE(store.countPending(), 0);
        QVERIFY(store.isOpen());
        store.enqueue("sale", {});
        QCOMPARE(store.countPending(), 1);
    }

    // resetInterrupted puts syncing records back to pending with retries 0 and returns how many it
    // changed; failed records are left alone until retryFailed is called, either for one id or for
    // all that remain.
    void interruptedAndFailedRecordsComeBack() {
        QueueStore store(path());
        const QString interrupted = store.enqueue("sale", {});
        const QString failedA = store.enqueue("sale", {});
        const QString failedB = store.enqueue("return", {});
        store.setStatus(interrupted, queueStatus::syncing);
        for (const QString &id : {failedA, failedB})
            for (int i = 0; i < 3; ++i)
                store.setStatus(id, i < 2 ? queueStatus::pending : queueStatus::failed,
                                "Down for maintenance");

        // Only the syncing record counts as interrupted; the two failed ones are not touched.
        QCOMPARE(store.resetInterrupted(), 1);
        QCOMPARE(recordOf(store, interrupted).status, queueStatus::pending);
        QCOMPARE(recordOf(store, interrupted).retries, 0);

        const QList<QueueRecord> failed = store.listFailed();
        QCOMPARE(failed.size(), 2);
        QCOMPARE(failed[0].id, failedA);
        QCOMPARE(failed[0].lastError, std::optional<QString>("Down for maintenance"));

        // retryFailed(id) is true only for a record that is failed now, so the second call on the
        // same id returns false.
        QVERIFY(store.retryFailed(failedB));
        QVERIFY(!store.retryFailed(failedB)); // no longer failed
        QCOMPARE(recordOf(store, failedB).retries, 0);
        QCOMPARE(recordOf(store, failedB).status, queueStatus::pending);
        // Only failedA is still failed, so the call without an id moves exactly one record; the
        // three records are then all pending.
        QCOMPARE(store.retryFailed(), 1);
        QCOMPARE(store.countPending(), 3);
        QCOMPARE(store.countFailed(), 0);
    }

    // The mask values range from none at all to one that also masks the owner's write bit, so the
    // expected modes can only come out if the store sets them itself.
    void filesAreOwnerOnlyUnderAnyUmask_data() {
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 000") << 0;
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 277") << 0277; // even the owner's own bits masked
    }

    // The umask is process-wide; the scope guard puts it back even when a QCOMPARE returns early,
    // so later tests create files with the usual mask.
    void filesAreOwnerOnlyUnderAnyUmask() {
        QFETCH(int, mask);
        const QString folder = m_dir->filePath("profile");
        const QString file = folder + "/orvin-tavel-offline.sqlite";
        const mode_t before = ::umask(mode_t(mask));
        const auto restore = qScopeGuard([before] { ::umask(before); });
        QueueStore store(file);
        store.enqueue("sale", {{"idempotency_key", newIdempotencyKey()}});
        // Keeps only the permission bits; a file that does not exist gives -1, which fails the
        // comparison instead of passing by accident.
        const auto modeOf = [](const QString &path) {
            struct stat info {};
            return ::stat(QFile::encodeName(path).constData(), &info) == 0
                       ? int(info.st_mode & 0777)
                       : -1;
        };
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(file), 0600);
        // Open in WAL mode: both side files exist while the store is open.
        QCOMPARE(modeOf(file + "-wal"), 0600);
        QCOMPARE(modeOf(file + "-shm"), 0600);
    }

    // Builds the table as an older layout without owner columns and marks the file with
    // user_version 1. The store must open it, keep both rows with their last error and no owner,
    // and let claimUnowned hand them to one owner.
    void olderFilesKeepTheirRecordsUntilSomeoneClaimsThem() {
        {
            // A file as the program wrote it before records had owners.
            RawQueue raw(path());
            QSqlQuery query(QSqlDatabase::database(raw.name, false));
            QVERIFY(query.exec(R"(CREATE TABLE "sync-queue" (id TEXT PRIMARY KEY NOT NULL,)"
                               R"( action TEXT NOT NULL, payload TEXT NOT NULL,)"
                               R"( created_at TEXT NOT NULL, retries INTEGER NOT NULL DEFAULT 0,)"
                               R"( status TEXT NOT NULL, last_error TEXT))"));
            QVERIFY(query.exec(R"(INSERT INTO "sync-queue" VALUES ('a', 'sale', '{"n":1}',)"
                               R"( '2025-01-01T10:00:00.000Z', 0, 'pending', NULL))"));
            QVERIFY(query.exec(R"(INSERT INTO "sync-queue" VALUES ('b', 'return', '{"n":2}',)"
                               R"( '2025-01-01T10:00:01.000Z', 1, 'failed', 'refused'))"));
            QVERIFY(query.exec("PRAGMA user_version = 1"));
        }
        QueueStore store(path());
        QList<QueueRecord> records = store.list();
        QCOMPARE(records.size(), 2);
        QVERIFY(!records[0].owner && !records[1].owner);
        QCOMPARE(records[1].lastError, "refused");

        const QueueOwner cashier{"7", "70", "Meena Stores"};
        const QString id = store.enqueue("sale", {{"n", 3}}, cashier);
        QCOMPARE(recordOf(store, id).owner, cashier);
        const QueueOwner next{"8", "80", "Kaveri Traders"};
        // Both old rows are claimed; the record enqueued with an owner keeps it and is not
        // counted, and a second claim finds nothing left to take.
        QCOMPARE(store.claimUnowned(next), 2);
        QCOMPARE(store.claimUnowned(cashier), 0);
        records = store.list();
        QCOMPARE(records[0].owner, next);
        QCOMPARE(records[1].owner, next);
        QCOMPARE(records[2].owner, cashier);
    }

    // Each row writes values the store cannot trust: negative retries, a status outside the known
    // ones, an empty status, or a known status in the wrong case.
    void brokenRowsCountAsFailed_data() {
        QTest::addColumn<int>("retries");
        QTest::addColumn<QString>("status");
        QTest::newRow("negative retries") << -1 << "pending";
        QTest::newRow("unknown status") << 0 << "sent";
        QTest::newRow("empty status") << 0 << "";
        QTest::newRow("status in capitals") << 1 << "PENDING";
    }

    // The store's connection stays open while RawQueue changes the row through a second
    // connection; the store's later reads see that change.
    void brokenRowsCountAsFailed() {
        QFETCH(int, retries);
        QFETCH(QString, status);
        QueueStore store(path());
        const QString id = store.enqueue("sale", {{"idempotency_key", newIdempotencyKey()}});
        {
            RawQueue raw(path());
            QSqlQuery query(QSqlDatabase::database(raw.name, false));
            query.prepare(R"(UPDATE "sync-queue" SET retries = ?, status = ? WHERE id = ?)");
            query.addBindValue(retries);
            query.addBindValue(status);
            query.addBindValue(id);
            QVERIFY(query.exec());
        }
        // Every view of the queue, from isSendable through the counts and lists to the tally, must
        // treat the broken row as failed and not as pending.
        QVERIFY(!recordOf(store, id).isSendable());
        QCOMPARE(store.countPending(), 0);
        QCOMPARE(store.countFailed(), 1);
        QCOMPARE(store.listFailed().size(), 1);
        QCOMPARE(store.tally().first().status, queueStatus::failed);
        // The way back is the one of records that gave up.
        QVERIFY(store.retryFailed(id));
        // Retrying resets retries to 0 whatever the stored value was, even -1, and makes the
        // record pending.
        QCOMPARE(recordOf(store, id).retries, 0);
        QCOMPARE(store.countPending(), 1);
        QCOMPARE(store.countFailed(), 0);
    }

    // The text follows the counts by action: no records give an empty text, one kind of action
    // uses its own noun in singular or plural, and mixed kinds are called operations.
    void waitingTexts_data() {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QStringList{} << QString();
        QTest::newRow("one sale") << QStringList{"sale"}
                                  << "1 sale made offline is waiting: sign in to send it";
        QTest::newRow("two sales") << QStringList{"sale", "sale"}
                                   << "2 sales made offline are waiting: sign in to send them";
        QTest::newRow("adjustments")
            << QStringList{"adjustment", "adjustment", "adjustment"}
            << "3 stock adjustments made offline are waiting: sign in to send them";
        QTest::newRow("mixed") << QStringList{"sale", "return", "sale"}
                               << "3 operations made offline are waiting: sign in to send them";
    }

    void waitingTexts() {
        QFETCH(QStringList, actions);
        QFETCH(QString, text);
        // Builds the action-to-count map that waitingForSignInText takes; for example
        // {"sale","return","sale"} gives sale 2 and return 1.
        QHash<QString, int> byAction;
        for (const QString &action : actions)
            ++byAction[action];
        QCOMPARE(waitingForSignInText(byAction), text);
    }

    // A child process enqueues in a loop and prints each id only after enqueue() has returned. The
    // parent kills it mid-stream, then checks that the file passes SQLite's integrity check and
    // holds every printed id.
    void acknowledgedEnqueuesSurviveAKilledProcess() {
#ifdef Q_OS_WIN
        QSKIP("the writer is killed with SIGKILL");
#endif
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({"--enqueue-child", path()});
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start();
        QVERIFY(child.waitForStarted());

        // Each line is the id of an enqueue that had returned; kill the writer mid-stream.
        QByteArray output;
        QElapsedTimer clock;
        clock.start();
        // Reads until at least 150 complete lines or a minute has passed; waitForReadyRead is
        // bounded by one second so the clock check keeps running.
        while (output.count('\n') < 150 && clock.elapsed() < 60'000) {
            child.waitForReadyRead(1000);
            output += child.readAllStandardOutput();
        }
        // On Unix kill() sends SIGKILL, which the child cannot catch, so the exit status must be
        // CrashExit.
        child.kill();
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        output += child.readAllStandardOutput();
        // Text after the last newline may be an id cut off by the kill, so it is dropped and only
        // whole lines are compared.
        const QList<QByteArray> lines = output.left(output.lastIndexOf('\n')).split('\n');
        QVERIFY2(lines.size() >= 150, child.readAllStandardError().constData());

        {
            RawQueue raw(path());
            // Checked through a raw connection before any store opens the file, so what is checked
            // is the file as the killed process left it.
            QCOMPARE(raw.value("PRAGMA integrity_check").toString(), "ok");
        }
        QueueStore store(path());
        QSet<QString> stored;
        for (const QueueRecord &r : store.list())
            stored.insert(r.id);
        for (const QByteArray &line : lines)
            QVERIFY2(stored.contains(QString::fromLatin1(line)), line.constData());
        // After the crash the file must still take new records.
        store.enqueue("sale", {});
    }
};

/// The writer of the durability test: enqueues until it is killed, telling each id on stdout
/// once enqueue() has returned.
int enqueueUntilKilled(const QString &path) {
    // Never returns: the loop ends only when the parent kills the process. fflush after each line
    // makes sure the parent sees an id as soon as its enqueue has returned.
    QueueStore store(path);
    for (int i = 0;; ++i) {
        const QString id = store.enqueue(
            "sale", {{"idempotency_key", newIdempotencyKey()}, {"n", i}, {"notes", "durable"}});
        std::fprintf(stdout, "%s\n", qPrintable(id));
        std::fflush(stdout);
    }
}

// ---------------------------------------------------------------------------------------------

/// The client side of one test: an API client, a queue in a folder of its own, a hand-set
/// system flag, the connection state, queue-or-send and the engine with short periods.
struct Client {
    // Members are built in their declaration order, each from members declared before it: the
    // token store from the secrets, the API client from the network and tokens, connectivity from
    // the flag, API and status, and the engine last. Reordering the declarations would build some
    // of them from members that do not yet exist.
    Client(const QString &baseUrl, const QString &queuePath, SyncTiming timing)
        : network(tavel::host::UrlScope::Backend)
        , tokens(secrets)
        , api(network, tokens, baseUrl)
        , queue(queuePath)
        , connectivity(flag, api, &status, ProbeTiming{20ms, 200ms})
        , sender(api, queue, connectivity)
        , engine(queue, sender, connectivity, status, timing) {
        // Bounds each health check at two seconds.
        api.setHealthLimit(2s);
        // The sender asks for the current user on each send through this callback; it reads
        // signedInAs at call time, so changes made after construction count.
        sender.setSessionUser([this] { return signedInAs; });
    }

    tavel::core::MemorySecretStore secrets;
    tavel::host::ScopedNetworkAccessManager network;
    tavel::core::TokenStore tokens;
    tavel::core::ApiClient api;
    QueueStore queue;
    ManualNetworkFlag flag;
    BasicSyncStatus status;
    Connectivity connectivity;
    QueueOrSend sender;
    SyncEngine engine;
    /// The user the token belongs to.
    std::optional<QueueOwner> signedInAs;
};

// One back end and one token serve the whole class; each test gets a new product with stock 100, a
// new folder and a new client with an empty queue, and cleanup clears the faults.
class TestSync : public QObject {
    Q_OBJECT

    std::unique_ptr<devserver::Server> m_server;
    std::int64_t m_tenant = 0;
    std::int64_t m_user = 0;
    std::string m_token;
    QString m_baseUrl;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Client> m_client;
    std::int64_t m_product = 0;

    // Pauses of 100 ms before a record's second attempt and 300 ms before its third, and two
    // seconds for each attempt.
    static SyncTiming shortTiming() {
        SyncTiming t;
        t.period = 10min; // runs are started by the tests themselves unless a test says so
        t.secondAttemptPause = 100ms;
        t.thirdAttemptPause = 300ms;
        t.attemptLimit = 2s;
        return t;
    }

    Client &client() { return *m_client; }

    // The old client is destroyed first, so its queue connection is closed before the new one
    // opens the same file; assigning a new client directly would build the new one before the old
    // one is gone.
    void makeClient(SyncTiming timing = shortTiming()) {
        m_client.reset();
        m_client = std::make_unique<Client>(m_baseUrl, m_dir->filePath("queue.sqlite"), timing);
        m_client->signedInAs =
            QueueOwner{QString::number(m_tenant), QString::number(m_user), "Sync Test Shop"};
        // The owner and token set here match the user the back end issued the token for.
        QCoro::waitFor(m_client->tokens.setToken(QString::fromStdString(m_token)));
    }

    // A positive count is used up one request at a time, and the fault leaves the list when spent;
    // the default of -1 keeps it until faults are cleared.
    void setFault(std::string path, devserver::FaultMode mode, int status = 500,
                  std::string body = {}, int count = -1, int delayMs = 0) {
        devserver::Fault fault;
        fault.path = std::move(path);
        fault.mode = mode;
        fault.status = status;
        fault.body = std::move(body);
        fault.remaining = count;
        fault.delayMs = delayMs;
        m_server->faults().set(fault);
    }

    // Dereferenced without a check: the product was created for this tenant in init().
    double stock() { return *devserver::stock::stockOf(m_server->db(), m_tenant, m_product); }

    // Counts across all tenants; each key is fresh, so any row found is this test's.
    std::int64_t adjustmentsWithKey(const QString &key) {
        return m_server->db()
            .queryOne("SELECT COUNT(*) AS n FROM stock_adjustments WHERE idempotency_key = ?",
                      {key.toStdString()})
            ->integer("n");
    }

    // One engine run awaited to its end; an unexpected exception fails the test and gives a
    // default SyncResult.
    SyncResult runOnce() { return finish(client().engine.run()); }

    /// Waits for the engine to end a run it started itself.
    SyncResult waitForRun(QSignalSpy &spy, int timeoutMs = 10'000) {
        // A run may have finished during an earlier synchronous call, so a signal already in the
        // spy is used before waiting. {-1, -1} marks no run within the time, which no real run
        // reports, so the comparison fails visibly.
        if (spy.isEmpty() && !spy.wait(timeoutMs))
            return {-1, -1};
        // takeFirst consumes the signal, so the next call waits for the next run.
        return spy.takeFirst().first().value<SyncResult>();
    }

private slots:
    // SyncResult is registered so QSignalSpy can store it from runFinished; the back end is
    // started with its fault table on and fast password hashing.
    void initTestCase() {
        qRegisterMetaType<SyncResult>();
        devserver::Options options;
        options.faults = true;
        options.fastPasswordHashing = true;
        m_server = std::make_unique<devserver::Server>(options);
        const int port = m_server->start();
        m_baseUrl = QString("http://localhost:%1").arg(port);
        m_tenant = m_server->createTenant("Sync Test Shop");
        m_user = m_server->createUser(m_tenant, "cashier@sync.test", "Cashier@1", "staff");
        m_token = m_server->issueToken(m_user);
    }

    // Opening stock 100 is the base of every stock check in this class, for example 100 + 12 = 112
    // after the queued adjustment is sent.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        devserver::stock::NewProduct product;
        product.sku = "SKU-" + QUuid::createUuid().toString(QUuid::Id128).toStdString();
        product.name = "Toor Dal 1 kg";
        product.openingStock = 100;
        m_product = devserver::stock::createProduct(m_server->db(), m_tenant, product);
        makeClient();
    }

    // Faults are cleared first so health checks and delayed answers can end; the test then waits
    // for probing to stop, and 20 ms more, before the client that started them is destroyed.
    void cleanup() {
        m_server->faults().clear();
        // Let health checks and late answers end before their client goes.
        QTRY_VERIFY_WITH_TIMEOUT(!client().connectivity.isProbing(), 5000);
        QTest::qWait(20);
        m_client.reset();
    }

    void cleanupTestCase() { m_server->stop(); }

    // Two keys must differ, be random UUIDs, and be 36 characters: the UUID text without braces.
    void idempotencyKeysAreFreshVersion4Uuids() {
        const QString a = newIdempotencyKey();
        const QString b = newIdempotencyKey();
        QVERIFY(a != b);
        QCOMPARE(QUuid::fromString(a).version(), QUuid::Random);
        QCOMPARE(a.size(), 36);
    }

    // A fixed 201 answer stands in for the sales route. submitSale hands back the data member,
    // with the invoice number at its top level, while submitAdjustment hands back the answer with
    // success and data; neither leaves a record in the queue.
    void onlineSubmitsReturnTheirResult() {
        setFault("/api/v1/sales", devserver::FaultMode::Status, 201,
                 R"({"success":true,"data":{"id":"41","invoice_number":"INV-2025-0041"}})");
        const QJsonValue sale =
            finish(client().sender.submitSale({{"idempotency_key", newIdempotencyKey()}}));
        QCOMPARE(sale.toObject().value("invoice_number").toString(), "INV-2025-0041");

        const QJsonValue adjustment =
            finish(client().sender.submitAdjustment(adjustmentPayload(m_product, -4)));
        QVERIFY(adjustment.toObject().value("success").toBool()); // the whole answer
        // 100 - 4 = 96.
        QCOMPARE(adjustment.toObject().value("data").toObject().value("stock_after").toDouble(),
                 96.0);
        QCOMPARE(client().queue.list().size(), 0);
    }

    // The back end answered with a 400, so the refusal reaches the caller as ApiError,
    // connectivity stays online and nothing is queued.
    void refusalsPassThroughAndQueueNothing() {
        const auto error =
            failureOf<ApiError>(client().sender.submitAdjustment(adjustmentPayload(999'999, 1)));
        QVERIFY(error);
        QCOMPARE(error->status(), 400);
        QCOMPARE(error->message(), "Product not found: 999999");
        QVERIFY(client().connectivity.isOnline());
        QCOMPARE(client().queue.list().size(), 0);
    }

    // A 600 ms delay holds the request. While it is held the record is on disk as syncing, is not
    // counted as pending, and neither engine start nor a run takes it; the sender then gets 100 +
    // 4 = 104 and removes the record.
    void anOnlineSendInFlightIsLeftToItsSender() {
        setFault("/api/v1/adjustments", devserver::FaultMode::Delay, 0, {}, 1, 600);
        const QJsonObject payload = adjustmentPayload(m_product, 4);
        std::optional<QJsonValue> answer;
        // The send is started and left running; the event loop that QTRY_VERIFY spins carries it
        // to the back end.
        auto send = keep(client().sender.submitAdjustment(payload), &answer);
        QTRY_VERIFY(m_server->faults().list().empty()); // the back end holds it

        // On disk before any answer, and not counted as waiting for a sync.
        const QList<QueueRecord> held = client().queue.list();
        QCOMPARE(held.size(), 1);
        QCOMPARE(held.first().status, queueStatus::syncing);
        QCOMPARE(held.first().payload, payload);
        QCOMPARE(client().queue.countPending(), 0);
        // Neither the engine's start (which puts interrupted records back) nor a run takes it.
        client().engine.start();
        QCOMPARE(recordOf(client().queue, held.first().id).status, queueStatus::syncing);
        QCOMPARE(client().status.pendingSyncCount(), 0);
        QCOMPARE(runOnce(), (SyncResult{0, 0}));

        // Waits for the held answer; the kept task stores it in answer.
        const Failure failure = QCoro::waitFor(std::move(send));
        if (failure.error)
            QFAIL(qPrintable(describe(failure.error)));
        QCOMPARE(answer->toObject().value("data").toObject().value("stock_after").toDouble(),
                 104.0);
        QVERIFY(client().queue.list().isEmpty());
        QCOMPARE(adjustmentsWithKey(payload.value("idempotency_key").toString()), 1);
    }

    // With the flag down, both sends throw OfflineQueued carrying the record id; the records wait
    // until the flag comes up, which starts a run sending both, for a stock of 100 + 12 = 112.
    void offlineOperationsWaitForTheOnlineEvent() {
        client().engine.start();
        QSignalSpy runs(&client().engine, &SyncEngine::runFinished);
        client().flag.setUp(false);
        QVERIFY(!client().status.online());

        const QJsonObject sale{{"idempotency_key", newIdempotencyKey()}, {"total", 100}};
        const QJsonObject adjustment = adjustmentPayload(m_product, 12);
        const auto queuedSale = failureOf<OfflineQueued>(client().sender.submitSale(sale));
        QVERIFY(queuedSale);
        QCOMPARE(queuedSale->message(), "OFFLINE_QUEUED");
        QCOMPARE(QString::fromUtf8(queuedSale->what()), "OFFLINE_QUEUED");
        QVERIFY(failureOf<OfflineQueued>(client().sender.submitAdjustment(adjustment)));

        const QList<QueueRecord> queued = client().queue.list();
        QCOMPARE(queued.size(), 2);
        QCOMPARE(queued[0].id, queuedSale->recordId());
        QCOMPARE(queued[0].action, "sale");
        QCOMPARE(queued[0].payload, sale);
        QCOMPARE(queued[1].action, "adjustment");
        QCOMPARE(queued[1].status, queueStatus::pending);
        QCOMPARE(client().status.pendingSyncCount(), 2); // counted at once, while offline
        QCOMPARE(stock(), 100.0);

        // The queued sale has no items, so a fixed 201 answer stands in for the sales route.
        setFault("/api/v1/sales", devserver::FaultMode::Status, 201,
                 R"({"success":true,"data":{"id":"42"}})");
        client().flag.setUp(true); // the "online" event
        QCOMPARE(waitForRun(runs), (SyncResult{2, 0}));
        QVERIFY(client().queue.list().isEmpty());
        QCOMPARE(client().status.pendingSyncCount(), 0);
        QVERIFY(QDateTime::fromString(client().status.lastSyncTime(), Qt::ISODateWithMs).isValid());
        QCOMPARE(adjustmentsWithKey(adjustment.value("idempotency_key").toString()), 1);
        QCOMPARE(stock(), 112.0);
    }

    // With a 100 ms period and the flag down, no tick runs within 350 ms. Disconnecting cameOnline
    // from the engine leaves only the timer to start the run that sends the record: 100 + 1 = 101.
    void ticksRunOnlyWhileOnline() {
        SyncTiming timing = shortTiming();
        timing.period = 100ms;
        makeClient(timing);
        client().queue.enqueue("adjustment", adjustmentPayload(m_product, 1));
        client().flag.setUp(false);
        QSignalSpy runs(&client().engine, &SyncEngine::runFinished);
        client().engine.start();
        client().engine.start(50ms); // started once; the second call does nothing
        // No run may finish while offline.
        QVERIFY(!runs.wait(350));
        QCOMPARE(client().queue.countPending(), 1);

        // Back online without an event reaching the engine: the next tick sends it.
        QObject::disconnect(&client().connectivity, &Connectivity::cameOnline, &client().engine,
                            nullptr);
        client().flag.setUp(true);
        QCOMPARE(waitForRun(runs, 2000), (SyncResult{1, 0}));
        QCOMPARE(stock(), 101.0);
    }

    // Each row is a failure that repeats on every attempt: a 503 with a message, a 2xx that is not
    // JSON, a 400 for an unknown product, and an action no route knows. The message is the last
    // error expected.
    void recordGivesUpAfterThreeAttempts_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<qint64>("product");
        QTest::addColumn<QString>("serverFault");
        QTest::addColumn<QString>("message");
        QTest::newRow("server error")
            << "adjustment" << qint64(0) << "503" << "Stock service down";
        // A success answer that cannot be read is never taken for a success, nor sent forever.
        QTest::newRow("unreadable answer")
            << "adjustment" << qint64(0) << "not JSON"
            << "The server sent an answer that could not be read (illegal value).";
        QTest::newRow("refused") << "adjustment" << qint64(999'999) << ""
                                 << "Product not found: 999999";
        QTest::newRow("unknown action")
            << "layaway" << qint64(0) << "" << "Unknown action: layaway";
    }

    // Each run fails the record once, adding a retry. The pause before an attempt follows the
    // retries so far (none, then 100 ms, then 300 ms), and the third failure marks it failed;
    // nothing was synced, so no sync time is recorded.
    void recordGivesUpAfterThreeAttempts() {
        QFETCH(QString, action);
        QFETCH(qint64, product);
        QFETCH(QString, serverFault);
        QFETCH(QString, message);
        if (serverFault == "503")
            setFault("/api/v1/adjustments", devserver::FaultMode::Status, 503,
                     R"({"message":"Stock service down"})");
        else if (serverFault == "not JSON")
            setFault("/api/v1/adjustments", devserver::FaultMode::Malformed);
        const QString id =
            client().queue.enqueue(action, adjustmentPayload(product ? product : m_product, 5));
        const SyncTiming timing = shortTiming();

        for (int attempt = 1; attempt <= 3; ++attempt) {
            QElapsedTimer clock;
            clock.start();
            QCOMPARE(runOnce(), (SyncResult{0, 1}));
            const auto pause = attempt == 1   ? 0ms
                               : attempt == 2 ? timing.secondAttemptPause
                                              : timing.thirdAttemptPause;
            // Coarse timers may fire up to 5 % early.
            QVERIFY(clock.elapsed() >= pause.count() * 9 / 10);
            const QueueRecord r = recordOf(client().queue, id);
            QCOMPARE(r.retries, attempt);
            QCOMPARE(r.lastError, std::optional<QString>(message));
            QCOMPARE(r.status, attempt < 3 ? queueStatus::pending : queueStatus::failed);
        }
        QCOMPARE(client().status.pendingSyncCount(), 0);
        QCOMPARE(client().status.failedSyncCount(), 1);
        QVERIFY(client().status.lastSyncTime().isEmpty());

        // Never sent again on its own, but shown with its message.
        m_server->faults().clear();
        // With the back end healthy again a run still sends nothing: a failed record is never
        // picked up by a run on its own.
        QCOMPARE(runOnce(), (SyncResult{0, 0}));
        QCOMPARE(recordOf(client().queue, id).retries, 3);
        const QList<QueueRecord> failed = client().engine.failedRecords();
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().lastError, std::optional<QString>(message));
        // No attempt changed the stock.
        QCOMPARE(stock(), 100.0);
    }

    // The 500 fault covers exactly three requests and is spent by the three runs, so the retried
    // record meets a healthy back end; engine.retryFailed starts a run of its own, which the spy
    // catches: 100 + 7 = 107.
    void failedRecordsCanBeRetried() {
        setFault("/api/v1/adjustments", devserver::FaultMode::Status, 500, {}, 3);
        const QJsonObject payload = adjustmentPayload(m_product, 7);
        client().queue.enqueue("adjustment", payload);
        for (int i = 0; i < 3; ++i)
            runOnce();
        QCOMPARE(client().status.failedSyncCount(), 1);

        QSignalSpy runs(&client().engine, &SyncEngine::runFinished);
        // Retrying returns the number of records moved and updates both counts at once, before any
        // run.
        QCOMPARE(client().engine.retryFailed(), 1);
        QCOMPARE(client().status.failedSyncCount(), 0);
        QCOMPARE(client().status.pendingSyncCount(), 1);
        QCOMPARE(waitForRun(runs), (SyncResult{1, 0})); // retries 0 again: no pause
        QCOMPARE(adjustmentsWithKey(payload.value("idempotency_key").toString()), 1);
        QCOMPARE(stock(), 107.0);
    }

    // A record left syncing by an earlier run, as when the program was killed, is made pending
    // again by start() in a new client on the same file; both records then send: 100 + 2 + 3 =
    // 105.
    void startPutsInterruptedRecordsBack() {
        const QString id = client().queue.enqueue("adjustment", adjustmentPayload(m_product, 2));
        client().queue.setStatus(id, queueStatus::syncing);
        client().queue.enqueue("adjustment", adjustmentPayload(m_product, 3));
        makeClient(); // a new start of the program
        client().engine.start();
        QCOMPARE(recordOf(client().queue, id).status, queueStatus::pending);
        QCOMPARE(client().status.pendingSyncCount(), 2);
        QCOMPARE(runOnce(), (SyncResult{2, 0}));
        QCOMPARE(stock(), 105.0);
    }

    // With a 300 ms limit and a request held 1200 ms, the run gives up in under a second with a
    // timeout message; the back end still applies the request, and the next run replays the same
    // key and gets the stored answer: applied once, 100 - 10 = 90.
    void attemptLimitFailsAndTheNextAttemptSendsTheSamePayload() {
        SyncTiming timing = shortTiming();
        timing.attemptLimit = 300ms;
        makeClient(timing);
        setFault("/api/v1/adjustments", devserver::FaultMode::Delay, 0, {}, 1, 1200);
        const QJsonObject payload = adjustmentPayload(m_product, -10);
        const QString id = client().queue.enqueue("adjustment", payload);

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(runOnce(), (SyncResult{0, 1}));
        QVERIFY(clock.elapsed() < 1000);
        QueueRecord r = recordOf(client().queue, id);
        QCOMPARE(r.lastError, std::optional<QString>("Sync operation timed out"));
        QCOMPARE(r.status, queueStatus::pending);
        QCOMPARE(r.retries, 1);

        // The late answer changes nothing on this side.
        QTRY_COMPARE_WITH_TIMEOUT(adjustmentsWithKey(payload.value("idempotency_key").toString()),
                                  1, 5000);
        // Gives the late answer time to reach the client, which must leave the record untouched.
        QTest::qWait(200);
        r = recordOf(client().queue, id);
        QCOMPARE(r.status, queueStatus::pending);
        QCOMPARE(r.payload, payload);

        QCOMPARE(runOnce(), (SyncResult{1, 0}));
        QVERIFY(client().queue.list().isEmpty());
        QCOMPARE(adjustmentsWithKey(payload.value("idempotency_key").toString()), 1);
        QCOMPARE(stock(), 90.0);
    }

    // Two earlier failures put the record's next attempt behind the 300 ms pause, keeping the
    // first run busy; a run asked for meanwhile returns {0, 0} at once, and runningChanged fires
    // only twice, when the first run starts and ends.
    void aRunDuringARunAnswersZero() {
        const QString id = client().queue.enqueue("adjustment", adjustmentPayload(m_product, 1));
        client().queue.setStatus(id, queueStatus::pending, "earlier");
        client().queue.setStatus(id, queueStatus::pending, "earlier"); // next: the long pause
        QSignalSpy running(&client().engine, &SyncEngine::runningChanged);
        auto first = client().engine.run();
        QVERIFY(client().engine.isRunning());
        QCOMPARE(runOnce(), (SyncResult{0, 0}));
        QCOMPARE(finish(std::move(first)), (SyncResult{1, 0}));
        QVERIFY(!client().engine.isRunning());
        QCOMPARE(running.size(), 2);
    }

    // Every request is delayed 300 ms and the flag drops 100 ms into the first. That send still
    // completes, but the run stops before the next record, leaving b and c untried, and a run
    // while offline starts nothing.
    void goingOfflineMidRunStopsItAndStillCounts() {
        setFault("/api/v1/adjustments", devserver::FaultMode::Delay, 0, {}, -1, 300);
        const QString a = client().queue.enqueue("adjustment", adjustmentPayload(m_product, 1));
        const QString b = client().queue.enqueue("adjustment", adjustmentPayload(m_product, 1));
        const QString c = client().queue.enqueue("adjustment", adjustmentPayload(m_product, 1));
        // The counts are refreshed by hand because these records went straight into the store, not
        // through the sender or the engine.
        client().engine.refreshCounts();
        QCOMPARE(client().status.pendingSyncCount(), 3);
        QTimer::singleShot(100ms, &client().flag, [this] { client().flag.setUp(false); });
        QCOMPARE(runOnce(), (SyncResult{1, 0}));
        QCOMPARE(client().status.pendingSyncCount(), 2);
        QCOMPARE(recordOf(client().queue, b).retries, 0);
        QCOMPARE(recordOf(client().queue, c).status, queueStatus::pending);
        QVERIFY(recordOf(client().queue, a).id.isEmpty());
        QCOMPARE(runOnce(), (SyncResult{0, 0})); // offline: nothing starts
    }

    void discardDeletesEverything_data() {
        QTest::addColumn<int>("pending");
        QTest::addColumn<int>("failed");
        QTest::newRow("2 pending, 1 failed") << 2 << 1;
        QTest::newRow("only failed") << 0 << 2;
    }

    // discardQueue removes every record whatever its status and zeroes both counts.
    void discardDeletesEverything() {
        QFETCH(int, pending);
        QFETCH(int, failed);
        for (int i = 0; i < pending; ++i)
            client().queue.enqueue("sale", {});
        for (int i = 0; i < failed; ++i)
            client().queue.setStatus(client().queue.enqueue("sale", {}), queueStatus::failed, "x");
        client().engine.refreshCounts();
        QCOMPARE(client().status.pendingSyncCount(), pending);
        client().engine.discardQueue();
        QVERIFY(client().queue.list().isEmpty());
        QCOMPARE(client().status.pendingSyncCount(), 0);
        QCOMPARE(client().status.failedSyncCount(), 0);
    }

    // The first record is on its way when the queue is discarded 100 ms in: it is counted once and
    // not written back, and the second is never sent.
    void discardDuringARunSendsNothingMore() {
        setFault("/api/v1/adjustments", devserver::FaultMode::Delay, 0, {}, -1, 300);
        const QJsonObject first = adjustmentPayload(m_product, 1);
        const QJsonObject second = adjustmentPayload(m_product, 1);
        client().queue.enqueue("adjustment", first);
        client().queue.enqueue("adjustment", second);
        QTimer::singleShot(100ms, &client().flag, [this] { client().engine.discardQueue(); });
        const SyncResult result = runOnce();
        QCOMPARE(result.synced + result.failed, 1); // only the record already on its way
        QVERIFY(client().queue.list().isEmpty());   // and it was not written back
        QCOMPARE(adjustmentsWithKey(second.value("idempotency_key").toString()), 0);
        QCOMPARE(client().status.pendingSyncCount(), 0);
    }

    // The stored text is either cut-off JSON or valid JSON that is not an object.
    void unreadablePayloadFailsWithoutBeingSent_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not JSON") << R"({"idempotency_key":"k-1","quantity":)";
        QTest::newRow("not an object") << R"(["k-1", 5])";
    }

    // The payload is overwritten on disk behind the store. A record whose payload cannot be read
    // fails on its first run, not after three attempts, and nothing reaches the back end.
    void unreadablePayloadFailsWithoutBeingSent() {
        QFETCH(QString, stored);
        const QString id = client().queue.enqueue("adjustment", adjustmentPayload(m_product, 5));
        RawQueue raw(m_dir->filePath("queue.sqlite"));
        raw.value(QString(R"(UPDATE "sync-queue" SET payload = '%1' WHERE id = ?)").arg(stored),
                  id);

        QCOMPARE(runOnce(), (SyncResult{0, 1}));
        QueueRecord r = recordOf(client().queue, id);
        QCOMPARE(r.status, queueStatus::failed);
        QCOMPARE(r.lastError, std::optional<QString>("Stored payload is unreadable"));
        QCOMPARE(client().status.failedSyncCount(), 1);
        QCOMPARE(stock(), 100.0);

        // Put back by hand, it fails the same way; the stored text is never replaced.
        QSignalSpy runs(&client().engine, &SyncEngine::runFinished);
        // Retrying returns 1 and starts a run, which fails the record again the same way.
        QCOMPARE(client().engine.retryFailed(id), 1);
        QCOMPARE(waitForRun(runs), (SyncResult{0, 1}));
        QCOMPARE(recordOf(client().queue, id).status, queueStatus::failed);
        QCOMPARE(raw.value(R"(SELECT payload FROM "sync-queue" WHERE id = ?)", id).toString(),
                 stored);
        QCOMPARE(stock(), 100.0);
    }

    // The back end applies the adjustment and the answer is lost, so the sender queues it with the
    // same payload; when the health check succeeds the replay gets the stored answer, still one
    // row, stock 100 + 25 = 125.
    void lostAnswerIsQueuedAndAppliedExactlyOnce() {
        client().engine.start();
        QSignalSpy runs(&client().engine, &SyncEngine::runFinished);
        // Qt resends a request whose connection closed without an answer twice by itself, so
        // the answer is lost three times.
        setFault("/api/v1/adjustments", devserver::FaultMode::DropAfter, 0, {}, 3);
        const QJsonObject payload = adjustmentPayload(m_product, 25);
        const QString key = payload.value("idempotency_key").toString();

        QVERIFY(failureOf<OfflineQueued>(client().sender.submitAdjustment(payload)));
        QCOMPARE(adjustmentsWithKey(key), 1); // the back end did apply it
        QCOMPARE(client().queue.list().size(), 1);
        QCOMPARE(client().queue.list().first().payload, payload);

        // The health check succeeds, which is the "online" event: the replay gets the stored
        // answer and changes nothing.
        QCOMPARE(waitForRun(runs), (SyncResult{1, 0}));
        QVERIFY(client().connectivity.isOnline());
        QVERIFY(client().queue.list().isEmpty());
        QCOMPARE(adjustmentsWithKey(key), 1);
        QCOMPARE(stock(), 125.0);
    }

    // The adjustment is dropped unapplied and health checks fail three times, so connectivity goes
    // offline although the flag is up. The fourth check succeeds and starts a run that sends both
    // records: 100 - 30 = 70, with onlineChanged once off and once on.
    void unreachableBackEndQueuesUntilAHealthCheckSucceeds() {
        client().engine.start();
        QSignalSpy runs(&client().engine, &SyncEngine::runFinished);
        QSignalSpy online(&client().connectivity, &Connectivity::onlineChanged);
        setFault("/api/v1/adjustments", devserver::FaultMode::DropBefore, 0, {}, 3);
        setFault("/health", devserver::FaultMode::Status, 503, {}, 3);
        const QJsonObject payload = adjustmentPayload(m_product, -30);

        QVERIFY(failureOf<OfflineQueued>(client().sender.submitAdjustment(payload)));
        QVERIFY(!client().connectivity.isOnline());
        QVERIFY(!client().status.online());
        QVERIFY(client().flag.isUp()); // the system still says online
        QCOMPARE(client().queue.list().size(), 1);
        QCOMPARE(adjustmentsWithKey(payload.value("idempotency_key").toString()), 0);

        // Meanwhile another sale is queued without trying the network.
        QVERIFY(failureOf<OfflineQueued>(
            client().sender.submitSale({{"idempotency_key", newIdempotencyKey()}})));

        // Three failed checks, then one that succeeds and starts a run.
        setFault("/api/v1/sales", devserver::FaultMode::Status, 201, R"({"data":{}})");
        QCOMPARE(waitForRun(runs), (SyncResult{2, 0}));
        QCOMPARE(online.size(), 2);
        QVERIFY(client().status.online());
        QCOMPARE(adjustmentsWithKey(payload.value("idempotency_key").toString()), 1);
        QCOMPARE(stock(), 70.0);
    }

    // With health checks always failing, a replay that gets no answer counts one attempt, turns
    // connectivity offline and ends the run, so the second record is not tried and both stay
    // pending.
    void replayWithoutAnAnswerGoesOfflineAndStops() {
        setFault("/api/v1/adjustments", devserver::FaultMode::DropBefore, 0, {}, 3);
        setFault("/health", devserver::FaultMode::Status, 503);
        const QString a = client().queue.enqueue("adjustment", adjustmentPayload(m_product, 1));
        const QString b = client().queue.enqueue("adjustment", adjustmentPayload(m_product, 1));
        QCOMPARE(runOnce(), (SyncResult{0, 1}));
        QVERIFY(!client().connectivity.isOnline());
        QCOMPARE(recordOf(client().queue, a).retries, 1);
        QCOMPARE(recordOf(client().queue, b).retries, 0); // not attempted
        QCOMPARE(client().status.pendingSyncCount(), 2);
    }

    // Built on its own flag set down, connectivity starts offline, then its probes reach the back
    // end and turn it online within three seconds; the test waits for probing to end before these
    // local objects are destroyed.
    void hintOnlyFlagIsOverruledByTheBackEnd() {
        ManualNetworkFlag hint(false, true);
        BasicSyncStatus status;
        Connectivity connectivity(hint, client().api, &status, ProbeTiming{20ms, 100ms});
        QVERIFY(!connectivity.isOnline());
        QTRY_VERIFY_WITH_TIMEOUT(connectivity.isOnline(), 3000);
        QVERIFY(status.online());
        hint.setUp(true);
        QVERIFY(connectivity.isOnline());
        QTRY_VERIFY(!connectivity.isProbing());
    }
};

// ---------------------------------------------------------------------------------------------

class TestAdjustments : public QObject {
    Q_OBJECT

    std::unique_ptr<devserver::Server> m_server;
    // Tenant A owns the product; tenant B is used only to show that keys and products do not cross
    // tenants.
    std::int64_t m_tenantA = 0;
    std::int64_t m_tenantB = 0;
    std::string m_tokenA;
    std::string m_tokenB;
    std::int64_t m_product = 0;

    // A request that got no response leaves status 0 and a null body; replayed comes from the
    // Idempotent-Replayed header.
    struct Answer {
        int status = 0;
        nlohmann::json body;
        bool replayed = false;
    };

    // A new client per call, so each thread in concurrentRepeatsApplyOnce has its own connection.
    // An empty token sends no Authorization header; parse with exceptions off gives a discarded
    // value for a body that is not JSON instead of throwing.
    Answer post(const nlohmann::json &body, const std::string &token) {
        httplib::Client http("127.0.0.1", m_server->port());
        httplib::Headers headers;
        if (!token.empty())
            headers.emplace("Authorization", "Bearer " + token);
        const auto res = http.Post("/api/v1/adjustments", headers, body.dump(), "application/json");
        if (!res)
            return {};
        return {res->status, nlohmann::json::parse(res->body, nullptr, false),
                res->get_header_value("Idempotent-Replayed") == "true"};
    }

    // The key default is evaluated on every call, so each body gets a fresh key unless one is
    // passed; the back end stores the movement notes as the reason word followed by these notes.
    nlohmann::json adjustment(double quantity, const std::string &key = newKey()) {
        return {{"idempotency_key", key},
                {"product_id", std::to_string(m_product)},
                {"quantity", quantity},
                {"reason", "DAMAGE"},
                {"notes", "Rats in the godown"}};
    }

    static std::string newKey() { return newIdempotencyKey().toStdString(); }

    // Tenant 0 means tenant A; -1 means the product has no stock for that tenant.
    double stock(std::int64_t tenant = 0) {
        return devserver::stock::stockOf(m_server->db(), tenant ? tenant : m_tenantA, m_product)
            .value_or(-1);
    }

private slots:
    // Tenant A's user is staff and tenant B's is owner; each token is issued for its own user.
    void initTestCase() {
        devserver::Options options;
        options.fastPasswordHashing = true;
        m_server = std::make_unique<devserver::Server>(options);
        m_server->start();
        m_tenantA = m_server->createTenant("Adjust A");
        m_tenantB = m_server->createTenant("Adjust B");
        m_tokenA =
            m_server->issueToken(m_server->createUser(m_tenantA, "a@adj.test", "Pw@1", "staff"));
        m_tokenB =
            m_server->issueToken(m_server->createUser(m_tenantB, "b@adj.test", "Pw@1", "owner"));
    }

    // A new product with stock 20 for each test; the key in the SKU keeps it unique.
    void init() {
        devserver::stock::NewProduct product;
        product.sku = "ADJ-" + newKey();
        product.name = "Sunflower Oil 1 L";
        product.unit = "litre";
        product.openingStock = 20;
        m_product = devserver::stock::createProduct(m_server->db(), m_tenantA, product);
    }

    void cleanupTestCase() { m_server->stop(); }

    // -2.5 on 20 gives 17.5 and one movement row pointing at the adjustment id. The same body
    // again returns 201 with the replay header and an identical body, and the stock does not move.
    void appliesOnceAndRecordsAMovement() {
        const auto body = adjustment(-2.5);
        const Answer first = post(body, m_tokenA);
        QCOMPARE(first.status, 201);
        QVERIFY(!first.replayed);
        const auto &data = first.body["data"];
        QCOMPARE(data["stock_before"].get<double>(), 20.0);
        QCOMPARE(data["stock_after"].get<double>(), 17.5);
        QCOMPARE(data["quantity"].get<double>(), -2.5);
        QCOMPARE(QString::fromStdString(data["idempotency_key"].get<std::string>()),
                 QString::fromStdString(body["idempotency_key"].get<std::string>()));
        QCOMPARE(stock(), 17.5);

        const auto movement = m_server->db().queryOne(
            "SELECT event_type, delta_qty, stock_after, notes, reference_id FROM stock_movements "
            "WHERE product_id = ? ORDER BY id DESC LIMIT 1",
            {m_product});
        QCOMPARE(QString::fromStdString(movement->text("event_type")), "adjustment");
        QCOMPARE(movement->real("delta_qty"), -2.5);
        QCOMPARE(movement->real("stock_after"), 17.5);
        QCOMPARE(QString::fromStdString(movement->text("notes")), "Damage: Rats in the godown");
        QCOMPARE(movement->text("reference_id"), data["id"].get<std::string>());

        const Answer repeat = post(body, m_tokenA);
        QCOMPARE(repeat.status, 201);
        QVERIFY(repeat.replayed);
        QCOMPARE(QString::fromStdString(repeat.body.dump()),
                 QString::fromStdString(first.body.dump()));
        QCOMPARE(stock(), 17.5);
    }

    // Eight threads post the same body at once; all get 201 and the same body, exactly one answer
    // is fresh, and the stock rises only once: 20 + 3 = 23.
    void concurrentRepeatsApplyOnce() {
        const auto body = adjustment(3);
        std::vector<Answer> answers(8);
        std::vector<std::thread> threads;
        for (auto &answer : answers)
            threads.emplace_back([&] { answer = post(body, m_tokenA); });
        for (auto &t : threads)
            t.join();
        int fresh = 0;
        for (const Answer &a : answers) {
            QCOMPARE(a.status, 201);
            QCOMPARE(a.body.dump(), answers.front().body.dump());
            fresh += a.replayed ? 0 : 1;
        }
        QCOMPARE(fresh, 1);
        QCOMPARE(stock(), 23.0);
    }

    // Tenant B posting tenant A's key is refused because B cannot see the product, not as a reused
    // key; A's stock is 20 + 1 = 21 and B has none.
    void keysBelongToTheirTenant() {
        const std::string key = newKey();
        QCOMPARE(post(adjustment(1, key), m_tokenA).status, 201);
        // Tenant B neither sees A's product nor is bothered by A's key.
        const Answer other = post(adjustment(1, key), m_tokenB);
        QCOMPARE(other.status, 400);
        QCOMPARE(QString::fromStdString(other.body["message"].get<std::string>()),
                 QString("Product not found: %1").arg(m_product));
        QCOMPARE(stock(), 21.0);
        QCOMPARE(stock(m_tenantB), -1.0);
    }

    // The same key with another quantity is refused with 422, and only the first request's +1
    // counts.
    void reusedKeyForAnotherRequestIsRefused() {
        const std::string key = newKey();
        QCOMPARE(post(adjustment(1, key), m_tokenA).status, 201);
        const Answer other = post(adjustment(2, key), m_tokenA);
        QCOMPARE(other.status, 422);
        QCOMPARE(QString::fromStdString(other.body["code"].get<std::string>()),
                 "IDEMPOTENCY_KEY_REUSED");
        QCOMPARE(stock(), 21.0);
    }

    // Each row is a JSON patch laid over a valid +1 adjustment; the body after the patch must be
    // refused with the status and message given, and a row with an empty message checks the status
    // only.
    void refusals_data() {
        QTest::addColumn<QByteArray>("change");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("no key") << QByteArray(R"({"idempotency_key":null})") << 400
                                << "idempotency_key is required";
        QTest::newRow("empty key") << QByteArray(R"({"idempotency_key":""})") << 400
                                   << "idempotency_key must be a text of 1 to 100 characters";
        QTest::newRow("unknown product")
            << QByteArray(R"({"product_id":"987654"})") << 400 << "Product not found: 987654";
        QTest::newRow("no product")
            << QByteArray(R"({"product_id":null})") << 400 << "product_id is required";
        QTest::newRow("zero") << QByteArray(R"({"quantity":0})") << 400
                              << "quantity must be a non-zero number (positive to add stock, "
                                 "negative to remove it)";
        QTest::newRow("not a number")
            << QByteArray(R"({"quantity":"five"})") << 400
            << "quantity must be a non-zero number (positive to add stock, negative to remove it)";
        QTest::newRow("too small") << QByteArray(R"({"quantity":0.0001})") << 400
                                   << "quantity is too small (at most three decimals count)";
        QTest::newRow("unknown reason")
            << QByteArray(R"({"reason":"GIFT"})") << 400
            << "reason must be one of COUNT_CORRECTION, FOUND, DAMAGE, THEFT, EXPIRED, WRITE_OFF, "
               "OTHER";
        QTest::newRow("below zero") << QByteArray(R"({"quantity":-20.5})") << 400
                                    << "Insufficient stock for Sunflower Oil 1 L: 20 on hand, "
                                       "cannot remove 20.5";
        QTest::newRow("no token") << QByteArray("{}") << 401 << "";
    }

    // update() overwrites top-level keys with the patch, so a null in the patch sets that field to
    // null.
    void refusals() {
        QFETCH(QByteArray, change);
        QFETCH(int, status);
        QFETCH(QString, message);
        nlohmann::json body = adjustment(1);
        body.update(nlohmann::json::parse(change.toStdString()));
        const Answer answer = post(body, status == 401 ? std::string() : m_tokenA);
        QCOMPARE(answer.status, status);
        if (!message.isEmpty())
            QCOMPARE(QString::fromStdString(answer.body.value("message", "")), message);
        QCOMPARE(stock(), 20.0);
        // A refused request stores nothing: the key can be used once the request is put right.
        if (status == 400 && body["idempotency_key"].is_string() &&
            !body["idempotency_key"].get<std::string>().empty()) {
            QCOMPARE(m_server->db()
                         .queryOne("SELECT COUNT(*) AS n FROM idempotency_keys WHERE "
                                   "idempotency_key = ?",
                                   {body["idempotency_key"].get<std::string>()})
                         ->integer("n"),
                     0);
        }
    }

    // A second server in demo mode: each named demo shop has at least three products, the shortest
    // barcode is 13 characters, and seeding again leaves the product count unchanged.
    void demoShopsHaveProducts() {
        devserver::Options options;
        options.demo = true;
        options.fastPasswordHashing = true;
        devserver::Server demo(options);
        for (const char *name : {"Sharma General Store", "Kaveri Traders"}) {
            const auto tenant = demo.accounts().findTenant(name);
            QVERIFY(tenant);
            const auto products = demo.db().queryOne(
                "SELECT COUNT(*) AS n, MIN(length(barcode)) AS len FROM products "
                "WHERE tenant_id = ?",
                {*tenant});
            QVERIFY(products->integer("n") >= 3);
            QCOMPARE(products->integer("len"), 13); // EAN-13
        }
        const auto count = [&] {
            return demo.db().queryOne("SELECT COUNT(*) AS n FROM products")->integer("n");
        };
        const auto seeded = count();
        devserver::stock::seedDemoProducts(demo.db(), demo.accounts()); // again: no duplicates
        QCOMPARE(count(), seeded);
    }
};

// ---------------------------------------------------------------------------------------------

/// The system's credential store, which outlives each run of the program.
class LastingSecrets : public tavel::core::SecretStore {
public:
    // Forwards each call to a MemorySecretStore the test owns, so a token written in one
    // ProgramRun is read by the next; that store must outlive every ProgramRun.
    explicit LastingSecrets(tavel::core::MemorySecretStore &store)
        : m_store(store) {}
    QCoro::Task<std::optional<QString>> read(QString key) override {
        return m_store.read(std::move(key));
    }
    QCoro::Task<bool> write(QString key, QString value) override {
        return m_store.write(std::move(key), std::move(value));
    }
    QCoro::Task<> remove(QString key) override { return m_store.remove(std::move(key)); }

private:
    tavel::core::MemorySecretStore &m_store;
};

/// One run of the program as it is put together for the user: a session with its offline
/// services, the queue in a file that survives the run, and a hand-set system flag.
struct ProgramRun {
    // interfaceReady is not called here; each test calls it itself, some after preparing the back
    // end or the queue file.
    ProgramRun(const QString &baseUrl, tavel::core::MemorySecretStore &keychain,
               const QString &queuePath, bool networkUp) {
        // The program builds its session before it knows the connection state.
        session = std::make_unique<tavel::core::Session>(std::make_unique<LastingSecrets>(keychain),
                                                         baseUrl, true);
        session->api().setHealthLimit(2s);
        auto ownFlag = std::make_unique<ManualNetworkFlag>(networkUp);
        // The raw pointer stays valid after ownership moves to the services, as long as the
        // session lives.
        flag = ownFlag.get();
        SyncTiming timing;
        timing.period = 10min; // runs are started by the tests, sign-in and the online event
        timing.secondAttemptPause = 10ms;
        timing.thirdAttemptPause = 10ms;
        // A long attempt limit, so a slow test machine is not taken for a timeout.
        timing.attemptLimit = 5s;
        auto services = std::make_unique<OfflineServices>(*session, std::move(ownFlag), queuePath,
                                                          ProbeTiming{20ms, 200ms}, timing);
        offline = services.get();
        session->addService(std::move(services));
    }
    tavel::core::AppStore &store() { return *session->store(); }
    // One sync run, awaited; an unexpected exception fails the test.
    SyncResult run() { return finish(offline->sync().run()); }

    std::unique_ptr<tavel::core::Session> session;
    OfflineServices *offline = nullptr;
    ManualNetworkFlag *flag = nullptr;
};

// One back end serves the class; each test gets a new folder and keychain, so no queue file or
// token carries from one test to the next, while the runs within a test share both.
class TestOfflineSession : public QObject {
    Q_OBJECT

    std::unique_ptr<tavel::testing::LocalBackEnd> m_backEnd;
    std::int64_t m_tenant = 0;
    std::int64_t m_user = 0;
    std::int64_t m_product = 0;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<tavel::core::MemorySecretStore> m_keychain;

    static inline const QString kEmail = QStringLiteral("counter@offline.test");
    static inline const QString kPassword = QStringLiteral("Counter@1");
    static inline const QString kStorageMessage =
        QStringLiteral("Offline storage is unavailable: sales made without a connection cannot "
                       "be saved for later");

    QString queuePath() const { return m_dir->filePath("orvin-tavel-offline.sqlite"); }

    // An empty path means the queue file in this test's folder.
    std::unique_ptr<ProgramRun> startProgram(bool networkUp, const QString &path = {}) {
        return std::make_unique<ProgramRun>(m_backEnd->baseUrl(), *m_keychain,
                                            path.isEmpty() ? queuePath() : path, networkUp);
    }

    // finish makes a failed sign-in fail the test.
    void signIn(ProgramRun &run) { finish(run.session->api().login(kEmail, kPassword)); }
    void signInAs(ProgramRun &run, const QString &email) {
        finish(run.session->api().login(email, kPassword));
    }

    static inline const QString kColleague = QStringLiteral("manager@offline.test");
    static inline const QString kStranger = QStringLiteral("owner@kaveri-counter.test");
    std::int64_t m_colleague = 0;
    std::int64_t m_otherShop = 0;

    // Counts one tenant's sales with the payload's key; the overload below fixes the tenant to the
    // shop.
    std::int64_t salesWithKey(std::int64_t tenant, const QJsonObject &payload) {
        return m_backEnd->server()
            .db()
            .queryOne("SELECT COUNT(*) AS n FROM sales WHERE tenant_id = ? AND idempotency_key = ?",
                      {tenant, payload.value("idempotency_key").toString().toStdString()})
            ->integer("n");
    }

    // The user the sale was booked to, or -1 when the sale is not there.
    std::int64_t saleMaker(const QJsonObject &payload) {
        const auto row = m_backEnd->server().db().queryOne(
            "SELECT created_by FROM sales WHERE tenant_id = ? AND idempotency_key = ?",
            {m_tenant, payload.value("idempotency_key").toString().toStdString()});
        return row ? row->integer("created_by") : -1;
    }

    // One unit of the product paid in cash with a fresh key; the opening stock of 1000 covers
    // every sale in the class.
    QJsonObject salePayload() const {
        return {{"idempotency_key", newIdempotencyKey()},
                {"items", QJsonArray{QJsonObject{{"product_id", QString::number(m_product)},
                                                 {"quantity", 1}}}},
                {"payment_method", "cash"}};
    }

    std::int64_t salesWithKey(const QJsonObject &payload) {
        return m_backEnd->server()
            .db()
            .queryOne("SELECT COUNT(*) AS n FROM sales WHERE tenant_id = ? AND idempotency_key = ?",
                      {m_tenant, payload.value("idempotency_key").toString().toStdString()})
            ->integer("n");
    }

    // Same contract as TestSync::waitForRun, with a fixed ten-second wait.
    static SyncResult waitForRun(QSignalSpy &spy) {
        if (spy.isEmpty() && !spy.wait(10'000))
            return {-1, -1};
        return spy.takeFirst().first().value<SyncResult>();
    }

private slots:
    // The shop has a staff cashier and a manager; a second shop has one owner, used to show that
    // queued work stays with its shop.
    void initTestCase() {
        qRegisterMetaType<SyncResult>();
        m_backEnd = std::make_unique<tavel::testing::LocalBackEnd>();
        auto &server = m_backEnd->server();
        m_tenant = server.createTenant("Offline Counter Shop");
        m_user =
            server.createUser(m_tenant, kEmail.toStdString(), kPassword.toStdString(), "staff");
        m_colleague = server.createUser(m_tenant, kColleague.toStdString(),
                                        kPassword.toStdString(), "manager");
        m_otherShop = server.createTenant("Kaveri Counter");
        server.createUser(m_otherShop, kStranger.toStdString(), kPassword.toStdString(), "owner");
        devserver::stock::NewProduct product;
        product.sku = "OFF-1";
        product.name = "Basmati Rice 5 kg";
        product.sellingPrice = 450;
        product.openingStock = 1000;
        m_product = devserver::stock::createProduct(server.db(), m_tenant, product);
    }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_keychain = std::make_unique<tavel::core::MemorySecretStore>();
    }

    void cleanup() { m_backEnd->clearFaults(); }

    // Started offline, the store must show the flag's state at once and follow each change without
    // waiting for a probe.
    void startShowsTheRealConnectionStateAndFollowsIt() {
        auto program = startProgram(false);
        program->session->interfaceReady();
        QVERIFY(!program->store().isOnline());
        program->flag->setUp(true);
        QVERIFY(program->store().isOnline());
        program->flag->setUp(false);
        QVERIFY(!program->store().isOnline());
    }

    // Four ways the queue file can be unusable: its folder cannot be made, cannot be written, the
    // file is not a database, or its pages are damaged.
    void unusableQueueKeepsTheProgramSelling_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("folder cannot be made") << "blocked folder";
        QTest::newRow("read-only folder") << "read-only folder";
        QTest::newRow("not a database") << "not a database";
        QTest::newRow("damaged pages") << "damaged pages";
    }

    // Whatever the damage, the start must not throw, the storage message must show, and an offline
    // sale must be refused with QueueError rather than reported as queued; online sales still go
    // through and the file is left byte for byte as it was.
    void unusableQueueKeepsTheProgramSelling() {
        QFETCH(QString, damage);
        QString path = queuePath();
        const QString folder = m_dir->filePath("profile");
        // Gives the folder back its owner permissions so the temporary folder can be deleted, even
        // if the test returns early.
        const auto writable = qScopeGuard([folder] {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        const QByteArray garbage =
            QByteArray("not a database, just a damaged file\n").repeated(200);
        if (damage == "blocked folder") {
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            path = folder + "/orvin-tavel-offline.sqlite";
        } else if (damage == "read-only folder") {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            // A user who can write into a read-only folder, such as root, makes this case
            // meaningless.
            if (QFile probe(folder + "/probe"); probe.open(QIODevice::WriteOnly))
                QSKIP("this user may write into read-only folders");
            path = folder + "/orvin-tavel-offline.sqlite";
        } else if (damage == "damaged pages") {
            {
                QueueStore store(path);
                for (int i = 0; i < 20; ++i)
                    store.enqueue("sale", salePayload());
            }
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Overwrites 8192 bytes starting at byte 4096 of a real queue of twenty records,
            // leaving the first 4096 bytes untouched.
            file.seek(4096);
            file.write(garbage.left(8192));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(garbage);
        }
        const auto contents = [path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray before = contents();

        // Started offline on the damaged path.
        auto program = startProgram(false, path);
        try {
            program->session->interfaceReady();
        } catch (const std::exception &error) {
            QFAIL(qPrintable(QString("the start failed: ") + error.what()));
        }
        QCOMPARE(program->store().offlineStorageMessage(), kStorageMessage);
        QCOMPARE(program->store().pendingSyncCount(), 0);

        // Offline: the sale cannot be stored, and it is not reported as queued.
        const auto refused =
            failureOf<QueueError>(program->offline->sender().submitSale(salePayload()));
        QVERIFY(refused);
        QCOMPARE(refused->message(),
                 "Offline storage is unavailable: this sale cannot be saved for later");
        QCOMPARE(program->store().pendingSyncCount(), 0);

        // Online, sales go through as ever (the run started by the online event fails quietly).
        signIn(*program);
        program->flag->setUp(true);
        const QJsonObject sale = salePayload();
        finish(program->offline->sender().submitSale(sale));
        QCOMPARE(salesWithKey(sale), 1);
        QCOMPARE(program->store().offlineStorageMessage(), kStorageMessage);
        // A damaged file is left as it was, for whoever can mend it.
        QCOMPARE(contents(), before);
    }

    // The queued sale meets either an expired token kept from an earlier sign-in or no token at
    // all.
    void authorisationFailureWaitsForSignIn_data() {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("expired stored token") << false;
        QTest::newRow("signed out") << true;
    }

    // While no one is signed in with a valid token, runs leave the record pending with retries 0
    // and nothing is counted as failed; once the cashier signs in, a run sends it at once.
    void authorisationFailureWaitsForSignIn() {
        QFETCH(bool, signOut);
        const QJsonObject sale = salePayload();
        QString id;
        {
            // The back end stops answering while the cashier sells: the sale is queued.
            auto first = startProgram(true);
            first->session->interfaceReady();
            signIn(*first);
            m_backEnd->setFault("/api/v1/sales", devserver::FaultMode::DropBefore);
            m_backEnd->setFault("/health", devserver::FaultMode::Status, 503);
            const auto queued = failureOf<OfflineQueued>(first->offline->sender().submitSale(sale));
            QVERIFY(queued);
            id = queued->recordId();
            if (signOut)
                first->session->signOut();
        }
        m_backEnd->clearFaults();
        // A token with a lifetime of zero seconds is written under the token key, so the next
        // program starts holding an already expired token.
        if (!signOut) // the token kept from that sign-in has expired since
            QCoro::waitFor(m_keychain->write(tavel::core::TokenStore::tokenKey,
                                             QString::fromStdString(m_backEnd->server().issueToken(
                                                 m_user, std::chrono::seconds(0)))));

        // Started again; nobody signs in while the engine's runs come and go.
        auto second = startProgram(true);
        second->session->interfaceReady();
        QCOMPARE(second->store().pendingSyncCount(), 1);
        for (int i = 0; i < 4; ++i)
            second->run();
        const QueueRecord waiting = recordOf(second->offline->queue(), id);
        QCOMPARE(waiting.status, queueStatus::pending);
        QCOMPARE(waiting.retries, 0);
        QCOMPARE(second->store().pendingSyncCount(), 1);
        QCOMPARE(second->store().failedSyncCount(), 0);
        QCOMPARE(salesWithKey(sale), 0);

        // The cashier signs in: the queue goes out at once.
        QSignalSpy runs(&second->offline->sync(), &SyncEngine::runFinished);
        signIn(*second);
        QCOMPARE(waitForRun(runs), (SyncResult{1, 0}));
        QCOMPARE(salesWithKey(sale), 1);
        QVERIFY(second->offline->queue().list().isEmpty());
        QCOMPARE(second->store().pendingSyncCount(), 0);
    }

    // The back end holds the sale for a second, then drops it unapplied, while the program closes;
    // the sale must end queued in the file, and the next program sends it once its cashier signs
    // in.
    void closingTheSessionMidSendKeepsTheOperation() {
        const QJsonObject sale = salePayload();
        // Shared, so the send coroutine, which outlives this block, keeps its result slot alive.
        auto heard = std::make_shared<std::optional<QString>>();
        {
            auto program = startProgram(true);
            program->session->interfaceReady();
            signIn(*program);
            // The back end holds the sale (and then lets it go unapplied) while the program
            // closes.
            devserver::Fault held;
            held.path = "/api/v1/sales";
            held.mode = devserver::FaultMode::DropBefore;
            held.delayMs = 1000;
            held.remaining = 1;
            m_backEnd->server().faults().set(held);
            // The lambda has no captures and its parameters are taken by value into the coroutine
            // frame, so the coroutine owns everything it uses after the temporary lambda is gone.
            [](QueueOrSend &sender, QJsonObject payload,
               std::shared_ptr<std::optional<QString>> heard) -> QCoro::Task<> {
                try {
                    co_await sender.submitSale(std::move(payload));
                    *heard = QStringLiteral("sent");
                } catch (const OfflineQueued &queued) {
                    *heard = queued.message();
                } catch (const std::exception &error) {
                    *heard = QString::fromUtf8(error.what());
                }
            }(program->offline->sender(), sale, heard);
            // Once the fault is spent, the back end is holding the request.
            QTRY_VERIFY(m_backEnd->server().faults().list().empty());
            QVERIFY(!heard->has_value());
        }
        // The send ended with the session, and the sale is safe in the queue.
        QTRY_COMPARE(heard->value_or("still waiting"), "OFFLINE_QUEUED");

        auto next = startProgram(true);
        next->session->interfaceReady();
        QCOMPARE(next->store().pendingSyncCount(), 1);
        signIn(*next);
        QTRY_COMPARE(salesWithKey(sale), 1);
        QTRY_VERIFY(next->offline->queue().list().isEmpty());
    }

    // After the cashier queues a sale and signs out, the same user, a colleague or a user of
    // another shop signs in.
    void queuedWorkBelongsToItsShop_data() {
        QTest::addColumn<QString>("next"); // who signs in after the cashier queued a sale
        QTest::newRow("the same user") << kEmail;
        QTest::newRow("another user of the shop") << kColleague;
        QTest::newRow("a user of another shop") << kStranger;
    }

    // The queued record is owned by the cashier's shop and user. Someone from another shop never
    // sends it nor counts an attempt; in every case the sale reaches the cashier's shop once,
    // booked to the cashier.
    void queuedWorkBelongsToItsShop() {
        QFETCH(QString, next);
        auto program = startProgram(false);
        program->session->interfaceReady();
        signIn(*program);
        const QJsonObject sale = salePayload();
        const auto queued = failureOf<OfflineQueued>(program->offline->sender().submitSale(sale));
        QVERIFY(queued);
        const QueueOwner cashier{QString::number(m_tenant), QString::number(m_user),
                                 "Offline Counter Shop"};
        QCOMPARE(recordOf(program->offline->queue(), queued->recordId()).owner, cashier);
        program->session->signOut();

        QSignalSpy runs(&program->offline->sync(), &SyncEngine::runFinished);
        signInAs(*program, next);
        program->flag->setUp(true);
        if (next == kStranger) {
            // Another shop's session never sends it, nor counts an attempt against it, and says
            // whose it is.
            QCOMPARE(waitForRun(runs), (SyncResult{0, 0}));
            QCOMPARE(program->run(), (SyncResult{0, 0}));
            const QueueRecord waiting = recordOf(program->offline->queue(), queued->recordId());
            QCOMPARE(waiting.status, queueStatus::pending);
            QCOMPARE(waiting.retries, 0);
            QCOMPARE(waiting.owner, cashier);
            QCOMPARE(program->store().pendingSyncCount(), 0);
            QCOMPARE(program->store().waitingForOtherShopText(),
                     "1 operation waiting for Offline Counter Shop: sign in to that shop to send "
                     "it");
            QCOMPARE(salesWithKey(m_otherShop, sale), 0);
            program->session->signOut();
            signIn(*program); // the shop's own cashier comes back
        }
        QTRY_COMPARE(salesWithKey(m_tenant, sale), 1);
        QTRY_VERIFY(program->offline->queue().list().isEmpty());
        QCOMPARE(salesWithKey(m_otherShop, sale), 0);
        // Whoever sent it, the back end books it to the cashier who made it.
        QCOMPARE(saleMaker(sale), m_user);
        QCOMPARE(program->store().waitingForOtherShopText(), QString());
    }

    // Records put straight into the store have no owner; the first sign-in, a colleague's, claims
    // them, so a later sign-in to another shop leaves them alone, and when the cashier sends them
    // the back end books the sale to the colleague.
    void recordsWithoutOwnerGoToTheNextSignIn() {
        // Records of a queue file written before records had owners.
        auto program = startProgram(false);
        program->session->interfaceReady();
        const QJsonObject sale = salePayload();
        program->offline->queue().enqueue("sale", sale);
        program->offline->queue().enqueue("sale", salePayload());
        program->offline->sync().refreshCounts();
        QCOMPARE(program->store().waitingForSignInText(),
                 "2 sales made offline are waiting: sign in to send them");

        // The colleague signs in first (offline): the records are theirs from now on.
        signInAs(*program, kColleague);
        QCOMPARE(program->store().waitingForSignInText(), QString());
        const QueueOwner colleague{QString::number(m_tenant), QString::number(m_colleague),
                                   "Offline Counter Shop"};
        for (const QueueRecord &r : program->offline->queue().list())
            QCOMPARE(r.owner, colleague);
        program->session->signOut();
        QCOMPARE(program->store().waitingForSignInText(),
                 "2 sales made offline are waiting: sign in to send them");

        // So a later sign-in to another shop leaves them alone.
        signInAs(*program, kStranger);
        program->flag->setUp(true);
        QCOMPARE(program->run(), (SyncResult{0, 0}));
        QCOMPARE(program->offline->queue().list().size(), 2);
        QCOMPARE(program->store().waitingForOtherShopText(),
                 "2 operations waiting for Offline Counter Shop: sign in to that shop to send "
                 "them");
        program->session->signOut();

        signIn(*program);
        // The sign-in starts a run; runs asked for while one is on its way are skipped, so the
        // test drives runs of its own until the queue is empty rather than wait for the timer.
        QTRY_VERIFY_WITH_TIMEOUT((program->run(), program->offline->queue().list().isEmpty()),
                                 15000);
        QCOMPARE(salesWithKey(m_tenant, sale), 1);
        QCOMPARE(saleMaker(sale), m_colleague);
    }

    // Signing out drops the token locally, and the back end must stop accepting it; QTRY allows
    // for the back end learning of it a little later.
    void signOutEndsTheTokenOnTheBackEnd() {
        auto program = startProgram(true);
        program->session->interfaceReady();
        signIn(*program);
        const std::optional<QString> token = program->session->tokens().heldToken();
        QVERIFY(token);
        const auto accepted = [&] {
            try {
                m_backEnd->server().accounts().authenticate(token->toStdString());
                return true;
            } catch (...) {
                return false;
            }
        };
        QVERIFY(accepted());
        program->session->signOut();
        QVERIFY(!program->session->tokens().heldToken());
        QTRY_VERIFY(!accepted());
    }

    // Counts and texts follow each change at once: a queued sale, a failed attempt, a retry, a
    // discard. The 503 fault fails each of the two sales three times, over the run started by the
    // online event and two runs of the test's own.
    void countsFollowTheQueueAtOnce() {
        auto program = startProgram(false);
        program->session->interfaceReady();
        signIn(*program);
        QCOMPARE(program->store().pendingSyncText(), QString());

        // Queued while offline: counted at once, without waiting for a run.
        QVERIFY(failureOf<OfflineQueued>(program->offline->sender().submitSale(salePayload())));
        QCOMPARE(program->store().pendingSyncCount(), 1);
        QCOMPARE(program->store().pendingSyncText(), "1 pending");
        QVERIFY(failureOf<OfflineQueued>(program->offline->sender().submitSale(salePayload())));
        QCOMPARE(program->store().pendingSyncCount(), 2);

        // Back online, the back end refuses the sales three times each.
        m_backEnd->setFault("/api/v1/sales", devserver::FaultMode::Status, 503,
                            R"({"message":"Billing is down"})");
        QSignalSpy runs(&program->offline->sync(), &SyncEngine::runFinished);
        program->flag->setUp(true);
        // The first run fails each sale once; both stay pending until the third failure marks them
        // failed.
        QCOMPARE(waitForRun(runs), (SyncResult{0, 2}));
        QCOMPARE(program->store().pendingSyncCount(), 2);
        QCOMPARE(program->run(), (SyncResult{0, 2}));
        QCOMPARE(program->run(), (SyncResult{0, 2}));
        QCOMPARE(program->store().pendingSyncCount(), 0);
        QCOMPARE(program->store().failedSyncCount(), 2);
        QCOMPARE(program->store().pendingSyncText(), QString());
        QCOMPARE(program->store().failedSyncText(), "2 failed to sync");

        // Retried while offline: pending again at once.
        program->flag->setUp(false);
        // While offline no run starts, so the counts must change from the retry itself.
        QCOMPARE(program->offline->sync().retryFailed(), 2);
        QCOMPARE(program->store().pendingSyncCount(), 2);
        QCOMPARE(program->store().failedSyncCount(), 0);
        QCOMPARE(program->store().failedSyncText(), QString());

        program->offline->sync().discardQueue();
        QCOMPARE(program->store().pendingSyncCount(), 0);
        QCOMPARE(program->store().failedSyncCount(), 0);
    }
};

/// Runs one test class. Test functions may be picked as "Class::function"; the other classes
/// are then left out.
int runClass(QObject &test, const QStringList &args) {
    // The prefix is the class name plus "::". For the arguments tst
    // TestSync::ticksRunOnlyWhileOnline -v2, TestSync runs with tst ticksRunOnlyWhileOnline -v2
    // and every other class is left out; arguments without "::" go to every class.
    const QString prefix = QString::fromLatin1(test.metaObject()->className()) + "::";
    QStringList own{args.first()};
    bool picked = false;
    bool anyPicked = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i].contains("::")) {
            anyPicked = true;
            if (args[i].startsWith(prefix)) {
                own.append(args[i].mid(prefix.size()));
                picked = true;
            }
        } else {
            own.append(args[i]);
        }
    }
    // Some class was picked, and not this one: it is skipped and counts no failures.
    if (anyPicked && !picked)
        return 0;
    return QTest::qExec(&test, own);
}

// The enqueue child is recognised before test mode is set, since it writes to the path it is
// given; the four classes then run one after another, each destroyed before the next starts, and
// the sum of their failures is the exit code.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--enqueue-child") == 0)
        return enqueueUntilKilled(QString::fromLocal8Bit(argv[2]));
    QStandardPaths::setTestModeEnabled(true);
    const QStringList args = app.arguments();
    int failures = 0;
    {
        TestQueueStore store;
        failures += runClass(store, args);
    }
    {
        TestSync sync;
        failures += runClass(sync, args);
    }
    {
        TestOfflineSession session;
        failures += runClass(session, args);
    }
    {
        TestAdjustments adjustments;
        failures += runClass(adjustments, args);
    }
    return failures;
}

#include "tst_offline.moc"
