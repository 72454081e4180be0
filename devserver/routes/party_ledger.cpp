#include "devserver/routes/PartyLedger.h"

#include "devserver/Accounts.h"
#include "devserver/BusinessDay.h"
#include "devserver/Db.h"
#include "devserver/DemoAccounts.h"
#include "devserver/JsonReply.h"
#include "devserver/Router.h"
#include "devserver/routes/Amounts.h"
#include "devserver/routes/Query.h"
#include "devserver/routes/Routes.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <tuple>

namespace devserver {

namespace {

constexpr std::int64_t kDefaultLimit = 500;
constexpr std::int64_t kMaxLimit = 1000;
constexpr double kMaxBalance = 1e10;

const char *modeLabel(const std::string &mode) {
    if (mode == "cash")
        return "cash";
    if (mode == "upi")
        return "UPI";
    if (mode == "card")
        return "card";
    if (mode == "bank_transfer")
        return "bank transfer";
    if (mode == "cheque")
        return "cheque";
    return "other means";
}

/// An entry with what orders it within its day: the opening balance first, then the day's bills,
/// then what was paid or returned against them, each group in the order it was made.
struct Sorted {
    ledger::Entry entry;
    int rank = 1;
    std::string createdAt;
    std::int64_t rowId = 0;
};

std::string partyTypeOf(const std::string &text) {
    if (text != "customer" && text != "supplier")
        throw HttpError::badRequest("party_type must be customer or supplier");
    return text;
}

void addOpening(Db &db, std::int64_t tenantId, const std::string &type, std::int64_t partyId,
                std::vector<Sorted> &out) {
    const auto row = db.queryOne(
        "SELECT id, balance, as_of_date, updated_at FROM party_opening_balances "
        "WHERE tenant_id = ? AND party_type = ? AND party_id = ?",
        {tenantId, type, partyId});
    if (!row)
        return;
    const long long paise = paiseOf(row->real("balance"));
    ledger::Entry e;
    e.id = "opening-" + idText(row->integer("id"));
    e.date = row->text("as_of_date");
    e.referenceType = "opening_balance";
    e.referenceId = e.id;
    e.description = "Opening balance";
    (paise >= 0 ? e.debit : e.credit) = std::llabs(paise);
    out.push_back({std::move(e), 0, row->text("updated_at"), row->integer("id")});
}

void addCustomerEntries(Db &db, std::int64_t tenantId, std::int64_t customerId,
                        std::vector<Sorted> &out) {
    for (const auto &r :
         db.query("SELECT id, invoice_number, sale_date, total, created_at FROM sales "
                  "WHERE tenant_id = ? AND customer_id = ?",
                  {tenantId, customerId})) {
        ledger::Entry e;
        e.id = "sale-" + idText(r.integer("id"));
        e.date = r.text("sale_date");
        e.referenceType = "sale";
        e.referenceId = idText(r.integer("id"));
        e.description = "Invoice " + r.text("invoice_number");
        e.debit = paiseOf(r.real("total"));
        out.push_back({std::move(e), 1, r.text("created_at"), r.integer("id")});
    }
    for (const auto &r : db.query(
             "SELECT p.id, p.amount, p.payment_mode, p.reference_number, p.payment_date, "
             "p.created_at, s.invoice_number FROM payments p JOIN sales s "
             "ON s.tenant_id = p.tenant_id AND s.id = p.reference_id "
             "WHERE p.tenant_id = ? AND p.reference_type = 'sale' AND s.customer_id = ?",
             {tenantId, customerId})) {
        ledger::Entry e;
        e.id = "receipt-" + idText(r.integer("id"));
        e.date = r.text("payment_date");
        e.referenceType = "receipt";
        e.referenceId = idText(r.integer("id"));
        e.description = std::string("Payment received by ") + modeLabel(r.text("payment_mode")) +
                        " for " + r.text("invoice_number");
        if (const auto ref = r.optText("reference_number"); ref && !ref->empty())
            e.description += " (ref " + *ref + ")";
        e.credit = paiseOf(r.real("amount"));
        out.push_back({std::move(e), 2, r.text("created_at"), r.integer("id")});
    }
    // A rejected return gave nothing back, so it changes no balance.
    for (const auto &r : db.query(
             "SELECT r.id, r.return_number, r.return_date, r.product_name, r.refund_amount, "
             "r.created_at, s.invoice_number FROM returns r JOIN sales s "
             "ON s.tenant_id = r.tenant_id AND s.id = r.sale_id "
             "WHERE r.tenant_id = ? AND s.customer_id = ? AND r.status != 'rejected'",
             {tenantId, customerId})) {
        ledger::Entry e;
        e.id = "return-" + idText(r.integer("id"));
        e.date = r.text("return_date");
        e.referenceType = "return";
        e.referenceId = idText(r.integer("id"));
        e.description = "Return " + r.text("return_number") + ": " + r.text("product_name") +
                        " from " + r.text("invoice_number");
        e.credit = paiseOf(r.real("refund_amount"));
        out.push_back({std::move(e), 2, r.text("created_at"), r.integer("id")});
    }
}

void addSupplierEntries(Db &db, std::int64_t tenantId, std::int64_t supplierId,
                        std::vector<Sorted> &out) {
    for (const auto &r : db.query(
             "SELECT id, purchase_number, supplier_invoice_number, purchase_date, total_amount, "
             "created_at FROM purchases WHERE tenant_id = ? AND supplier_id = ?",
             {tenantId, supplierId})) {
        ledger::Entry e;
        e.id = "purchase-" + idText(r.integer("id"));
        e.date = r.text("purchase_date");
        e.referenceType = "purchase";
        e.referenceId = idText(r.integer("id"));
        e.description = "Purchase " + r.text("purchase_number");
        if (const auto bill = r.optText("supplier_invoice_number"); bill && !bill->empty())
            e.description += " (bill " + *bill + ")";
        e.credit = paiseOf(r.real("total_amount"));
        out.push_back({std::move(e), 1, r.text("created_at"), r.integer("id")});
    }
    for (const auto &r : db.query(
             "SELECT p.id, p.amount, p.payment_mode, p.reference_number, p.payment_date, "
             "p.created_at, u.purchase_number FROM payments p JOIN purchases u "
             "ON u.tenant_id = p.tenant_id AND u.id = p.reference_id "
             "WHERE p.tenant_id = ? AND p.reference_type = 'purchase' AND u.supplier_id = ?",
             {tenantId, supplierId})) {
        ledger::Entry e;
        e.id = "payment-" + idText(r.integer("id"));
        e.date = r.text("payment_date");
        e.referenceType = "payment";
        e.referenceId = idText(r.integer("id"));
        e.description = std::string("Payment made by ") + modeLabel(r.text("payment_mode")) +
                        " for " + r.text("purchase_number");
        if (const auto ref = r.optText("reference_number"); ref && !ref->empty())
            e.description += " (ref " + *ref + ")";
        e.debit = paiseOf(r.real("amount"));
        out.push_back({std::move(e), 2, r.text("created_at"), r.integer("id")});
    }
}

/// The party named by the path, checked against the tenant: HttpError 400 for an unknown type or
/// an id that is not one, 404 for a party the tenant does not have.
std::pair<std::string, std::int64_t> partyOf(Call &call) {
    const std::string type = partyTypeOf(call.pathParam(1));
    const auto id = idFrom(nlohmann::json(call.pathParam(2)));
    if (!id || !ledger::partyExists(call.db, call.tenantId(), type, *id))
        throw HttpError::notFound(type == "customer" ? "Customer not found"
                                                     : "Supplier not found");
    return {type, *id};
}

/// Reading a statement is for those who follow the money (reports) or look after the party.
void requireReader(const Call &call, const std::string &type) {
    const char *manage = type == "customer" ? "customers:manage" : "suppliers:manage";
    if (!call.session().can("reports:view") && !call.session().can(manage))
        throw HttpError::forbidden(
            std::string("You do not have permission to perform this action (reports:view or ") +
            manage + ")");
}

} // namespace

namespace ledger {

bool partyExists(Db &db, std::int64_t tenantId, const std::string &partyType,
                 std::int64_t partyId) {
    const char *sql = partyType == "customer"
                          ? "SELECT id FROM customers WHERE tenant_id = ? AND id = ?"
                          : "SELECT id FROM suppliers WHERE tenant_id = ? AND id = ?";
    return db.queryOne(sql, {tenantId, partyId}).has_value();
}

std::vector<Entry> entries(Db &db, std::int64_t tenantId, const std::string &partyType,
                           std::int64_t partyId) {
    std::vector<Sorted> all;
    addOpening(db, tenantId, partyType, partyId, all);
    if (partyType == "customer")
        addCustomerEntries(db, tenantId, partyId, all);
    else
        addSupplierEntries(db, tenantId, partyId, all);
    std::stable_sort(all.begin(), all.end(), [](const Sorted &a, const Sorted &b) {
        return std::tie(a.entry.date, a.rank, a.createdAt, a.rowId) <
               std::tie(b.entry.date, b.rank, b.createdAt, b.rowId);
    });
    std::vector<Entry> out;
    out.reserve(all.size());
    long long balance = 0;
    for (auto &s : all) {
        balance += s.entry.debit - s.entry.credit;
        s.entry.runningBalance = balance;
        out.push_back(std::move(s.entry));
    }
    return out;
}

void setOpeningBalance(Db &db, std::int64_t tenantId, const std::string &partyType,
                       std::int64_t partyId, double balance, const std::string &asOfDate) {
    const std::string now = isoNow();
    db.execute("INSERT INTO party_opening_balances (tenant_id, party_type, party_id, balance, "
               "as_of_date, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?) "
               "ON CONFLICT (tenant_id, party_type, party_id) DO UPDATE SET "
               "balance = excluded.balance, as_of_date = excluded.as_of_date, "
               "updated_at = excluded.updated_at",
               {tenantId, partyType, partyId, roundMoney(balance), asOfDate, now, now});
}

nlohmann::json entryJson(const Entry &e) {
    return {{"id", e.id},
            {"entry_date", e.date},
            {"reference_type", e.referenceType},
            {"reference_id", e.referenceId},
            {"description", e.description},
            {"debit", rupeesOf(e.debit)},
            {"credit", rupeesOf(e.credit)},
            {"running_balance", rupeesOf(e.runningBalance)}};
}

} // namespace ledger

void seedDemoOpeningBalances(Db &db, Accounts &accounts) {
    const auto day = businessday::text(businessday::today() - std::chrono::days(45));
    // Customers who buy on account and suppliers the shop has bought from, with what was owed
    // either way when the shop started keeping its books here.
    constexpr std::array<double, 3> customerBalances{12500.0, -1800.0, 4250.75};
    constexpr std::array<double, 3> supplierBalances{-38500.0, -12750.5, 2000.0};
    for (const auto tenant : {demo::kShopTenant, demo::kSecondTenant}) {
        const auto tenantId = accounts.findTenant(tenant);
        if (!tenantId || db.queryOne("SELECT 1 AS x FROM party_opening_balances "
                                     "WHERE tenant_id = ? LIMIT 1",
                                     {*tenantId}))
            continue;
        std::size_t i = 0;
        for (const auto &r : db.query(
                 "SELECT c.id FROM customers c WHERE c.tenant_id = ? AND EXISTS (SELECT 1 FROM "
                 "sales s WHERE s.tenant_id = c.tenant_id AND s.customer_id = c.id) "
                 "ORDER BY c.id LIMIT 3",
                 {*tenantId}))
            ledger::setOpeningBalance(db, *tenantId, "customer", r.integer("id"),
                                      customerBalances[i++], day);
        i = 0;
        for (const auto &r : db.query(
                 "SELECT p.id FROM suppliers p WHERE p.tenant_id = ? AND EXISTS (SELECT 1 FROM "
                 "purchases u WHERE u.tenant_id = p.tenant_id AND u.supplier_id = p.id) "
                 "ORDER BY p.id LIMIT 3",
                 {*tenantId}))
            ledger::setOpeningBalance(db, *tenantId, "supplier", r.integer("id"),
                                      supplierBalances[i++], day);
    }
}

void registerPartyLedgerRoutes(Router &router) {
    router.get(R"(/api/v1/party-ledger/([^/]+)/([^/]+)/summary)", Access::signedIn(),
               [](Call &call) {
                   const auto [type, id] = partyOf(call);
                   requireReader(call, type);
                   long long debit = 0;
                   long long credit = 0;
                   const auto list = ledger::entries(call.db, call.tenantId(), type, id);
                   for (const auto &e : list) {
                       debit += e.debit;
                       credit += e.credit;
                   }
                   call.ok({{"party_type", type},
                            {"party_id", idText(id)},
                            {"total_debit", rupeesOf(debit)},
                            {"total_credit", rupeesOf(credit)},
                            {"closing_balance", rupeesOf(debit - credit)},
                            {"entry_count", static_cast<std::int64_t>(list.size())}});
               });

    router.get(R"(/api/v1/party-ledger/([^/]+)/([^/]+))", Access::signedIn(), [](Call &call) {
        const auto [type, id] = partyOf(call);
        requireReader(call, type);
        const businessday::Period period = query::period(call);
        const query::Page page = query::page(call, kDefaultLimit, kMaxLimit);
        const std::string from = period.fromText();
        const std::string to = period.toText();
        // Entries before the period are not listed, but their balance carries into it.
        nlohmann::json rows = nlohmann::json::array();
        std::int64_t total = 0;
        for (const auto &e : ledger::entries(call.db, call.tenantId(), type, id)) {
            if (e.date < from || e.date > to)
                continue;
            if (total >= page.offset && total < page.offset + page.limit)
                rows.push_back(ledger::entryJson(e));
            ++total;
        }
        call.reply({{"success", true},
                    {"data", std::move(rows)},
                    {"pagination", query::pagination(page, total)}});
    });

    router.post("/api/v1/party-ledger/opening-balance", Access::signedIn(), [](Call &call) {
        const nlohmann::json body = call.body();
        const auto typeIt = body.find("party_type");
        if (typeIt == body.end() || !typeIt->is_string())
            throw HttpError::badRequest("party_type must be customer or supplier");
        const std::string type = partyTypeOf(typeIt->get<std::string>());
        const char *manage = type == "customer" ? "customers:manage" : "suppliers:manage";
        if (!call.session().can(manage))
            throw HttpError::forbidden(
                std::string("You do not have permission to perform this action (") + manage + ")");

        const auto idIt = body.find("party_id");
        const auto id = idIt == body.end() ? std::nullopt : idFrom(*idIt);
        if (!id)
            throw HttpError::badRequest("party_id must be the id of a " + type);
        if (!ledger::partyExists(call.db, call.tenantId(), type, *id))
            throw HttpError::notFound(type == "customer" ? "Customer not found"
                                                         : "Supplier not found");

        const auto balanceIt = body.find("balance");
        const auto balance = balanceIt == body.end() ? std::nullopt : numberFrom(*balanceIt);
        if (!balance || std::abs(*balance) > kMaxBalance)
            throw HttpError::badRequest("balance must be a number");

        const auto dateIt = body.find("as_of_date");
        if (dateIt == body.end() || !dateIt->is_string() ||
            !businessday::parse(dateIt->get_ref<const std::string &>()))
            throw HttpError::badRequest("as_of_date must be a date written YYYY-MM-DD");

        ledger::setOpeningBalance(call.db, call.tenantId(), type, *id, *balance,
                                  dateIt->get<std::string>());
        call.reply({{"success", true},
                    {"message", "Opening balance saved"},
                    {"data",
                     {{"party_type", type},
                      {"party_id", idText(*id)},
                      {"balance", roundMoney(*balance)},
                      {"as_of_date", dateIt->get<std::string>()}}}});
    });
}

} // namespace devserver
