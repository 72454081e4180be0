#include "QueueStore.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

#include <atomic>

Q_LOGGING_CATEGORY(lcQueue, "tavel.queue")

namespace tavel::offline {
namespace {

constexpr int kSchemaVersion = 1;

// The columns of a record, in the order readRecord() expects them.
const QString kColumns =
    QStringLiteral("id, action, payload, created_at, retries, status, last_error");

QString nextConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("tavel-offline-queue-%1").arg(++counter);
}

QueueError storageError(const QString &what, const QSqlError &error) {
    return QueueError(QStringLiteral("Offline queue: %1 failed: %2").arg(what, error.text()));
}

QSqlQuery prepared(const QString &connection, const QString &sql) {
    QSqlQuery query(QSqlDatabase::database(connection, false));
    if (!query.prepare(sql))
        throw storageError(QStringLiteral("preparing a statement"), query.lastError());
    return query;
}

void run(QSqlQuery &query, const QString &what) {
    if (!query.exec())
        throw storageError(what, query.lastError());
}

QueueRecord readRecord(const QSqlQuery &query) {
    QueueRecord record;
    record.id = query.value(0).toString();
    record.action = query.value(1).toString();
    QJsonParseError error;
    const QJsonDocument payload =
        QJsonDocument::fromJson(query.value(2).toString().toUtf8(), &error);
    record.payload = payload.object();
    record.payloadUnreadable = error.error != QJsonParseError::NoError || !payload.isObject();
    record.createdAt = query.value(3).toString();
    record.retries = query.value(4).toInt();
    record.status = query.value(5).toString();
    if (!query.value(6).isNull())
        record.lastError = query.value(6).toString();
    return record;
}

} // namespace

QueueError::QueueError(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8()) {}

QString QueueStore::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/orvin-tavel-offline.sqlite");
}

QueueStore::QueueStore(QString path)
    : m_path(std::move(path))
    , m_connection(nextConnectionName()) {}

QueueStore::~QueueStore() {
    if (!m_open)
        return;
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

void QueueStore::ensureOpen() {
    if (m_open)
        return;
    QString failure;
    {
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(m_path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            failure = db.lastError().text();
        } else {
            QSqlQuery query(db);
            const QStringList statements{
                // journal_mode answers the mode in effect; a file system without shared memory
                // keeps the rollback journal, which is durable as well.
                QStringLiteral("PRAGMA journal_mode = WAL"),
                QStringLiteral("PRAGMA synchronous = FULL"),
                // A damaged file is refused before anything is written to it: its records may
                // still be saved by hand, and writing into it could lose more of them.
                QStringLiteral("PRAGMA quick_check"),
                QStringLiteral(R"(CREATE TABLE IF NOT EXISTS "sync-queue" (
                    id          TEXT PRIMARY KEY NOT NULL,
                    action      TEXT NOT NULL,
                    payload     TEXT NOT NULL,
                    created_at  TEXT NOT NULL,
                    retries     INTEGER NOT NULL DEFAULT 0,
                    status      TEXT NOT NULL,
                    last_error  TEXT))"),
                QStringLiteral(
                    R"(CREATE INDEX IF NOT EXISTS "sync-queue-status" ON "sync-queue"(status))"),
                QStringLiteral(R"(CREATE INDEX IF NOT EXISTS "sync-queue-created_at")"
                               R"( ON "sync-queue"(created_at))"),
                QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion),
            };
            for (const QString &sql : statements) {
                if (!query.exec(sql)) {
                    failure = query.lastError().text();
                    break;
                }
                if (sql.startsWith(QLatin1String("PRAGMA journal_mode")) && query.next() &&
                    query.value(0).toString() != QLatin1String("wal"))
                    qCWarning(lcQueue) << "offline queue journal mode is" << query.value(0);
                if (sql.startsWith(QLatin1String("PRAGMA quick_check")) && query.next() &&
                    query.value(0).toString() != QLatin1String("ok")) {
                    failure = QStringLiteral("the file is damaged: ") + query.value(0).toString();
                    break;
                }
            }
            query.finish();
        }
        if (!failure.isEmpty())
            db.close();
    }
    if (!failure.isEmpty()) {
        QSqlDatabase::removeDatabase(m_connection);
        throw QueueError(QStringLiteral("The offline queue could not be opened: ") + failure);
    }
    m_open = true;
}

QString QueueStore::enqueue(const QString &action, const QJsonObject &payload,
                           const QString &status) {
    ensureOpen();
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSqlQuery query =
        prepared(m_connection, QStringLiteral(R"(INSERT INTO "sync-queue" (id, action, payload,)"
                                              R"( created_at, retries, status))"
                                              R"( VALUES (?, ?, ?, ?, 0, ?))"));
    query.addBindValue(id);
    query.addBindValue(action);
    query.addBindValue(QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)));
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
    query.addBindValue(now.toUTC().toString(Qt::ISODateWithMs));
    query.addBindValue(status);
    run(query, QStringLiteral("enqueue"));
    return id;
}

