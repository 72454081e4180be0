#include "devserver/Db.h"

#include <sqlite3.h>

#include <algorithm>

namespace devserver {

namespace {

// Resets a cached statement when a call is done with it, whichever way the call ends.
struct StatementUse {
    sqlite3_stmt *stmt;
    ~StatementUse() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

Value columnValue(sqlite3_stmt *stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return static_cast<std::int64_t>(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, i);
    case SQLITE_NULL:
        return nullptr;
    default: {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
        return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
    }
    }
}

} // namespace

Row::Row(std::shared_ptr<const std::vector<std::string>> names, std::vector<Value> values)
    : m_names(std::move(names))
    , m_values(std::move(values)) {}

const Value &Row::value(std::string_view column) const {
    const auto it = std::find(m_names->begin(), m_names->end(), column);
    if (it == m_names->end())
        throw DbError("no column named " + std::string(column));
    return m_values[static_cast<size_t>(it - m_names->begin())];
}

bool Row::isNull(std::string_view column) const {
    return std::holds_alternative<std::nullptr_t>(value(column));
}

std::string Row::text(std::string_view column) const {
    return optText(column).value_or(std::string());
}

std::optional<std::string> Row::optText(std::string_view column) const {
    const Value &v = value(column);
    if (const auto *s = std::get_if<std::string>(&v))
        return *s;
    if (const auto *i = std::get_if<std::int64_t>(&v))
        return std::to_string(*i);
    if (const auto *d = std::get_if<double>(&v))
        return std::to_string(*d);
    return std::nullopt;
}

std::int64_t Row::integer(std::string_view column) const {
    const Value &v = value(column);
    if (const auto *i = std::get_if<std::int64_t>(&v))
        return *i;
    if (const auto *d = std::get_if<double>(&v))
        return static_cast<std::int64_t>(*d);
    if (const auto *s = std::get_if<std::string>(&v))
        return std::stoll(*s);
    return 0;
}

double Row::real(std::string_view column) const {
    const Value &v = value(column);
    if (const auto *d = std::get_if<double>(&v))
        return *d;
    if (const auto *i = std::get_if<std::int64_t>(&v))
        return static_cast<double>(*i);
    if (const auto *s = std::get_if<std::string>(&v))
        return std::stod(*s);
    return 0;
}

Db::Db(const std::string &path) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError("cannot open database " + path + ": " + message);
    }
    sqlite3_busy_timeout(m_db, 5000);
    executeScript("PRAGMA journal_mode = WAL;"
                  "PRAGMA synchronous = NORMAL;"
                  "PRAGMA foreign_keys = ON;");
}

Db::~Db() {
    for (auto &[sql, stmt] : m_statements)
        sqlite3_finalize(stmt);
    sqlite3_close(m_db);
}

void Db::fail(const char *what) const {
    throw DbError(std::string(what) + ": " + sqlite3_errmsg(m_db));
}

sqlite3_stmt *Db::prepared(std::string_view sql) {
    const std::string key(sql);
    if (auto it = m_statements.find(key); it != m_statements.end())
        return it->second;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v3(m_db, key.c_str(), static_cast<int>(key.size()),
                           SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        fail("prepare");
    m_statements.emplace(key, stmt);
    return stmt;
}

void Db::bindAll(sqlite3_stmt *stmt, const std::vector<Value> &params) {
    if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(stmt))
        throw DbError("wrong number of parameters for: " + std::string(sqlite3_sql(stmt)));
    for (size_t n = 0; n < params.size(); ++n) {
        const int i = static_cast<int>(n) + 1;
        int rc = SQLITE_OK;
        std::visit(
            [&](const auto &v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::nullptr_t>)
                    rc = sqlite3_bind_null(stmt, i);
                else if constexpr (std::is_same_v<T, std::int64_t>)
                    rc = sqlite3_bind_int64(stmt, i, v);
                else if constexpr (std::is_same_v<T, double>)
                    rc = sqlite3_bind_double(stmt, i, v);
                else
                    rc = sqlite3_bind_text(stmt, i, v.data(), static_cast<int>(v.size()),
                                           SQLITE_TRANSIENT);
            },
            params[n]);
        if (rc != SQLITE_OK)
            fail("bind");
    }
}

std::vector<Row> Db::query(std::string_view sql, const std::vector<Value> &params) {
    std::lock_guard lock(m_mutex);
    sqlite3_stmt *stmt = prepared(sql);
    StatementUse use{stmt};
    bindAll(stmt, params);
    const int columns = sqlite3_column_count(stmt);
    auto names = std::make_shared<std::vector<std::string>>();
    for (int i = 0; i < columns; ++i)
        names->emplace_back(sqlite3_column_name(stmt, i));
    std::vector<Row> rows;
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            fail("step");
        std::vector<Value> values;
        values.reserve(static_cast<size_t>(columns));
        for (int i = 0; i < columns; ++i)
            values.push_back(columnValue(stmt, i));
        rows.emplace_back(names, std::move(values));
    }
    return rows;
}

std::optional<Row> Db::queryOne(std::string_view sql, const std::vector<Value> &params) {
    auto rows = query(sql, params);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

std::int64_t Db::execute(std::string_view sql, const std::vector<Value> &params) {
    std::lock_guard lock(m_mutex);
    sqlite3_stmt *stmt = prepared(sql);
    StatementUse use{stmt};
    bindAll(stmt, params);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail("step");
    return sqlite3_changes64(m_db);
}

std::int64_t Db::insert(std::string_view sql, const std::vector<Value> &params) {
    std::lock_guard lock(m_mutex);
    execute(sql, params);
    return sqlite3_last_insert_rowid(m_db);
}

void Db::executeScript(const char *sql) {
    std::lock_guard lock(m_mutex);
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail("exec");
}

void Db::begin() {
    if (m_depth == 0) {
        m_rollbackOnly = false;
        executeScript("BEGIN IMMEDIATE");
    }
    ++m_depth;
}

void Db::commit() {
    if (--m_depth > 0)
        return;
    if (m_rollbackOnly) {
        // An inner transaction failed and the caller swallowed its exception: the work is
        // incomplete, so none of it is kept.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw DbError("transaction rolled back after an inner failure");
    }
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(m_db);
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw DbError("commit: " + message);
    }
}

void Db::rollback() {
    if (--m_depth > 0) {
        m_rollbackOnly = true;
        return;
    }
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace devserver
