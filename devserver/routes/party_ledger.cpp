/*
 * Serves a customer's or supplier's statement over HTTP and lets its opening balance be set.
 * ledger::entries turns the lines of books::partyStatement into Entries with their own reference
 * types and ids. The summary route totals those entries, the list route filters them by period and
 * pages them, and the opening-balance route validates its body before calling setOpeningBalance,
 * which upserts the balance and posts it inside one transaction. seedDemoOpeningBalances gives
 * each demo tenant a few customer and supplier balances dated 45 days back, only once per tenant.
 */
#include "devserver/routes/PartyLedger.h"

#include "devserver/Accounts.h"
#include "devserver/BusinessDay.h"
#include "devserver/Db.h"
#include "devserver/DemoAccounts.h"
#include "devserver/JsonReply.h"
#include "devserver/Router.h"
#include "devserver/books/Journal.h"
#include "devserver/books/Postings.h"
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

// Page size used when the request names none, and the most one request may ask for.
constexpr std::int64_t kDefaultLimit = 500;
constexpr std::int64_t kMaxLimit = 1000;

// Only the two exact words pass; the text is returned unchanged and later picks tables,
// permissions and messages.
std::string partyTypeOf(const std::string &text) {
    if (text != "customer" && text != "supplier")
        throw HttpError::badRequest("party_type must be customer or supplier");
    return text;
}

/// The party named by the path, checked against the tenant: HttpError 400 for an unknown type or
/// an id that is not one, 404 for a party the tenant does not have.
std::pair<std::string, std::int64_t> partyOf(Call &call) {
    // Path group 1 is the type and group 2 the id; a bad type is a 400 from partyTypeOf, while an
    // id that idFrom rejects gets the same 404 as a party the tenant lacks.
    const std::string type = partyTypeOf(call.pathParam(1));
    // The path text is wrapped as a JSON string so it goes through the same id parsing as body
    // fields.
    const auto id = idFrom(nlohmann::json(call.pathParam(2)));
    if (!id || !ledger::partyExists(call.db, call.tenantId(), type, *id))
        throw HttpError::notFound(type == "customer" ? "Customer not found"
                                                     : "Supplier not found");
    return {type, *id};
}

/// Reading a statement is for those who follow the money (reports) or look after the party.
void requireReader(const Call &call, const std::string &type) {
    // Either permission is enough: reports:view alone, or the manage permission matching the
    // party's type.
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
    // Any type other than "customer" reads suppliers, so callers pass a type already checked by
    // partyTypeOf.
    const char *sql = partyType == "customer"
                          ? "SELECT id FROM customers WHERE tenant_id = ? AND id = ?"
                          : "SELECT id FROM suppliers WHERE tenant_id = ? AND id = ?";
    return db.queryOne(sql, {tenantId, partyId}).has_value();
}

std::vector<Entry> entries(Db &db, std::int64_t tenantId, const std::string &partyType,
                           std::int64_t partyId) {
    std::vector<Entry> out;
    // Each statement line is taken by non-const reference so its date and description can be moved
    // into the Entry rather than copied.
    for (books::PartyLine &line :
         books::partyStatement(db, tenantId, books::Party{partyType, partyId})) {
        Entry e;
        // Money a customer paid is a receipt; money paid to a supplier a payment. An advance
        // used by a bill or a purchase names that document.
        const bool advance =
            line.sourceType == "sale_advance" || line.sourceType == "purchase_advance";
        // For example, a customer's payment 7 becomes reference "receipt" with id "receipt-7",
        // while a supplier's payment stays "payment"; an opening balance 3 keeps type
        // "opening_balance" but gets id and reference id "opening-3"; every other line's reference
        // id is the bare source id.
        e.referenceType = line.sourceType == "payment" && partyType == "customer"
                              ? std::string("receipt")
                          : advance ? std::string("advance")
                                    : line.sourceType;
        const std::string id = idText(line.sourceId);
        const bool opening = line.sourceType == "opening_balance";
        e.id = (opening ? std::string("opening") : e.referenceType) + "-" + id;
        e.referenceId = opening ? e.id : id;
        e.date = std::move(line.date);
        e.description = std::move(line.description);
        e.debit = line.debit;
        e.credit = line.credit;
        e.runningBalance = line.runningBalance;
        out.push_back(std::move(e));
    }
    return out;
}

