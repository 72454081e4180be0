#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace devserver {

/// One SQL value. Every value reaches SQLite through a bound parameter, never through the text of
/// a statement.
using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A result row; columns are reached by the name the statement gives them.
class Row {
public:
    Row(std::shared_ptr<const std::vector<std::string>> names, std::vector<Value> values);

    bool isNull(std::string_view column) const;
    std::string text(std::string_view column) const; // empty for NULL
    std::optional<std::string> optText(std::string_view column) const;
    std::int64_t integer(std::string_view column) const; // 0 for NULL
    double real(std::string_view column) const;          // 0 for NULL
    const Value &value(std::string_view column) const;

private:
    std::shared_ptr<const std::vector<std::string>> m_names;
    std::vector<Value> m_values;
};

/// The one SQLite connection of the server. Statements are prepared once and kept; every call
/// holds the connection's lock, so handlers on different threads never interleave on it. A
/// `transaction` holds the lock for its whole body.
class Db {
public:
    explicit Db(const std::string &path);
    ~Db();
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    std::vector<Row> query(std::string_view sql, const std::vector<Value> &params = {});
    std::optional<Row> queryOne(std::string_view sql, const std::vector<Value> &params = {});
    /// Runs a statement and answers the number of rows it changed.
    std::int64_t execute(std::string_view sql, const std::vector<Value> &params = {});
    /// Runs an INSERT and answers the new row's id.
    std::int64_t insert(std::string_view sql, const std::vector<Value> &params = {});
    /// Runs several statements without parameters (the schema).
    void executeScript(const char *sql);

    /// Runs `fn` inside one transaction (BEGIN IMMEDIATE ... COMMIT); an exception rolls it back
    /// and is passed on. Nested calls join the outer transaction.
    template <class F> std::invoke_result_t<F &> transaction(F &&fn) {
        std::lock_guard lock(m_mutex);
        begin();
        if constexpr (std::is_void_v<decltype(fn())>) {
            try {
                fn();
            } catch (...) {
                rollback();
                throw;
            }
            commit();
        } else {
            std::optional<decltype(fn())> result;
            try {
                result.emplace(fn());
            } catch (...) {
                rollback();
                throw;
            }
            commit();
            return std::move(*result);
        }
    }

private:
    sqlite3_stmt *prepared(std::string_view sql);
    void bindAll(sqlite3_stmt *stmt, const std::vector<Value> &params);
    [[noreturn]] void fail(const char *what) const;
    void begin();
    void commit();
    void rollback();

    sqlite3 *m_db = nullptr;
    std::recursive_mutex m_mutex;
    std::unordered_map<std::string, sqlite3_stmt *> m_statements;
    int m_depth = 0;
    bool m_rollbackOnly = false;
};

} // namespace devserver
