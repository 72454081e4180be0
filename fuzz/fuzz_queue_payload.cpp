// The offline queue's stored payloads read back into records: the input is written as the
// payload text of one row of a real queue file (as a damaged or foreign file could hold it), and
// the queue lists it.

#include "FuzzSupport.h"

#include "offline/QueueStore.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

using tavel::offline::QueueRecord;
using tavel::offline::QueueStore;

namespace {

const QString kWriter = QStringLiteral("fuzz-writer");
const QString kId = QStringLiteral("00000000-0000-4000-8000-000000000000");

QTemporaryDir *folder = nullptr;
QueueStore *store = nullptr;

void must(bool ok, const QSqlQuery &query) {
    if (!ok) {
        std::fprintf(stderr, "queue file: %s\n", qPrintable(query.lastError().text()));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    tavel::fuzz::startApplication(argc, argv);
    folder = new QTemporaryDir;
    store = new QueueStore(folder->filePath(QStringLiteral("queue.sqlite")));
    // The store makes the file and its table; rows are then written beside it on a connection of
    // our own that does not wait for the disk, so a run is not bound by fsync.
    (void)store->countPending();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kWriter);
    db.setDatabaseName(store->path());
    if (!db.open())
        std::abort();
    QSqlQuery query(db);
    must(query.exec(QStringLiteral("PRAGMA synchronous = OFF")), query);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QString payload = QString::fromUtf8(tavel::fuzz::bytes(data, size));
    QSqlDatabase db = QSqlDatabase::database(kWriter, false);
    {
        QSqlQuery insert(db);
        must(insert.prepare(QStringLiteral(R"(INSERT INTO "sync-queue" (id, action, payload,)"
                                           R"( created_at, retries, status))"
                                           R"( VALUES (?, 'sale', ?, ?, 0, 'pending'))")),
             insert);
        insert.addBindValue(kId);
        insert.addBindValue(payload);
        insert.addBindValue(QStringLiteral("2025-03-05T09:30:00.123Z"));
        must(insert.exec(), insert);
    }

    const QList<QueueRecord> records = store->list();
    TAVEL_FUZZ_CHECK(records.size() == 1);
    const QueueRecord &record = records.first();
    TAVEL_FUZZ_CHECK(record.id == kId);
    TAVEL_FUZZ_CHECK(record.action == QLatin1String("sale"));
    TAVEL_FUZZ_CHECK(record.createdAt == QLatin1String("2025-03-05T09:30:00.123Z"));
    // A readable payload comes back as it was written, in a record left as it was. (What becomes
    // of an unreadable one is the queue's policy, not checked here.)
    const QJsonDocument written = QJsonDocument::fromJson(payload.toUtf8());
    if (written.isObject()) {
        TAVEL_FUZZ_CHECK(record.payload == written.object());
        TAVEL_FUZZ_CHECK(record.status == QLatin1String("pending"));
        TAVEL_FUZZ_CHECK(!record.lastError);
        TAVEL_FUZZ_CHECK(store->countPending() == 1);
    }

    QSqlQuery clear(db);
    must(clear.exec(QStringLiteral(R"(DELETE FROM "sync-queue")")), clear);
    return 0;
}
