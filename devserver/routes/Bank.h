#pragma once

#include "devserver/BusinessDay.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

class Db;

/// Bank statements: reading the files banks give out, keeping their entries per account, and
/// matching them against the payments recorded on sales and purchases.
namespace bank {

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

/// Reads a statement: CSV with quoted fields, an optional byte-order mark, the delimiter (comma,
/// semicolon, tab or bar) found from the header row, which may follow a few lines about the
/// account. Columns are found by the names banks give them, in any case. Throws HttpError 400
/// naming the line that cannot be read, or when no header row is found.
std::vector<StatementLine> parseStatement(std::string_view text);

/// A date as banks write it: day first (31/12/2026, 31-12-26, 31 Dec 2026, 31-Dec-26) or ISO
/// (2026-12-31); nullopt for anything else.
std::optional<businessday::Day> parseDate(std::string_view text);
/// An amount column: grouping commas, a rupee sign and a Cr/Dr mark allowed; empty is 0. In
/// paise; nullopt when it is not a number.
std::optional<std::int64_t> parseAmount(std::string_view text);

/// A statement entry waiting to be matched.
struct Entry {
    std::int64_t id = 0;
    businessday::Day date;
    std::int64_t credit = 0;
    std::int64_t debit = 0;
    std::string text; // the narration and the reference
};

/// A payment that an entry may be: received on a sale (credit) or made on a purchase (debit).
struct Candidate {
    std::int64_t id = 0;
    bool received = true;
    businessday::Day date;
    std::int64_t amount = 0;
    std::vector<std::string> references; // invoice numbers and the payment's own reference
};

/// Pairs entries with payments: same direction, same amount to the paisa, the payment dated
/// 0 to 3 days before the entry, each payment used once. Of several candidates the one whose
/// invoice or reference appears in the entry's text is taken; when that does not single one
/// out, the entry stays unmatched. Answers (entry id, payment id) pairs.
std::vector<std::pair<std::int64_t, std::int64_t>> match(const std::vector<Entry> &entries,
                                                          std::vector<Candidate> candidates);

struct ImportResult {
    std::int64_t imported = 0;
    std::int64_t duplicates = 0;
};
/// Keeps a statement's entries under the account `account` (made when new); entries already
/// kept from an earlier import of the same statement are skipped and counted.
ImportResult importStatement(Db &db, std::int64_t tenantId, const std::string &account,
                             std::string_view text);

/// Matches the unmatched entries of one account (all accounts when none) against the tenant's
/// non-cash payments not matched yet; answers how many were matched.
std::int64_t reconcile(Db &db, std::int64_t tenantId, std::optional<std::int64_t> accountId);

} // namespace bank
} // namespace devserver
