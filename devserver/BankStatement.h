#pragma once

#include "devserver/BusinessDay.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace devserver::bank {

/// A text without its leading and trailing blanks; in lower case (ASCII letters).
std::string trim(std::string_view s);
std::string lower(std::string_view s);

/// The largest statement text taken in one import.
inline constexpr std::size_t kMaxStatementBytes = 2 * 1024 * 1024;

/// One entry of a statement; amounts in whole paise.
struct StatementLine {
    int line = 0; // where it starts in the file, from 1
    std::string date; // YYYY-MM-DD
    std::string description;
    std::string reference;
    std::int64_t credit = 0;
    std::int64_t debit = 0;
    std::optional<std::int64_t> balance;
};

/// What a statement file holds.
struct Statement {
    std::vector<StatementLine> lines;
    /// Rows after the header that are no transaction: rules ("********"), the opening and closing
    /// balances, totals, the summary block and the notes under it, a repeated header, a row that
    /// moves no money. Empty rows are not counted.
    int skipped = 0;
    /// The lines of rows that look like transactions (a date or an amount) but cannot be read;
    /// they are left out and every other row is still taken.
    std::vector<int> unreadable;
};

/// A statement that cannot be read at all: no header row, an unclosed quote, too large.
class StatementError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads a statement as Indian banks' net banking exports it: delimited text (comma, semicolon,
/// tab or bar, found from the header row) with quoted fields and an optional byte-order mark.
/// The header row may follow lines about the account; its columns are found by the names banks
/// give them, in any case: a date (or value date), a narration, and either withdrawal and deposit
/// columns or one amount column, signed or with a Dr/Cr column or mark beside it. The direction of
/// an entry comes from exactly one place: its column when there are two, else the Dr/Cr column,
/// else a Dr/Cr mark in the cell, else the amount's sign (a minus is money out).
Statement readStatement(std::string_view text);

/// A date as banks write it: day first (31/12/2026, 31-12-26, 31 Dec 2026, 31-DEC-2026 10:30),
/// month first with a name (Dec 31, 2026), ISO (2026-12-31, 2026-12-31T10:30:00) or an Excel
/// day number (46022); a time after the date is ignored. nullopt for anything else or a day that
/// does not exist.
std::optional<businessday::Day> parseDate(std::string_view text);

/// An amount cell as written.
struct Amount {
    enum class Mark { None, Credit, Debit };
    std::int64_t paise = 0; ///< never negative
    bool negative = false;  ///< "-1,250.00", "1,250.00-" or "(1,250.00)"
    Mark mark = Mark::None; ///< "Cr" or "Dr" written in the cell, "(Cr)" and "Cr." too
};

/// An amount cell: grouping commas, a rupee sign, "Rs." or "INR", a sign in front, behind or as
/// brackets, and a Dr/Cr mark allowed; more than two decimals are rounded half up to the paisa.
/// Empty (or a lone dash) is 0. nullopt when it is not a number.
std::optional<Amount> parseAmount(std::string_view text);

/// A balance cell in paise: negative when overdrawn (a minus, or marked Dr).
std::optional<std::int64_t> parseBalance(std::string_view text);

} // namespace devserver::bank