QList<QueueRecord> QueueStore::select(const QString &where, const QString &status) {
    ensureOpen();
    // The row id breaks ties within one millisecond: the order in which records were added.
    QSqlQuery query = prepared(m_connection, QStringLiteral(R"(SELECT %1 FROM "sync-queue" %2)"
                                                            R"( ORDER BY created_at, rowid)")
                                                 .arg(kColumns, where));
    if (!status.isEmpty())
        query.addBindValue(status);
    query.setForwardOnly(true);
    run(query, QStringLiteral("reading the queue"));
    QList<QueueRecord> records;
    while (query.next())
        records.append(readRecord(query));
    return records;
}

QList<QueueRecord> QueueStore::list() {
    return select({}, {});
}

QList<QueueRecord> QueueStore::listFailed() {
    return select(QStringLiteral("WHERE status = ?"), queueStatus::failed);
}

namespace {

int countWithStatus(const QString &connection, const QString &status) {
    QSqlQuery query = prepared(
        connection, QStringLiteral(R"(SELECT COUNT(*) FROM "sync-queue" WHERE status = ?)"));
    query.addBindValue(status);
    run(query, QStringLiteral("counting the queue"));
    return query.next() ? query.value(0).toInt() : 0;
}

} // namespace

int QueueStore::countPending() {
    ensureOpen();
    return countWithStatus(m_connection, queueStatus::pending);
}

int QueueStore::countFailed() {
    ensureOpen();
    return countWithStatus(m_connection, queueStatus::failed);
}

bool QueueStore::setStatus(const QString &id, const QString &status, const QString &error) {
    ensureOpen();
    // One statement, so a record deleted meanwhile is never written back.
    QSqlQuery query =
        error.isEmpty()
            ? prepared(m_connection, QStringLiteral(R"(UPDATE "sync-queue" SET status = ?)"
                                                    R"( WHERE id = ?)"))
            : prepared(m_connection,
                       QStringLiteral(R"(UPDATE "sync-queue" SET status = ?, last_error = ?,)"
                                      R"( retries = retries + 1 WHERE id = ?)"));
    query.addBindValue(status);
    if (!error.isEmpty())
        query.addBindValue(error);
    query.addBindValue(id);
    run(query, QStringLiteral("setting a status"));
    return query.numRowsAffected() > 0;
}

void QueueStore::remove(const QString &id) {
    ensureOpen();
    QSqlQuery query =
        prepared(m_connection, QStringLiteral(R"(DELETE FROM "sync-queue" WHERE id = ?)"));
    query.addBindValue(id);
    run(query, QStringLiteral("removing a record"));
}

int QueueStore::resetInterrupted(const QSet<QString> &sending) {
    ensureOpen();
    QStringList marks(sending.size(), QStringLiteral("?"));
    QSqlQuery query = prepared(
        m_connection,
        QStringLiteral(R"(UPDATE "sync-queue" SET status = ? WHERE status = ?)") +
            (sending.isEmpty() ? QString()
                               : QStringLiteral(" AND id NOT IN (%1)").arg(marks.join(u','))));
    query.addBindValue(queueStatus::pending);
    query.addBindValue(queueStatus::syncing);
    for (const QString &id : sending)
        query.addBindValue(id);
    run(query, QStringLiteral("resetting interrupted records"));
    return query.numRowsAffected();
}

int QueueStore::retryFailed() {
    ensureOpen();
    QSqlQuery query = prepared(m_connection, QStringLiteral(R"(UPDATE "sync-queue" SET status = ?,)"
                                                            R"( retries = 0 WHERE status = ?)"));
    query.addBindValue(queueStatus::pending);
    query.addBindValue(queueStatus::failed);
    run(query, QStringLiteral("retrying failed records"));
    return query.numRowsAffected();
}

bool QueueStore::retryFailed(const QString &id) {
    ensureOpen();
    QSqlQuery query =
        prepared(m_connection, QStringLiteral(R"(UPDATE "sync-queue" SET status = ?, retries = 0)"
                                              R"( WHERE id = ? AND status = ?)"));
    query.addBindValue(queueStatus::pending);
    query.addBindValue(id);
    query.addBindValue(queueStatus::failed);
    run(query, QStringLiteral("retrying a failed record"));
    return query.numRowsAffected() > 0;
}

int QueueStore::removeAll() {
    ensureOpen();
    QSqlQuery query = prepared(m_connection, QStringLiteral(R"(DELETE FROM "sync-queue")"));
    run(query, QStringLiteral("discarding the queue"));
    return query.numRowsAffected();
}

} // namespace tavel::offline
