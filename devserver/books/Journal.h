#pragma once

#include "devserver/BusinessDay.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

class Db;

/// The shop's books: a journal of balanced entries in whole paise, kept in the database beside the
/// documents they come from. Every figure of money the back end answers with (ledgers, dues,
/// statements, reports) is read from here, so no two of them can tell different stories.
///
/// An entry belongs to one business event (a bill, a payment, a return, a refund, a purchase, an
/// opening balance, a stock adjustment, opening stock, a salary payment) and is written in the same
/// transaction as the event, dated on the shop's business day and valued at the cost in force then.
/// The rules that decide which accounts an event moves live in one place, `books/Postings.h`.
namespace books {

/// One account of the shop's chart.
struct Account {
    const char *code;
    const char *name;
    const char *type;    // asset, liability, equity, revenue, expense
    const char *section; // where the statements place it: current_assets, current_liabilities,
                         // equity, revenue, other_income, cost_of_goods_sold, operating_expenses
};

namespace account {
inline constexpr const char *kCash = "1000";
inline constexpr const char *kBank = "1010";
inline constexpr const char *kReceivable = "1100";
inline constexpr const char *kInventory = "1200";
inline constexpr const char *kGstInput = "1300";
inline constexpr const char *kSupplierAdvances = "1400";
inline constexpr const char *kPayable = "2000";
inline constexpr const char *kGstOutput = "2100";
inline constexpr const char *kRefundsDue = "2200";
inline constexpr const char *kCustomerAdvances = "2300";
inline constexpr const char *kCapital = "3000";
inline constexpr const char *kSales = "4000";
inline constexpr const char *kSalesReturns = "4100";
inline constexpr const char *kDiscountAllowed = "4200";
inline constexpr const char *kDiscountReceived = "4300";
inline constexpr const char *kCostOfGoods = "5000";
inline constexpr const char *kStockAdjustments = "5100";
inline constexpr const char *kSalaries = "5200";
} // namespace account

/// The chart in the order statements list it.
const std::vector<Account> &chart();
const Account &accountOf(const std::string &code);

/// A customer or supplier whose sub-ledger a line belongs to.
struct Party {
    std::string type; // "customer" or "supplier"
    std::int64_t id = 0;
};

/// One entry as it is built: lines in whole paise; zero lines are dropped (but for a party's) and
/// a negative amount moves to the other side, so that rules can be written with signed figures.
class Entry {
public:
    Entry(std::string sourceType, std::int64_t sourceId, std::string date, std::string description);

    Entry &debit(const char *account, std::int64_t paise, std::optional<Party> party = {});
    Entry &credit(const char *account, std::int64_t paise, std::optional<Party> party = {});

    struct Line {
        const char *account;
        std::int64_t debit = 0;
        std::int64_t credit = 0;
        std::optional<Party> party;
    };
    const std::vector<Line> &lines() const { return m_lines; }
    const std::string &sourceType() const { return m_sourceType; }
    std::int64_t sourceId() const { return m_sourceId; }
    const std::string &date() const { return m_date; }
    const std::string &description() const { return m_description; }

private:
    std::string m_sourceType;
    std::int64_t m_sourceId;
    std::string m_date;
    std::string m_description;
    std::vector<Line> m_lines;
};

/// Writes an entry (joining the caller's transaction). An event is posted once: a second entry
/// for the same source replaces nothing and is refused. std::logic_error when the debits and
/// credits differ, which rolls the whole event back.
void post(Db &db, std::int64_t tenantId, const Entry &entry);

/// Whether the source has its entry.
bool isPosted(Db &db, std::int64_t tenantId, const std::string &sourceType, std::int64_t sourceId);

/// Takes a source's entry out of the books (an opening balance set again is posted anew).
void unpost(Db &db, std::int64_t tenantId, const std::string &sourceType, std::int64_t sourceId);

/// What the journal posted to one account, in whole paise.
struct AccountTotals {
    Account account;
    std::int64_t debit = 0;
    std::int64_t credit = 0;
};

/// The entries of a period summed per account, in chart order; accounts without postings are
/// left out.
std::vector<AccountTotals> accountTotals(Db &db, std::int64_t tenantId,
                                         const businessday::Period &period);

/// Debits less credits of one account (a party's sub-ledger when `party` is given) over every
/// entry up to and including `upTo`, or all of them.
std::int64_t balance(Db &db, std::int64_t tenantId, const char *account,
                     std::optional<Party> party = {}, std::optional<std::string> upTo = {});

/// What a party has paid the shop ahead and not yet used, in paise (never below zero): a
/// customer's credit on Advances from Customers, a supplier's debit on Advances to Suppliers.
/// New bills and purchases of the party use it first.
std::int64_t advanceHeld(Db &db, std::int64_t tenantId, const Party &party);

/// Revenue less expenses, in paise.
std::int64_t netProfit(const std::vector<AccountTotals> &totals);

/// One line of a party's statement: what one entry did to the party's accounts.
struct PartyLine {
    std::string sourceType;
    std::int64_t sourceId = 0;
    std::string date;
    std::string description;
    std::int64_t debit = 0;
    std::int64_t credit = 0;
    std::int64_t runningBalance = 0; // debits less credits so far: positive, the party owes
};

/// Every entry that touched the party, in statement order (day; the opening balance, then bills
/// and purchases, then what was paid, returned or refunded; each group in the order posted).
std::vector<PartyLine> partyStatement(Db &db, std::int64_t tenantId, const Party &party);

} // namespace books
} // namespace devserver