void setOpeningBalance(Db &db, std::int64_t tenantId, const std::string &partyType,
                       std::int64_t partyId, std::int64_t balancePaise,
                       const std::string &asOfDate) {
    // The upsert, the posting and the advance check share one transaction, so the throw below
    // undoes the new balance and its posting together.
    db.transaction([&] {
        const std::string now = isoNow();
        db.execute("INSERT INTO party_opening_balances (tenant_id, party_type, party_id, "
                   "balance_paise, as_of_date, created_at, updated_at) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?) "
                   "ON CONFLICT (tenant_id, party_type, party_id) DO UPDATE SET "
                   "balance_paise = excluded.balance_paise, as_of_date = excluded.as_of_date, "
                   "updated_at = excluded.updated_at",
                   {tenantId, partyType, partyId, balancePaise, asOfDate, now, now});
        // The id is read back because the upsert may have updated an existing row instead of
        // inserting; the row exists at this point because it was just written in the same
        // transaction.
        const auto id = db.queryOne("SELECT id FROM party_opening_balances WHERE tenant_id = ? AND "
                                    "party_type = ? AND party_id = ?",
                                    {tenantId, partyType, partyId});
        // Posts the journal entry for the balance row just written.
        books::postOpeningBalance(db, tenantId, id->integer("id"));
        // Bills and purchases that already used an advance keep what they used: the balance
        // cannot leave less advance than that.
        const bool customer = partyType == "customer";
        // The party's balance on its advances account, read after the new opening balance is
        // posted.
        const std::int64_t held = books::balance(db, tenantId,
                                                 customer ? books::account::kCustomerAdvances
                                                          : books::account::kSupplierAdvances,
                                                 books::Party{partyType, partyId});
        // A customer advance balance above zero, or a supplier one below zero, after posting means
        // the new balance leaves less advance than bills already used, so the whole change is
        // rejected.
        if (customer ? held > 0 : held < 0)
            throw HttpError::badRequest(
                "The new balance leaves " + moneyText(rupeesOf(std::llabs(held))) +
                    " less advance than bills already used; it cannot be set below what was "
                    "used",
                "ADVANCE_ALREADY_USED");
    });
}

// Amounts are stored in paise and sent as rupees through rupeesOf.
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
    // The seeded balances are dated 45 business-calendar days before today.
    const auto day = businessday::text(businessday::today() - std::chrono::days(45));
    // Customers who buy on account and suppliers the shop has bought from, with what was owed
    // either way when the shop started keeping its books here.
    constexpr std::array<double, 3> customerBalances{12500.0, -1800.0, 4250.75};
    constexpr std::array<double, 3> supplierBalances{-38500.0, -12750.5, 2000.0};
    for (const auto tenant : {demo::kShopTenant, demo::kSecondTenant}) {
        const auto tenantId = accounts.findTenant(tenant);
        // A tenant that cannot be found, or already has any opening balance, is skipped, so
        // running the seed again adds nothing.
        if (!tenantId || db.queryOne("SELECT 1 AS x FROM party_opening_balances "
                                     "WHERE tenant_id = ? LIMIT 1",
                                     {*tenantId}))
            continue;
        std::size_t i = 0;
        // Only customers with at least one sale, lowest ids first, get a balance.
        for (const auto &r : db.query(
                 "SELECT c.id FROM customers c WHERE c.tenant_id = ? AND EXISTS (SELECT 1 FROM "
                 "sales s WHERE s.tenant_id = c.tenant_id AND s.customer_id = c.id) "
                 "ORDER BY c.id LIMIT 3",
                 {*tenantId}))
            ledger::setOpeningBalance(db, *tenantId, "customer", r.integer("id"),
                                      paiseOf(customerBalances[i++]), day);
        i = 0;
        // Likewise only suppliers with at least one purchase, lowest ids first.
        for (const auto &r : db.query(
                 "SELECT p.id FROM suppliers p WHERE p.tenant_id = ? AND EXISTS (SELECT 1 FROM "
                 "purchases u WHERE u.tenant_id = p.tenant_id AND u.supplier_id = p.id) "
                 "ORDER BY p.id LIMIT 3",
                 {*tenantId}))
            ledger::setOpeningBalance(db, *tenantId, "supplier", r.integer("id"),
                                      paiseOf(supplierBalances[i++]), day);
    }
}

