#include "devserver/books/Journal.h"

#include "devserver/Db.h"
#include "devserver/JsonReply.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <utility>

namespace devserver::books {

namespace {

Value partyType(const std::optional<Party> &party) {
    return party ? Value(party->type) : Value(nullptr);
}
Value partyId(const std::optional<Party> &party) {
    return party ? Value(party->id) : Value(nullptr);
}

/// Where an entry sits within its day on a statement.
int rankOf(const std::string &sourceType) {
    if (sourceType == "opening_balance")
        return 0;
    if (sourceType == "sale" || sourceType == "purchase")
        return 1;
    return 2;
}

} // namespace

const std::vector<Account> &chart() {
    using namespace account;
    static const std::vector<Account> accounts{
        {kCash, "Cash in Hand", "asset", "current_assets"},
        {kBank, "Bank & UPI", "asset", "current_assets"},
        {kReceivable, "Accounts Receivable", "asset", "current_assets"},
        {kInventory, "Inventory", "asset", "current_assets"},
        {kGstInput, "GST Input Credit", "asset", "current_assets"},
        {kSupplierAdvances, "Advances to Suppliers", "asset", "current_assets"},
        {kPayable, "Accounts Payable", "liability", "current_liabilities"},
        {kGstOutput, "GST Output Payable", "liability", "current_liabilities"},
        {kRefundsDue, "Refunds Payable", "liability", "current_liabilities"},
        {kCustomerAdvances, "Advances from Customers", "liability", "current_liabilities"},
        {kCapital, "Owner's Capital", "equity", "equity"},
        {kSales, "Sales Revenue", "revenue", "revenue"},
        // Returns and the discounts given on bills take revenue back: they are revenue accounts
        // with debit balances.
        {kSalesReturns, "Sales Returns", "revenue", "revenue"},
        {kDiscountAllowed, "Discount Allowed", "revenue", "revenue"},
        {kDiscountReceived, "Discount Received", "revenue", "other_income"},
        {kCostOfGoods, "Cost of Goods Sold", "expense", "cost_of_goods_sold"},
        {kStockAdjustments, "Stock Adjustments", "expense", "operating_expenses"},
        {kSalaries, "Salaries and Wages", "expense", "operating_expenses"},
    };
    return accounts;
}

const Account &accountOf(const std::string &code) {
    for (const Account &a : chart())
        if (code == a.code)
            return a;
    throw std::logic_error("No account " + code + " in the chart");
}

Entry::Entry(std::string sourceType, std::int64_t sourceId, std::string date,
             std::string description)
    : m_sourceType(std::move(sourceType))
    , m_sourceId(sourceId)
    , m_date(std::move(date))
    , m_description(std::move(description)) {}

Entry &Entry::debit(const char *account, std::int64_t paise, std::optional<Party> party) {
    // A party's line stays even at zero, so that a ₹0 bill or a balance opened at zero still
    // shows on its statement.
    if (paise > 0 || (paise == 0 && party))
        m_lines.push_back({account, paise, 0, std::move(party)});
    else if (paise < 0)
        m_lines.push_back({account, 0, -paise, std::move(party)});
    return *this;
}

Entry &Entry::credit(const char *account, std::int64_t paise, std::optional<Party> party) {
    return debit(account, -paise, std::move(party));
}

void post(Db &db, std::int64_t tenantId, const Entry &entry) {
    std::int64_t debits = 0;
    std::int64_t credits = 0;
    for (const auto &line : entry.lines()) {
        accountOf(line.account);
        debits += line.debit;
        credits += line.credit;
    }
    if (debits != credits)
        throw std::logic_error("Unbalanced entry for " + entry.sourceType() + " " +
                               std::to_string(entry.sourceId()) + ": debits " +
                               std::to_string(debits) + ", credits " + std::to_string(credits));
    // An event that moves no money (a bill of ₹0) still has its entry, so that it is known to be
    // posted.
    db.transaction([&] {
        const std::int64_t id =
            db.insert("INSERT INTO journal_entries (tenant_id, entry_date, source_type, source_id, "
                      "description, created_at) VALUES (?, ?, ?, ?, ?, ?)",
                      {tenantId, entry.date(), entry.sourceType(), entry.sourceId(),
                       entry.description(), isoNow()});
        for (const auto &line : entry.lines())
            db.insert("INSERT INTO journal_lines (tenant_id, entry_id, account_code, party_type, "
                      "party_id, debit_paise, credit_paise) VALUES (?, ?, ?, ?, ?, ?, ?)",
                      {tenantId, id, std::string(line.account), partyType(line.party),
                       partyId(line.party), line.debit, line.credit});
    });
}

bool isPosted(Db &db, std::int64_t tenantId, const std::string &sourceType, std::int64_t sourceId) {
    return db
        .queryOne("SELECT 1 AS x FROM journal_entries WHERE tenant_id = ? AND source_type = ? "
                  "AND source_id = ?",
                  {tenantId, sourceType, sourceId})
        .has_value();
}

void unpost(Db &db, std::int64_t tenantId, const std::string &sourceType, std::int64_t sourceId) {
    db.transaction([&] {
        db.execute("DELETE FROM journal_lines WHERE tenant_id = ? AND entry_id IN (SELECT id FROM "
                   "journal_entries WHERE tenant_id = ? AND source_type = ? AND source_id = ?)",
                   {tenantId, tenantId, sourceType, sourceId});
        db.execute("DELETE FROM journal_entries WHERE tenant_id = ? AND source_type = ? AND "
                   "source_id = ?",
                   {tenantId, sourceType, sourceId});
    });
}

std::vector<AccountTotals> accountTotals(Db &db, std::int64_t tenantId,
                                         const businessday::Period &period) {
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> sums;
    for (const Row &r : db.query(
             "SELECT l.account_code, SUM(l.debit_paise) AS debit, SUM(l.credit_paise) AS credit "
             "FROM journal_lines l JOIN journal_entries e ON e.id = l.entry_id "
             "WHERE e.tenant_id = ? AND e.entry_date BETWEEN ? AND ? GROUP BY l.account_code",
             {tenantId, period.fromText(), period.toText()}))
        sums[r.text("account_code")] = {r.integer("debit"), r.integer("credit")};
    std::vector<AccountTotals> totals;
    for (const Account &a : chart()) {
        const auto it = sums.find(a.code);
        if (it != sums.end())
            totals.push_back({a, it->second.first, it->second.second});
    }
    return totals;
}

std::int64_t balance(Db &db, std::int64_t tenantId, const char *account, std::optional<Party> party,
                     std::optional<std::string> upTo) {
    std::string sql = "SELECT COALESCE(SUM(l.debit_paise - l.credit_paise), 0) AS n "
                      "FROM journal_lines l JOIN journal_entries e ON e.id = l.entry_id "
                      "WHERE l.tenant_id = ? AND l.account_code = ?";
    std::vector<Value> params{tenantId, std::string(account)};
    if (party) {
        sql += " AND l.party_type = ? AND l.party_id = ?";
        params.emplace_back(party->type);
        params.emplace_back(party->id);
    }
    if (upTo) {
        sql += " AND e.entry_date <= ?";
        params.emplace_back(*upTo);
    }
    return db.queryOne(sql, params)->integer("n");
}

std::int64_t advanceHeld(Db &db, std::int64_t tenantId, const Party &party) {
    const bool customer = party.type == "customer";
    const std::int64_t held = balance(
        db, tenantId, customer ? account::kCustomerAdvances : account::kSupplierAdvances, party);
    return std::max<std::int64_t>(customer ? -held : held, 0);
}

std::int64_t netProfit(const std::vector<AccountTotals> &totals) {
    std::int64_t profit = 0;
    for (const AccountTotals &t : totals) {
        if (std::string_view(t.account.type) == "revenue")
            profit += t.credit - t.debit;
        else if (std::string_view(t.account.type) == "expense")
            profit -= t.debit - t.credit;
    }
    return profit;
}

std::vector<PartyLine> partyStatement(Db &db, std::int64_t tenantId, const Party &party) {
    struct Sorted {
        PartyLine line;
        int rank;
        std::int64_t entryId;
    };
    std::vector<Sorted> all;
    for (const Row &r :
         db.query("SELECT e.id, e.entry_date, e.source_type, e.source_id, e.description, "
                  "SUM(l.debit_paise) AS debit, SUM(l.credit_paise) AS credit "
                  "FROM journal_lines l JOIN journal_entries e ON e.id = l.entry_id "
                  "WHERE l.tenant_id = ? AND l.party_type = ? AND l.party_id = ? GROUP BY e.id",
                  {tenantId, party.type, party.id})) {
        PartyLine line;
        line.sourceType = r.text("source_type");
        line.sourceId = r.integer("source_id");
        line.date = r.text("entry_date");
        line.description = r.text("description");
        line.debit = r.integer("debit");
        line.credit = r.integer("credit");
        const int rank = rankOf(line.sourceType);
        all.push_back({std::move(line), rank, r.integer("id")});
    }
    std::stable_sort(all.begin(), all.end(), [](const Sorted &a, const Sorted &b) {
        return std::tie(a.line.date, a.rank, a.entryId) < std::tie(b.line.date, b.rank, b.entryId);
    });
    std::vector<PartyLine> out;
    out.reserve(all.size());
    std::int64_t running = 0;
    for (Sorted &s : all) {
        running += s.line.debit - s.line.credit;
        s.line.runningBalance = running;
        out.push_back(std::move(s.line));
    }
    return out;
}

} // namespace devserver::books
