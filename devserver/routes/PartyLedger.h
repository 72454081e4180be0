#pragma once

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

class Accounts;
class Db;

/// The statement of account of one customer or supplier, derived from the documents and payments
/// that name it, plus the opening balance the shop set for it.
///
/// Signs: a positive balance is owed to the shop, a negative one is owed by the shop. A customer
/// is debited with sales and credited with payments received and returns; a supplier is credited
/// with purchases and debited with payments made. An opening balance is a debit when positive and
/// a credit when negative.
namespace ledger {

struct Entry {
    std::string id;
    std::string date; // YYYY-MM-DD
    std::string referenceType;
    std::string referenceId;
    std::string description;
    long long debit = 0; // paise
    long long credit = 0;
    long long runningBalance = 0;
};

/// Every entry of the party in statement order (day, then the opening balance before the day's
/// documents, then the order they were made in), each with the balance after it. Empty for a
/// party of another tenant.
std::vector<Entry> entries(Db &db, std::int64_t tenantId, const std::string &partyType,
                           std::int64_t partyId);

/// Whether the party exists in the tenant ("customer" or "supplier").
bool partyExists(Db &db, std::int64_t tenantId, const std::string &partyType,
                 std::int64_t partyId);

/// Sets the party's one opening balance, replacing the one it had. HttpError 400
/// (ADVANCE_ALREADY_USED) when it would leave less advance than bills already used of it.
void setOpeningBalance(Db &db, std::int64_t tenantId, const std::string &partyType,
                       std::int64_t partyId, std::int64_t balancePaise,
                       const std::string &asOfDate);
/// The balance is paise: rupees given as a fraction are refused at compile time.
template <std::floating_point Rupees>
void setOpeningBalance(Db &, std::int64_t, const std::string &, std::int64_t, Rupees,
                       const std::string &) = delete;

nlohmann::json entryJson(const Entry &entry);

} // namespace ledger

/// Opening balances for a few of each demo tenant's customers and suppliers, dated before the
/// default period so that statements open with a balance brought forward. Only for a tenant that
/// has parties but no opening balances yet.
void seedDemoOpeningBalances(Db &db, Accounts &accounts);

} // namespace devserver