void registerPartyLedgerRoutes(Router &router) {
    router.get(R"(/api/v1/party-ledger/([^/]+)/([^/]+)/summary)", Access::signedIn(),
               [](Call &call) {
                   const auto [type, id] = partyOf(call);
                   requireReader(call, type);
                   // Totals run over every entry, with no period filter; the closing balance is
                   // debit minus credit.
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
                            // What the party paid ahead and the next bills will use.
                            {"advance_held",
                             rupeesOf(books::advanceHeld(call.db, call.tenantId(), {type, id}))},
                            {"entry_count", static_cast<std::int64_t>(list.size())}});
               });

    // The list is filtered and paged by the caller's query, unlike the summary.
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
        // Dates are compared as YYYY-MM-DD text, which orders the same as the dates. Every
        // in-period entry is counted so pagination reports the full total, but only those at
        // positions offset to offset+limit-1 are returned; with offset 500 and limit 500,
        // positions 500 to 999.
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

    // Setting a balance needs the manage permission for the party's type; reports:view is not
    // enough here.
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
        // A missing field and a value idFrom rejects give the same 400.
        const auto id = idIt == body.end() ? std::nullopt : idFrom(*idIt);
        if (!id)
            throw HttpError::badRequest("party_id must be the id of a " + type);
        if (!ledger::partyExists(call.db, call.tenantId(), type, *id))
            throw HttpError::notFound(type == "customer" ? "Customer not found"
                                                         : "Supplier not found");

        const auto balanceIt = body.find("balance");
        if (balanceIt == body.end())
            throw HttpError::badRequest("balance must be a number");
        // The balance is read as paise; its sign says which way the money is owed.
        const std::int64_t balance = paiseFrom(*balanceIt, "balance");

        const auto dateIt = body.find("as_of_date");
        // The date must be a string that businessday::parse accepts; the same text is stored and
        // echoed back.
        if (dateIt == body.end() || !dateIt->is_string() ||
            !businessday::parse(dateIt->get_ref<const std::string &>()))
            throw HttpError::badRequest("as_of_date must be a date written YYYY-MM-DD");

        // Payments already made against the balance stay what they were: it cannot be set to
        // less than they came to, nor turned to the other side.
        const auto paid = call.db.queryOne(
            "SELECT COALESCE(SUM(p.amount_paise), 0) AS paid_paise FROM party_opening_balances o "
            "JOIN payments p ON p.tenant_id = o.tenant_id AND p.reference_type = "
            "'opening_balance' AND p.reference_id = o.id WHERE o.tenant_id = ? AND "
            "o.party_type = ? AND o.party_id = ? GROUP BY o.id",
            {call.tenantId(), type, *id});
        // No row comes back when the party has no opening balance yet. For a supplier the balance
        // is negated, so with 5000 paise already paid, a new balance of -3000 gives owed 3000,
        // which is below 5000 and refused; a positive supplier balance gives a negative owed and
        // is refused too.
        if (paid && paid->integer("paid_paise") > 0) {
            const std::int64_t owed = type == "customer" ? balance : -balance;
            if (owed < paid->integer("paid_paise"))
                throw HttpError::badRequest(
                    "Payments of " + moneyText(rupeesOf(paid->integer("paid_paise"))) +
                        " were already made against this opening balance; it cannot be set "
                        "below that",
                    "OPENING_BALANCE_PAID");
        }
        // This check runs before the transaction; setOpeningBalance can still refuse with
        // ADVANCE_ALREADY_USED and leave nothing changed.
        ledger::setOpeningBalance(call.db, call.tenantId(), type, *id, balance,
                                  dateIt->get<std::string>());
        // The reply echoes the balance as given, in rupees, with the date as it was sent.
        call.reply({{"success", true},
                    {"message", "Opening balance saved"},
                    {"data",
                     {{"party_type", type},
                      {"party_id", idText(*id)},
                      {"balance", rupeesOf(balance)},
                      {"as_of_date", dateIt->get<std::string>()}}}});
    });
}

} // namespace devserver
