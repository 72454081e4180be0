#pragma once

#include "devserver/BankStatement.h"
#include "devserver/BusinessDay.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

class Db;

/// Bank statements (read by BankStatement.h): keeping their entries per account, and matching
/// them against the payments recorded on sales and purchases.
namespace bank {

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
    int skipped = 0;             // rows that are no transaction
    std::vector<int> unreadable; // lines of rows that could not be read
};
/// Keeps a statement's entries under the account `account` (made when new); entries already
/// kept from an earlier import of the same statement are skipped and counted. Throws HttpError
/// 400 when the file cannot be read at all (StatementError's message).
ImportResult importStatement(Db &db, std::int64_t tenantId, const std::string &account,
                             std::string_view text);

/// Matches the unmatched entries of one account (all accounts when none) against the tenant's
/// non-cash payments not matched yet; answers how many were matched.
std::int64_t reconcile(Db &db, std::int64_t tenantId, std::optional<std::int64_t> accountId);

} // namespace bank
} // namespace devserver
