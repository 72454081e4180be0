// The shop's books agree with themselves: a few hundred random days of trade against the local
// back end over HTTP (bills paid, on credit and part-paid, at two counters in two warehouses;
// payments; returns against paid and unpaid bills; purchases paid and owed, some in batches;
// opening balances and their settlement; advances used by new bills and purchases, refunds kept
// as credit; stock adjustments; transfers between the warehouses, some moving a batch, some
// arriving short; salaries paid, and a leaver's final pay), and after every day the same amounts
// read back from every call that tells them: each party's statement against its dues and its
// advance, the dues and advances against the balance sheet, the trial balance, the salaries in
// the profit and loss, the profit of the period from the reports, the statements, the dashboards
// and the CSV, and every unit of stock in exactly one place: a warehouse (none below zero, its
// batches holding no more than it) or a transfer on the road.

#include "devserver/BusinessDay.h"
#include "devserver/Db.h"
#include "devserver/Schema.h"
#include "devserver/Server.h"
#include "devserver/routes/Customers.h"
#include "devserver/routes/Purchases.h"
#include "devserver/routes/Stock.h"

#include "HttpCall.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <random>

using devserver::Row;
using devtest::Answer;
using devtest::qs;
using nlohmann::json;
namespace bd = devserver::businessday;

namespace {

// Converts a rupee amount from a response into whole paise, rounded to the nearest: the string
// "250.5" and the number 250.5 both give 25050. Any other JSON value, null or a missing field
// included, gives 0, so an absent amount compares equal to zero in every check that uses it.
long long paise(const json &amount) {
    if (amount.is_string())
        return std::llround(std::stod(amount.get<std::string>()) * 100.0);
    return amount.is_number() ? std::llround(amount.get<double>() * 100.0) : 0;
}

/// One invariant's record over the run: how often it was checked and how often it held.
struct Tally {
    // Raised once for each comparison made under this invariant's name, whether or not it holds.
    int checked = 0;
    // Raised only when the compared values agree, so checked minus held counts the failures; the
    // closing table of the random-trade test prints both.
    int held = 0;
};

} // namespace

// The tests that call newShop run against the one server that initTestCase starts, each on a fresh
// tenant, so the amounts one test checks are not moved by another test's trade. The two database
// tests at the end start their own servers on files built from SQL fixtures instead.
class TestDevServerBooks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void creditSaleWithReturnOwesTheSameEverywhere();
    void returnAgainstAPaidBillIsRefundedByItsMode();
    void paidPurchaseLeavesNothingOwed();
    void openingBalanceIsSettledFromPayments();
    void advanceSettlesTheNextBillsFirst();
    void salariesAreExpensedByTheirMode();
    void randomDaysOfTradeKeepTheBooksTogether();
    void cashierSeesNoCostFigures();
    void databaseMadeBeforeTheJournalIsBroughtOver();
    void databaseKeptInRupeesMovesToPaiseOnce();

private:
    // A tenant with its two bearer tokens and the ids the tests choose from: customers, suppliers
    // and products as numbers, warehouses as the string ids the API answers with.
    struct Shop {
        // The tenant id from createTenant; rows created directly in the database by newShop are
        // written under it.
        std::int64_t tenant = 0;
        // Token of the user made with the "owner" role, sent with almost every request in this
        // file.
        std::string owner;
        // Token of the "staff" user; only cashierSeesNoCostFigures uses it, to see what that role
        // is shown.
        std::string staff;
        std::vector<std::int64_t> customers;
        std::vector<std::int64_t> suppliers;
        std::vector<std::int64_t> products;
        // Left empty by newShop; only the random-trade test fills it, first with the warehouse the
        // listing returns first, then with the branch it creates.
        std::vector<std::string> warehouses; // MAIN first
    };
    /// What the test expects of the money no document shows as owed: each party's advance
    /// ("customer-3"), in paise, and the salaries paid.
    struct Expected {
        // Keyed by "customer-" or "supplier-" and the party id, in paise. Raised by opening
        // balances that were paid ahead and by refunds kept as credit, lowered as bills and
        // purchases draw on it; a key not present means no advance.
        std::map<std::string, long long> advance;
        // Sum in paise of the net pay (base plus bonus less deductions) of every salary payment
        // the server accepted; checked against the salaries line of the profit and loss.
        long long salaries = 0;
    };

    // Sends a request to the shared server with the given token; a body is sent only when one is
    // passed.
    Answer call(const std::string &method, const std::string &path, const std::string &token,
                const std::optional<json> &body = std::nullopt) {
        return devtest::call(m_server->port(), method, path, token, body);
    }
    Shop newShop(int customers, int suppliers, int products);
    // A new idempotency key on each call, numbered across the whole run, so no two requests in one
    // run carry the same key.
    std::string key() { return "books-key-" + std::to_string(++m_keys); }
    // Defined below: posts one sale and hands back the sale object from the answer.
    json sell(const Shop &shop, std::optional<std::int64_t> customer, json items,
              const json &payment);
    /// The party's closing balance, from this test's server or the one at `port`.
    long long ledgerBalance(const Shop &shop, const char *type, std::int64_t id, int port = 0);
    // Defined below: the Payments screen's list of open documents on one side.
    json rows(const Shop &shop, const char *which);
    // Defined below: one account's amount on the balance sheet, in paise.
    long long balanceSheetLine(const json &sheet, const char *section, const char *code);

    /// Checks every invariant now; a failure names the day and what disagreed.
    void checkBooks(const Shop &shop, const Expected &expected, int day,
                    std::map<std::string, Tally> &tally);
    /// Checks that every unit is in one warehouse or on the road, and batches fit their
    /// warehouse.
    void checkStock(const Shop &shop, int day, std::map<std::string, Tally> &tally);
    /// The batches of a warehouse (of one product when given), expired ones included.
    json batchesAt(const Shop &shop, const std::string &warehouse,
                   std::optional<std::int64_t> product = std::nullopt);

    // Created in initTestCase and used by every test that does not open its own server.
    std::unique_ptr<devserver::Server> m_server;
    // Counts the shops made so far; its value names each tenant and both users' e-mails, keeping
    // them distinct between shops.
    int m_next = 0;
    // The counter behind key().
    int m_keys = 0;
};

void TestDevServerBooks::initTestCase() {
    devserver::Options options;
    options.fastPasswordHashing = true;
    m_server = std::make_unique<devserver::Server>(options);
    // start() must answer with a value above zero for the server to be taken as running; otherwise
    // the whole run stops here.
    QVERIFY(m_server->start() > 0);
}

// Builds a shop through the server's database and route helpers rather than over HTTP, so every
// test starts from known customers, suppliers and products.
TestDevServerBooks::Shop TestDevServerBooks::newShop(int customers, int suppliers, int products) {
    Shop shop;
    // The shop's number goes into the tenant name and into both e-mail addresses.
    const std::string n = std::to_string(++m_next);
    shop.tenant = m_server->createTenant("Books Shop " + n);
    shop.owner = m_server->issueToken(
        m_server->createUser(shop.tenant, "owner" + n + "@books.test", "pw", "owner"));
    shop.staff = m_server->issueToken(
        m_server->createUser(shop.tenant, "staff" + n + "@books.test", "pw", "staff"));
    auto &db = m_server->db();
    for (int i = 0; i < customers; ++i) {
        devserver::customers::NewCustomer c;
        c.name = "Customer " + std::to_string(i + 1);
        shop.customers.push_back(devserver::customers::createCustomer(db, shop.tenant, c));
    }
    for (int i = 0; i < suppliers; ++i) {
        devserver::purchases::NewSupplier s;
        s.name = "Supplier " + std::to_string(i + 1);
        shop.suppliers.push_back(devserver::purchases::createSupplier(db, shop.tenant, s));
    }
    // Products take these GST rates in turn by index, so a shop of five or more products has one
    // product at each of the five rates.
    static const double rates[] = {0, 5, 12, 18, 28};
    for (int i = 0; i < products; ++i) {
        devserver::stock::NewProduct p;
        p.sku = "BK-" + std::to_string(i + 1);
        p.name = "Item " + std::to_string(i + 1);
        p.gstRate = rates[i % 5];
        // Cost rises by ₹7.35 per product and the selling price is cost plus 30% plus ₹0.45,
        // giving uneven paise: the third product (i = 2) costs ₹34.70 and sells at 34.70 × 1.3 +
        // 0.45 = ₹45.56.
        p.costPrice = 20.0 + 7.35 * i;
        p.sellingPrice = *p.costPrice * 1.3 + 0.45;
        // Every product starts with 500 units of stock.
        p.openingStock = 500;
        shop.products.push_back(devserver::stock::createProduct(db, shop.tenant, p));
    }
    return shop;
}

// Posts a sale built from the given payment fields, the items, a fresh key and, when given, a
// named customer. A refusal is only logged as a warning; the caller receives whatever the answer
// holds under "sale" and its own checks then fail on it.
json TestDevServerBooks::sell(const Shop &shop, std::optional<std::int64_t> customer, json items,
                              const json &payment) {
    json body = payment;
    body["items"] = std::move(items);
    body["idempotency_key"] = key();
    if (customer)
        body["customer"] = {{"id", std::to_string(*customer)}};
    const Answer a = call("POST", "/api/v1/sales", shop.owner, body);
    if (a.status != 201)
        qWarning() << "sale refused" << a.status << qs(a.parsed);
    return a.data()["sale"];
}

long long TestDevServerBooks::ledgerBalance(const Shop &shop, const char *type, std::int64_t id,
                                           int port) {
    // A port of 0 means the shared server; the fixture-database test passes the port of the server
    // it opened on its own file.
    const Answer a = devtest::call(port ? port : m_server->port(), "GET",
                                   std::string("/api/v1/party-ledger/") + type + "/" +
                                       std::to_string(id) + "/summary",
                                   shop.owner);
    // Positive when a customer owes the shop, or when a supplier holds an advance the shop paid
    // it; negative when the shop owes a supplier, as the fixture test's −121000 against 121000 of
    // payables shows.
    return paise(a.data()["closing_balance"]);
}

// Returns the whole parsed answer for "receivables" or "payables", so callers read both the rows
// under "data" and "total_outstanding".
json TestDevServerBooks::rows(const Shop &shop, const char *which) {
    return call("GET", std::string("/api/v1/payments/") + which, shop.owner).parsed;
}

// Looks in current assets when section is "current_assets" and in current liabilities for any
// other section name, matching the account by its code.
long long TestDevServerBooks::balanceSheetLine(const json &sheet, const char *section,
                                               const char *code) {
    const json &data = sheet["data"];
    const json &lines = std::string(section) == "current_assets"
                            ? data["assets"]["current_assets"]["lines"]
                            : data["liabilities"]["current_liabilities"]["lines"];
    for (const json &line : lines)
        if (line["code"] == code)
            return paise(line["amount"]);
    // A code not listed reads as 0, so an account with no balance and one left off the sheet
    // compare the same.
    return 0;
}

void TestDevServerBooks::creditSaleWithReturnOwesTheSameEverywhere() {
    // One customer and one product; the price is then set directly in the database.
    Shop shop = newShop(1, 0, 1);
    // ₹300 on credit, then ₹100 of it back: the customer owes ₹200 everywhere.
    devserver::Db &db = m_server->db();
    // A price of 10000 paise with no GST makes three units a round ₹300 bill, so every later
    // figure is a plain multiple of ₹100.
    db.execute("UPDATE products SET selling_price_paise = 10000, gst_rate = 0 WHERE id = ?",
               {shop.products[0]});
    const json sale =
        sell(shop, shop.customers[0],
             json::array({{{"product_id", std::to_string(shop.products[0])}, {"quantity", 3}}}),
             {{"payment_method", "credit"}, {"payment_status", "pending"}});
    QCOMPARE(paise(sale["total"]), 30000LL);
    // The bill is unpaid, so returning one ₹100 unit takes it off what the bill owes instead of
    // paying money out: credited 10000, refunded 0.
    const Answer back = call("POST", "/api/v1/returns", shop.owner,
                             json{{"sale_id", sale["id"]},
                                  {"sale_item_id", sale["items"][0]["id"]},
                                  {"quantity", 1},
                                  {"reason", "CUSTOMER_REQUEST"},
                                  {"condition", "restockable"},
                                  {"idempotency_key", key()}});
    QCOMPARE(back.status, 201);
    QCOMPARE(paise(back.data()["credited_to_bill"]), 10000LL);
    QCOMPARE(paise(back.data()["refunded"]), 0LL);

    QCOMPARE(ledgerBalance(shop, "customer", shop.customers[0]), 20000LL);
    const json receivables = rows(shop, "receivables");
    QCOMPARE(receivables["data"].size(), size_t(1));
    QCOMPARE(paise(receivables["data"][0]["balance_due"]), 20000LL);
    QCOMPARE(paise(receivables["total_outstanding"]), 20000LL);
    const json sheet = call("GET", "/api/v1/accounting/balance-sheet", shop.owner).parsed;
    QCOMPARE(balanceSheetLine(sheet, "current_assets", "1100"), 20000LL);
    QVERIFY(sheet["data"]["is_balanced"].get<bool>());

    // The Payments screen takes no more than is owed, and paying it clears the ledger.
    const json pay{{"reference_type", "sale"},
                   {"reference_id", sale["id"]},
                   {"payment_mode", "cash"},
                   {"amount", 300}};
    // ₹300 against the ₹200 still owed is refused with status 400.
    QCOMPARE(call("POST", "/api/v1/payments", shop.owner, pay).status, 400);
    json exact = pay;
    exact["amount"] = 200;
    // Paying exactly the ₹200 marks the bill paid, clears the statement and removes the bill from
    // receivables.
    const Answer paid = call("POST", "/api/v1/payments", shop.owner, exact);
    QCOMPARE(paid.status, 201);
    QCOMPARE(qs(paid.data()["payment_status"]), QString("paid"));
    QCOMPARE(ledgerBalance(shop, "customer", shop.customers[0]), 0LL);
    QCOMPARE(rows(shop, "receivables")["data"].size(), size_t(0));
}

void TestDevServerBooks::returnAgainstAPaidBillIsRefundedByItsMode() {
    Shop shop = newShop(1, 0, 1);
    // ₹50 a unit with no GST: two units make a ₹100 bill, paid in full by UPI.
    m_server->db().execute(
        "UPDATE products SET selling_price_paise = 5000, gst_rate = 0 WHERE id = ?",
        {shop.products[0]});
    const json sale =
        sell(shop, shop.customers[0],
             json::array({{{"product_id", std::to_string(shop.products[0])}, {"quantity", 2}}}),
             {{"payment_method", "upi"}, {"payment_status", "paid"}});
    // Nothing is left owing on the bill, so the returned ₹50 unit is paid back as money, and the
    // refund takes the mode the bill was paid in.
    const Answer back = call("POST", "/api/v1/returns", shop.owner,
                             json{{"sale_id", sale["id"]},
                                  {"sale_item_id", sale["items"][0]["id"]},
                                  {"quantity", 1},
                                  {"reason", "DEFECTIVE"},
                                  {"condition", "damaged"},
                                  {"idempotency_key", key()}});
    QCOMPARE(back.status, 201);
    QCOMPARE(paise(back.data()["credited_to_bill"]), 0LL);
    QCOMPARE(paise(back.data()["refunded"]), 5000LL);
    QCOMPARE(qs(back.data()["refund_mode"]), QString("upi"));
    // The refund went back, so nobody owes anybody.
    QCOMPARE(ledgerBalance(shop, "customer", shop.customers[0]), 0LL);
    const json sheet = call("GET", "/api/v1/accounting/balance-sheet", shop.owner).parsed;
    QCOMPARE(balanceSheetLine(sheet, "current_assets", "1010"), 5000LL); // bank: 100 in, 50 out
    QCOMPARE(balanceSheetLine(sheet, "current_liabilities", "2200"), 0LL);
}

void TestDevServerBooks::paidPurchaseLeavesNothingOwed() {
    Shop shop = newShop(0, 1, 1);
    // Ten units at ₹40 with 5% GST make 400 + 20 = ₹420, settled at once by bank transfer.
    const Answer a =
        call("POST", "/api/v1/purchases", shop.owner,
             json{{"supplier_id", std::to_string(shop.suppliers[0])},
                  {"items", json::array({{{"product_id", std::to_string(shop.products[0])},
                                          {"quantity", 10},
                                          {"unit_price", 40},
                                          {"gst_rate", 5}}})},
                  {"payment_status", "paid"},
                  {"payment_mode", "bank_transfer"},
                  {"idempotency_key", key()}});
    QCOMPARE(a.status, 201);
    QCOMPARE(ledgerBalance(shop, "supplier", shop.suppliers[0]), 0LL);
    QCOMPARE(rows(shop, "payables")["data"].size(), size_t(0));
    const json sheet = call("GET", "/api/v1/accounting/balance-sheet", shop.owner).parsed;
    QCOMPARE(balanceSheetLine(sheet, "current_liabilities", "2000"), 0LL);
    // The bank account only paid out in this shop, so it stands at minus ₹420.
    QCOMPARE(balanceSheetLine(sheet, "current_assets", "1010"), -42000LL);
    const json statement =
        call("GET", "/api/v1/party-ledger/supplier/" + std::to_string(shop.suppliers[0]),
             shop.owner)
            .parsed;
    // The supplier's statement holds two lines, the purchase and then its payment, so the payment
    // is a line of its own and not folded into the purchase.
    QCOMPARE(statement["data"].size(), size_t(2));
    QCOMPARE(qs(statement["data"][1]["reference_type"]), QString("payment"));
}

void TestDevServerBooks::openingBalanceIsSettledFromPayments() {
    Shop shop = newShop(1, 1, 0);
    // Sets a party's balance brought forward as of sixty days ago and returns only the status; the
    // same lambda tries to change the balance again at the end.
    const auto open = [&](const char *type, std::int64_t id, double balance) {
        return call("POST", "/api/v1/party-ledger/opening-balance", shop.owner,
                    json{{"party_type", type},
                         {"party_id", std::to_string(id)},
                         {"balance", balance},
                         {"as_of_date", bd::text(bd::today() - std::chrono::days(60))}})
            .status;
    };
    // A positive balance is owed by the customer (₹1250.50); the supplier's −800 is owed by the
    // shop and appears in payables as a positive due of 80000 paise.
    QCOMPARE(open("customer", shop.customers[0], 1250.5), 200);
    QCOMPARE(open("supplier", shop.suppliers[0], -800), 200);

    // An opening balance is listed as an open document of its own, with "Opening balance" where a
    // bill number would be.
    const json owedToShop = rows(shop, "receivables")["data"];
    QCOMPARE(owedToShop.size(), size_t(1));
    QCOMPARE(qs(owedToShop[0]["sale_number"]), QString("Opening balance"));
    QCOMPARE(qs(owedToShop[0]["reference_type"]), QString("opening_balance"));
    const json owedByShop = rows(shop, "payables")["data"];
    QCOMPARE(owedByShop.size(), size_t(1));
    QCOMPARE(paise(owedByShop[0]["balance_due"]), 80000LL);

    // Pays in cash against whatever document a listed row names, by its reference type and id.
    const auto pay = [&](const json &row, double amount) {
        return call("POST", "/api/v1/payments", shop.owner,
                    json{{"reference_type", row["reference_type"]},
                         {"reference_id", row["reference_id"]},
                         {"payment_mode", "cash"},
                         {"amount", amount}});
    };
    // One paisa over the ₹1250.50 owed is refused; ₹250.50 then leaves exactly ₹1000 (100000
    // paise), and ₹1000 more clears the customer.
    QCOMPARE(pay(owedToShop[0], 1250.51).status, 400);
    QCOMPARE(pay(owedToShop[0], 250.5).status, 201);
    QCOMPARE(ledgerBalance(shop, "customer", shop.customers[0]), 100000LL);
    QCOMPARE(pay(owedToShop[0], 1000).status, 201);
    // ₹800 settles the whole of what the shop owed the supplier.
    QCOMPARE(pay(owedByShop[0], 800).status, 201);
    QCOMPARE(ledgerBalance(shop, "customer", shop.customers[0]), 0LL);
    QCOMPARE(ledgerBalance(shop, "supplier", shop.suppliers[0]), 0LL);
    QCOMPARE(rows(shop, "receivables")["data"].size(), size_t(0));
    QCOMPARE(rows(shop, "payables")["data"].size(), size_t(0));
    // Settled, it can no longer be set below what was paid against it.
    QCOMPARE(open("customer", shop.customers[0], 500), 400);
}

void TestDevServerBooks::advanceSettlesTheNextBillsFirst() {
    Shop shop = newShop(1, 1, 1);
    // ₹100 a unit with no GST, so each bill below is ₹100 times its units.
    m_server->db().execute(
        "UPDATE products SET selling_price_paise = 10000, gst_rate = 0 WHERE id = ?",
        {shop.products[0]});
    const std::string customer = std::to_string(shop.customers[0]);
    const std::string supplier = std::to_string(shop.suppliers[0]);
    // Like the opening-balance helper of the previous test, but dated thirty days ago and
    // returning the whole answer, so the error code of a refusal can be read.
    const auto open = [&](const char *type, const std::string &id, double balance) {
        return call("POST", "/api/v1/party-ledger/opening-balance", shop.owner,
                    json{{"party_type", type},
                         {"party_id", id},
                         {"balance", balance},
                         {"as_of_date", bd::text(bd::today() - std::chrono::days(30))}});
    };
    // The party's summary data, read for its advance_held figure.
    const auto summary = [&](const char *type, const std::string &id) {
        return call("GET", std::string("/api/v1/party-ledger/") + type + "/" + id + "/summary",
                    shop.owner)
            .data();
    };
    // An item list of n units of the shop's one product, ₹100 each.
    const auto units = [&](int n) {
        return json::array({{{"product_id", std::to_string(shop.products[0])}, {"quantity", n}}});
    };
    // The customer paid ₹500 ahead; the supplier was paid ₹1000 ahead.
    QCOMPARE(open("customer", customer, -500).status, 200);
    // A positive supplier balance here is money the shop paid the supplier ahead.
    QCOMPARE(open("supplier", supplier, 1000).status, 200);
    // The customer's negative ₹500 is held as an advance: 50000 paise.
    QCOMPARE(paise(summary("customer", customer)["advance_held"]), 50000LL);

    // A ₹300 bill on credit is settled by the advance whole.
    const json credit = sell(shop, shop.customers[0], units(3),
                             {{"payment_method", "credit"}, {"payment_status", "pending"}});
    // All ₹300 comes off the ₹500 advance, leaving ₹200; nothing stays due, so a bill made on
    // credit is marked paid.
    QCOMPARE(paise(credit["advance_applied"]), 30000LL);
    QCOMPARE(paise(credit["balance_due"]), 0LL);
    QCOMPARE(qs(credit["payment_status"]), QString("paid"));
    // A ₹400 bill with ₹100 taken at the counter uses the ₹200 left; ₹100 stays owed.
    const json part =
        sell(shop, shop.customers[0], units(4),
             {{"payment_method", "credit"}, {"amount_received", 100}, {"payment_mode", "cash"}});
    // Unpaid is 40000 − 10000 = 30000 paise; the advance covers min(20000, 30000) = 20000 of it,
    // leaving 10000 due and the bill partial.
    QCOMPARE(paise(part["amount_paid"]), 10000LL);
    QCOMPARE(paise(part["advance_applied"]), 20000LL);
    QCOMPARE(paise(part["balance_due"]), 10000LL);
    QCOMPARE(qs(part["payment_status"]), QString("partial"));
    // Nothing is left for the next one, which stays owed whole.
    const json next = sell(shop, shop.customers[0], units(1),
                           {{"payment_method", "credit"}, {"payment_status", "pending"}});
    QCOMPARE(paise(next["advance_applied"]), 0LL);
    QCOMPARE(paise(next["balance_due"]), 10000LL);

    // Receivables, the statement and the balance sheet agree: ₹200 owed, no advance left.
    const json receivables = rows(shop, "receivables");
    // Two open bills of ₹100 each make the ₹200; the partial bill is listed first, carrying the
    // ₹200 of advance it used.
    QCOMPARE(paise(receivables["total_outstanding"]), 20000LL);
    QCOMPARE(receivables["data"].size(), size_t(2));
    QCOMPARE(paise(receivables["data"][0]["advance_applied"]), 20000LL);
    QCOMPARE(ledgerBalance(shop, "customer", shop.customers[0]), 20000LL);
    QCOMPARE(paise(summary("customer", customer)["advance_held"]), 0LL);
    json sheet = call("GET", "/api/v1/accounting/balance-sheet", shop.owner).parsed;
    QCOMPARE(balanceSheetLine(sheet, "current_assets", "1100"), 20000LL);
    QCOMPARE(balanceSheetLine(sheet, "current_liabilities", "2300"), 0LL);
    QVERIFY(sheet["data"]["is_balanced"].get<bool>());
    // The statement says where the advance went: off the advance, onto the bill's due.
    const Answer statement = call("GET", "/api/v1/party-ledger/customer/" + customer, shop.owner);
    // Keeps only the statement lines marked as advance use, one per bill that drew on the advance;
    // two bills did, and the first line belongs to the ₹300 bill.
    json used = json::array();
    for (const json &line : statement.data())
        if (line["reference_type"] == "advance")
            used.push_back(line);
    QCOMPARE(used.size(), size_t(2));
    QCOMPARE(qs(used[0]["reference_id"]), qs(credit["id"]));
    // Each such line debits and credits the same amount, moving it off the advance and onto the
    // bill it settled.
    QCOMPARE(paise(used[0]["debit"]), 30000LL);
    QCOMPARE(paise(used[0]["credit"]), 30000LL);
    // What bills used cannot be taken back by setting the opening balance again.
    const Answer lowered = open("customer", customer, -100);
    // Setting the advance to ₹100 after all ₹500 was used is refused with its own error code, and
    // the advance held stays at nothing.
    QCOMPARE(lowered.status, 400);
    QCOMPARE(qs(lowered.parsed["code"]), QString("ADVANCE_ALREADY_USED"));
    QCOMPARE(paise(summary("customer", customer)["advance_held"]), 0LL);

    // A refund kept as credit is an advance again; a walk-in's cannot be kept.
    const json paidBill = sell(shop, shop.customers[0], units(2),
                               {{"payment_method", "upi"}, {"payment_status", "paid"}});
    // A ₹200 bill paid by UPI has one unit returned with refund_mode "credit": the ₹100 is counted
    // as refunded and becomes the customer's advance again.
    json back{{"sale_id", paidBill["id"]},
              {"sale_item_id", paidBill["items"][0]["id"]},
              {"quantity", 1},
              {"reason", "CUSTOMER_REQUEST"},
              {"condition", "restockable"},
              {"refund_mode", "credit"},
              {"idempotency_key", key()}};
    const Answer kept = call("POST", "/api/v1/returns", shop.owner, back);
    QCOMPARE(kept.status, 201);
    QCOMPARE(paise(kept.data()["refunded"]), 10000LL);
    QCOMPARE(paise(summary("customer", customer)["advance_held"]), 10000LL);
    // A walk-in sale has no customer whose advance could hold the refund.
    const json walkIn = sell(shop, std::nullopt, units(1),
                             {{"payment_method", "cash"}, {"payment_status", "paid"}});
    // The same return body is reused, changing only the sale, its line and the key, so the refusal
    // is due to the missing customer alone.
    back["sale_id"] = walkIn["id"];
    back["sale_item_id"] = walkIn["items"][0]["id"];
    back["idempotency_key"] = key();
    const Answer refused = call("POST", "/api/v1/returns", shop.owner, back);
    QCOMPARE(refused.status, 400);
    QCOMPARE(qs(refused.parsed["code"]), QString("NO_CUSTOMER_FOR_CREDIT"));

    // An unpaid ₹420 purchase comes off the supplier's ₹1000 advance; ₹580 is left.
    const Answer bought =
        call("POST", "/api/v1/purchases", shop.owner,
             json{{"supplier_id", supplier},
                  {"items", json::array({{{"product_id", std::to_string(shop.products[0])},
                                          {"quantity", 10},
                                          {"unit_price", 40},
                                          {"gst_rate", 5}}})},
                  {"payment_status", "pending"},
                  {"idempotency_key", key()}});
    QCOMPARE(bought.status, 201);
    QCOMPARE(paise(bought.data()["advance_applied"]), 42000LL);
    QCOMPARE(qs(bought.data()["payment_status"]), QString("paid"));
    QCOMPARE(rows(shop, "payables")["data"].size(), size_t(0));
    QCOMPARE(paise(summary("supplier", supplier)["advance_held"]), 58000LL);
    QCOMPARE(ledgerBalance(shop, "supplier", shop.suppliers[0]), 58000LL);
    sheet = call("GET", "/api/v1/accounting/balance-sheet", shop.owner).parsed;
    QCOMPARE(balanceSheetLine(sheet, "current_assets", "1400"), 58000LL);
    QCOMPARE(balanceSheetLine(sheet, "current_liabilities", "2000"), 0LL);
    QVERIFY(sheet["data"]["is_balanced"].get<bool>());
}

void TestDevServerBooks::salariesAreExpensedByTheirMode() {
    Shop shop = newShop(0, 0, 0);
    // An employee on ₹15000 a month; the id comes back as a string and is used in the paths below.
    const Answer hired = call("POST", "/api/v1/employees", shop.owner,
                              json{{"full_name", "Asha Patil"}, {"salary_amount", 15000}});
    QCOMPARE(hired.status, 201);
    const std::string id = hired.data()["id"];
    // Sends a salary payment dated today for the given period; net is base less deductions, with
    // no bonus.
    const auto pay = [&](const char *from, const char *to, double base, double deductions,
                         const char *method) {
        return call("POST", "/api/v1/employees/payments", shop.owner,
                    json{{"employee_id", id},
                         {"payment_date", bd::text(bd::today())},
                         {"period_start", from},
                         {"period_end", to},
                         {"base_amount", base},
                         {"deductions", deductions},
                         {"net_amount", base - deductions},
                         {"payment_method", method}});
    };
    // Paid in cash, then by bank less a deduction that was never paid out.
    QCOMPARE(pay("2026-01-01", "2026-01-31", 15000, 0, "cash").status, 201);
    // Net pay here is 15000 − 1200.50 = ₹13799.50.
    QCOMPARE(pay("2026-02-01", "2026-02-28", 15000, 1200.5, "bank_transfer").status, 201);
    // A refused payment leaves nothing in the books.
    QCOMPARE(pay("2026-02-10", "2026-02-20", 100, 0, "cash").status, 409);
    // The employee leaves; the final pay for the days worked goes by UPI.
    QCOMPARE(call("PUT", "/api/v1/employees/" + id, shop.owner,
                  json{{"full_name", "Asha Patil"},
                       {"salary_amount", 15000},
                       {"status", "resigned"},
                       {"termination_date", "2026-03-10"}})
                 .status,
             200);
    // The final pay, made after the employee is marked as having left.
    QCOMPARE(pay("2026-03-01", "2026-03-10", 4838.71, 0, "upi").status, 201);

    // A period from a far start up to today, so every salary this shop paid falls inside it.
    const std::string period = "?from=2000-01-01&to=" + bd::text(bd::today());
    const json pnl = call("GET", "/api/v1/accounting/profit-and-loss" + period, shop.owner).data();
    // Only salaries were posted, so there is one expense line, and net profit is its negative. The
    // three accepted payments net 15000 + 13799.50 + 4838.71 = ₹33638.21, 3363821 paise: the
    // deduction is not expensed.
    QCOMPARE(pnl["operating_expenses"]["lines"].size(), size_t(1));
    QCOMPARE(qs(pnl["operating_expenses"]["lines"][0]["name"]), QString("Salaries and Wages"));
    QCOMPARE(paise(pnl["operating_expenses"]["total"]), 3363821LL);
    QCOMPARE(paise(pnl["net_profit"]), -3363821LL);
    const json sheet = call("GET", "/api/v1/accounting/balance-sheet", shop.owner).parsed;
    QCOMPARE(balanceSheetLine(sheet, "current_assets", "1000"), -1500000LL);
    QCOMPARE(balanceSheetLine(sheet, "current_assets", "1010"), -1863821LL);
    QVERIFY(sheet["data"]["is_balanced"].get<bool>());
    // The trial balance over the same period must total equal debits and credits.
    const json trial = call("GET", "/api/v1/accounting/trial-balance" + period, shop.owner).parsed;
    QCOMPARE(paise(trial["data"]["total_debits"]), paise(trial["data"]["total_credits"]));

    // The entries say whose pay they were; the last one is the final pay.
    const auto entries = m_server->db().query(
        "SELECT description FROM journal_entries WHERE tenant_id = ? AND source_type = 'salary' "
        "ORDER BY id",
        {shop.tenant});
    // Read straight from the database: three salary entries for three accepted payments, so the
    // refused one posted nothing; ordered by id, the last is the final pay.
    QCOMPARE(entries.size(), size_t(3));
    // The final pay's description names the employee, the period paid and the mode.
    QCOMPARE(QString::fromStdString(entries[2].text("description")),
             QString("Final salary of Asha Patil for 2026-03-01 to 2026-03-10, paid by UPI"));
}

// Compares every amount that two or more calls report on one day: party by party, then against the
// balance sheet, the trial balance, the profit figures of several reports and the GST. Each
// comparison goes through expect, which counts it in the tally; a mismatch fails the test, and the
// caller stops the trade by checking currentTestFailed after this returns.
void TestDevServerBooks::checkBooks(const Shop &shop, const Expected &expected, int day,
                                    std::map<std::string, Tally> &tally) {
    // Counts a comparison under its name and, when the two values differ, fails with the day, the
    // name, what was compared and both values. QFAIL returns from this lambda only, so the checks
    // after a failure still run.
    const auto expect = [&](const std::string &name, long long a, long long b,
                            const std::string &what) {
        Tally &t = tally[name];
        ++t.checked;
        if (a == b) {
            ++t.held;
            return;
        }
        QFAIL(qPrintable(QString("day %1: %2: %3 is %4, against %5")
                             .arg(day)
                             .arg(QString::fromStdString(name), QString::fromStdString(what))
                             .arg(a)
                             .arg(b)));
    };

    // Dues, party by party: the statement's balance is what its open documents still owe, less
    // what it paid ahead and no bill has used yet; the advance is the one the trade left.
    const json receivables = rows(shop, "receivables");
    const json payables = rows(shop, "payables");
    // Dues per party in paise, signed as the statement is: a customer's receivables add and a
    // supplier's payables subtract, so a supplier the shop owes ₹100 sits at −10000.
    std::map<std::string, long long> owed;
    // Opening balances, unpaid and part-paid bills of one customer all add to the same key.
    for (const json &r : receivables["data"])
        owed["customer-" + r.value("customer_id", std::string())] += paise(r["balance_due"]);
    for (const json &r : payables["data"])
        owed["supplier-" + r.value("supplier_id", std::string())] -= paise(r["balance_due"]);
    long long customerAdvances = 0;
    long long supplierAdvances = 0;
    // Checks one party's summary against its dues and its expected advance, and adds that advance
    // to its side's total for the balance sheet checks below.
    const auto party = [&](const char *type, std::int64_t id) {
        const std::string k = std::string(type) + "-" + std::to_string(id);
        const Answer summary = call("GET",
                                    std::string("/api/v1/party-ledger/") + type + "/" +
                                        std::to_string(id) + "/summary",
                                    shop.owner);
        // A party with no entry in expected.advance is taken to hold no advance.
        const long long advance = expected.advance.count(k) ? expected.advance.at(k) : 0;
        const bool customer = std::string(type) == "customer";
        // A customer's statement is its dues less its advance; a supplier's is its negative dues
        // plus the advance the shop paid it. A supplier owed ₹100 that holds ₹50 of advance must
        // read −10000 + 5000 = −5000.
        expect(std::string(type) + " statement = dues - advance",
               paise(summary.data()["closing_balance"]), owed[k] + (customer ? -advance : advance),
               k);
        expect("advance held = trade's", paise(summary.data()["advance_held"]), advance, k);
        (customer ? customerAdvances : supplierAdvances) += advance;
    };
    for (const auto id : shop.customers)
        party("customer", id);
    for (const auto id : shop.suppliers)
        party("supplier", id);

    // Each list total must equal its balance sheet account, and the advances summed over parties
    // must equal the two advance accounts.
    const json sheet = call("GET", "/api/v1/accounting/balance-sheet", shop.owner).parsed;
    expect("receivables = balance sheet", paise(receivables["total_outstanding"]),
           balanceSheetLine(sheet, "current_assets", "1100"), "Accounts Receivable");
    expect("payables = balance sheet", paise(payables["total_outstanding"]),
           balanceSheetLine(sheet, "current_liabilities", "2000"), "Accounts Payable");
    expect("advances = balance sheet", customerAdvances,
           balanceSheetLine(sheet, "current_liabilities", "2300"), "Advances from Customers");
    expect("advances = balance sheet", supplierAdvances,
           balanceSheetLine(sheet, "current_assets", "1400"), "Advances to Suppliers");
    // The flag converts to 1 or 0, and only 1 passes.
    expect("balance sheet balances", sheet["data"]["is_balanced"].get<bool>(), 1, "is_balanced");

    // The same all-time period is used for every report below, so they all cover the whole of the
    // shop's trade.
    const std::string period = "?from=2000-01-01&to=" + bd::text(bd::today());
    const json trial = call("GET", "/api/v1/accounting/trial-balance" + period, shop.owner).parsed;
    expect("trial balance balances", paise(trial["data"]["total_debits"]),
           paise(trial["data"]["total_credits"]), "debits against credits");

    const json summary = call("GET", "/api/v1/reports/summary" + period, shop.owner).data();
    const json pnl = call("GET", "/api/v1/accounting/profit-and-loss" + period, shop.owner).data();
    const json intel = call("GET", "/api/v1/intelligence/profit" + period, shop.owner).data();
    const Answer csv = call("GET", "/api/v1/reports/profit-summary/export" + period, shop.owner);
    // Net revenue and gross profit from the profit and loss are what the summary, the intelligence
    // answer, the sales report and the CSV are each held against.
    std::map<std::string, long long> csvRows;
    // The CSV is read as label,value lines; a line that does not split into exactly two cells is
    // skipped, and a label it lacks reads as 0 when looked up.
    for (const QString &line : QString::fromStdString(csv.body).split('\n')) {
        const auto cells = line.split(',');
        if (cells.size() == 2)
            csvRows[cells[0].toStdString()] = std::llround(cells[1].toDouble() * 100.0);
    }
    // Revenue from the profit and loss, in paise, is the figure every other report is compared
    // with.
    const long long revenue = paise(pnl["revenue"]["total"]);
    expect("net revenue agrees", paise(summary["net_revenue"]), revenue, "reports summary");
    expect("net revenue agrees", paise(intel["revenue"]["net_revenue"]), revenue, "intelligence");
    expect("net revenue agrees", csvRows["Net Revenue"], revenue, "profit CSV");
    const json sales = call("GET", "/api/v1/reports/sales/summary" + period, shop.owner).parsed;
    expect("net revenue agrees", paise(sales["net_revenue"]), revenue, "sales report");
    const long long gross = paise(pnl["gross_profit"]);
    expect("gross profit agrees", paise(summary["gross_profit"]), gross, "reports summary");
    expect("gross profit agrees", paise(intel["gross_profit"]), gross, "intelligence");
    expect("gross profit agrees", csvRows["Gross Profit"], gross, "profit CSV");
    expect("net profit agrees", csvRows["Net Profit"], paise(pnl["net_profit"]), "profit CSV");
    // Stays 0 until a salary is posted, which matches expected.salaries starting at 0.
    long long salaries = 0;
    for (const json &line : pnl["operating_expenses"]["lines"])
        if (line["code"] == "5200")
            salaries = paise(line["amount"]);
    expect("salaries paid = profit and loss", salaries, expected.salaries, "Salaries and Wages");

    // The tax the documents add up to is what the journal holds owed on output.
    const json tax = call("GET", "/api/v1/reports/tax/summary" + period, shop.owner).parsed;
    // GST Output Payable, account 2100 of the trial balance, taken as credits less debits; the tax
    // report's GST collected less what returns gave back must equal it, and so must the summary's
    // net GST.
    long long gstOutput = 0;
    for (const json &a : trial["data"]["accounts"])
        if (a["code"] == "2100")
            gstOutput = paise(a["credit_total"]) - paise(a["debit_total"]);
    expect("GST collected = journal", paise(tax["total_gst_collected"]) - paise(tax["returns_gst"]),
           gstOutput, "GST Output Payable");
    expect("GST collected = journal", paise(summary["net_gst_collected"]), gstOutput,
           "reports summary");
}

json TestDevServerBooks::batchesAt(const Shop &shop, const std::string &warehouse,
                                   std::optional<std::int64_t> product) {
    // Asks for up to 500 batches, expired ones included, since expired lots still hold stock that
    // counts against the warehouse.
    std::string path = "/api/v1/batches?include_expired=true&limit=500&warehouse_id=" + warehouse;
    if (product)
        path += "&product_id=" + std::to_string(*product);
    return call("GET", path, shop.owner).data();
}

void TestDevServerBooks::checkStock(const Shop &shop, int day,
                                    std::map<std::string, Tally> &tally) {
    const auto expect = [&](const std::string &name, bool held, const std::string &what) {
        Tally &t = tally[name];
        ++t.checked;
        if (held) {
            ++t.held;
            return;
        }
        QFAIL(qPrintable(QString("day %1: %2: %3")
                             .arg(day)
                             .arg(QString::fromStdString(name), QString::fromStdString(what))));
    };
    // In thousandths of a unit, so that sums compare exactly.
    const auto milli = [](const json &q) { return std::llround(q.get<double>() * 1000.0); };
    std::map<std::string, long long> placed; // product id → units in warehouses and on the road
    for (const std::string &w : shop.warehouses) {
        std::map<std::string, long long> held;
        const Answer stock = call("GET", "/api/v1/warehouses/" + w + "/stock", shop.owner);
        for (const json &row : stock.data()) {
            const std::string product = row["product_id"];
            // In thousandths, 2.5 units read as 2500, so sums of fractional quantities compare as
            // integers.
            held[product] = milli(row["quantity"]);
            // A product with no row in a warehouse counts as zero there.
            placed[product] += held[product];
            expect("no warehouse below zero", held[product] >= 0,
                   "product " + product + " in warehouse " + w);
        }
        const json lots = batchesAt(shop, w);
        // A full page of 500 could mean the list was cut at the limit and the sums below missed
        // batches, so it fails the check.
        QVERIFY(lots.size() < 500);
        std::map<std::string, long long> batched;
        for (const json &b : lots) {
            expect("no batch below zero", milli(b["quantity"]) >= 0,
                   "batch " + b["batch_number"].get<std::string>());
            batched[b["product_id"]] += milli(b["quantity"]);
        }
        // A product with batches but no stock row in the warehouse reads as 0 held, so any
        // positive batch quantity fails.
        for (const auto &[product, units] : batched)
            expect("batches <= warehouse stock", units <= held[product],
                   "product " + product + " in warehouse " + w + ": batches " +
                       std::to_string(units) + ", stock " + std::to_string(held[product]));
    }
    // Each in-transit transfer is read in full for its items; those units have left one warehouse
    // without reaching the other, so they count as placed here.
    const Answer onTheRoad =
        call("GET", "/api/v1/warehouses/transfers?status=in_transit", shop.owner);
    for (const json &t : onTheRoad.data()) {
        const Answer details =
            call("GET", "/api/v1/warehouses/transfers/" + t["id"].get<std::string>(), shop.owner);
        for (const json &item : details.data()["items"])
            placed[item["product_id"]] += milli(item["quantity"]);
    }
    // Every product's total stock must equal its units in both warehouses plus those on the road;
    // a product found nowhere counts as 0 placed.
    const Answer products = call("GET", "/api/products?limit=500", shop.owner);
    for (const json &p : products.parsed["products"]) {
        const std::string id = p["id"];
        expect("warehouses + in transit = stock", placed[id] == milli(p["current_stock"]),
               "product " + id + ": placed " + std::to_string(placed[id]) + ", stock " +
                   std::to_string(milli(p["current_stock"])));
    }
}

// Runs kDays days of random trade on one shop with six customers, three suppliers and twelve
// products, checking books and stock after every day. Through the run it keeps in expected the
// advances and salaries the server should report, in done a count of each kind of event for the
// closing log, and in tally each invariant's record.
void TestDevServerBooks::randomDaysOfTradeKeepTheBooksTogether() {
    constexpr int kDays = 300;
    Shop shop = newShop(6, 3, 12);
    // A fixed seed, so each run draws the same sequence of operations and amounts.
    std::mt19937 rng(20261217);
    // Both ends are included: pick(1, 3) can give 1, 2 or 3.
    const auto pick = [&](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(rng);
    };
    const auto chance = [&](int percent) {
        return pick(1, 100) <= percent;
    };

    // Balances brought forward, some each way, before the first day: a customer and a supplier
    // who owe or are owed, and one of each who paid ahead.
    Expected expected;
    // i covers two customers and then two suppliers; i = 1 and 3 paid ahead. A customer who owes
    // takes a positive balance and a supplier the shop owes a negative one, so paying ahead flips
    // the sign. The 0.25 is added after the sign: a pick of 1000 for the customer who paid ahead
    // gives −999.75, an advance of 99975 paise.
    for (std::size_t i = 0; i < 4; ++i) {
        const bool customer = i < 2;
        const std::int64_t id = customer ? shop.customers[i] : shop.suppliers[i - 2];
        const bool ahead = i == 1 || i == 3;
        const double balance = (ahead ? -1 : 1) * (customer ? 1 : -1) * pick(500, 5000) + 0.25;
        QCOMPARE(call("POST", "/api/v1/party-ledger/opening-balance", shop.owner,
                      json{{"party_type", customer ? "customer" : "supplier"},
                           {"party_id", std::to_string(id)},
                           {"balance", balance},
                           {"as_of_date", "2026-01-01"}})
                     .status,
                 200);
        // Only the two who paid ahead get an advance in expected; the other two are dues, read
        // back from the open documents.
        if (ahead)
            expected
                .advance[std::string(customer ? "customer-" : "supplier-") + std::to_string(id)] =
                std::llround(std::abs(balance) * 100.0);
    }

    // Two employees paid week by week; the second leaves half way through and gets a final pay.
    struct Employee {
        // The employee's id as the API answered it, used in payment bodies and the removal path.
        std::string id;
        // The last day a payment covered; it starts 400 days back, so the first period begins the
        // day after that.
        bd::Day paidUpTo;
        // Set once the employee has been removed and given a final pay.
        bool left = false;
    };
    std::vector<Employee> staff;
    for (const char *name : {"Ravi Kumar", "Sunita Devi"}) {
        const Answer hired = call("POST", "/api/v1/employees", shop.owner,
                                  json{{"full_name", name}, {"salary_amount", 12000}});
        QCOMPARE(hired.status, 201);
        staff.push_back({hired.data()["id"], bd::today() - std::chrono::days(400)});
    }
    // Pays the seven days after the last paid day, or up to lastDay for a final pay. Amounts are
    // drawn in paise and sent in rupees: a base of 300000 + 25 is sent as ₹3000.25.
    const auto paySalary = [&](Employee &e, const std::optional<bd::Day> &lastDay) {
        const bd::Day start = e.paidUpTo + std::chrono::days(1);
        const bd::Day end = lastDay ? *lastDay : start + std::chrono::days(6);
        const long long base = pick(200000, 400000) + 25;
        const long long bonus = chance(20) ? pick(1000, 50000) : 0;
        const long long deductions = chance(30) ? pick(100, 20000) : 0;
        static const char *methods[] = {"bank_transfer", "cash", "upi", "cheque"};
        const Answer a = call("POST", "/api/v1/employees/payments", shop.owner,
                              json{{"employee_id", e.id},
                                   {"payment_date", bd::text(bd::today())},
                                   {"period_start", bd::text(start)},
                                   {"period_end", bd::text(end)},
                                   {"base_amount", double(base) / 100.0},
                                   {"bonus_amount", double(bonus) / 100.0},
                                   {"deductions", double(deductions) / 100.0},
                                   {"net_amount", double(base + bonus - deductions) / 100.0},
                                   {"payment_method", methods[pick(0, 3)]}});
        // Only an accepted payment moves paidUpTo and adds to expected.salaries, so the next
        // period still starts right after the last day actually paid.
        if (a.status != 201)
            return a;
        e.paidUpTo = end;
        expected.salaries += base + bonus - deductions;
        return a;
    };
    // An advance is used before anything is owed: checked on every bill and purchase.
    const auto advanceUsed = [&](std::map<std::string, Tally> &t, const std::string &party,
                                 long long unpaid, const json &applied) {
        // The advance used must be what the party holds, capped by what the document leaves unpaid
        // and never below zero: 50000 held against 30000 unpaid uses 30000 and leaves 20000; an
        // unpaid figure of zero or less uses nothing. Looking up the party here adds it with no
        // advance if it was absent.
        long long &held = expected.advance[party];
        const long long expect = std::min(held, std::max(unpaid, 0LL));
        Tally &record = t["advance used first"];
        ++record.checked;
        // The comparison adds 1 when it holds and 0 when not.
        record.held += paise(applied) == expect;
        // QVERIFY2 returns from this lambda only; each caller checks currentTestFailed and ends
        // the test.
        QVERIFY2(paise(applied) == expect,
                 qPrintable(QString("%1 used %2 of its advance of %3 on %4 unpaid")
                                .arg(QString::fromStdString(party))
                                .arg(paise(applied))
                                .arg(held)
                                .arg(unpaid)));
        // Lowered by the expected amount rather than by what the server applied.
        held -= expect;
    };

    // A second counter sells from its own warehouse, stocked by transfers and purchases.
    shop.warehouses.push_back(call("GET", "/api/v1/warehouses", shop.owner).data()[0]["id"]);
    // The first listed warehouse is index 0; this branch becomes index 1, where some sales and
    // purchases are sent by warehouse_id.
    const Answer branch = call("POST", "/api/v1/warehouses", shop.owner,
                               json{{"name", "Branch"}, {"code", "BRANCH"}});
    QCOMPARE(branch.status, 201);
    shop.warehouses.push_back(branch.data()["id"]);
    // Either warehouse with even odds, for purchases and adjustments.
    const auto anyWarehouse = [&] { return shop.warehouses[std::size_t(pick(0, 1))]; };

    // tally and done outlive the days; sales keeps each accepted sale as answered, for returns to
    // pick from; onTheRoad holds ids of dispatched transfers not yet received; lots numbers the
    // batch names.
    std::map<std::string, Tally> tally;
    std::map<std::string, int> done;
    std::vector<json> sales;
    std::vector<std::string> onTheRoad;
    int lots = 0;
    for (int day = 1; day <= kDays; ++day) {
        // Three to eight operations a day.
        const int operations = pick(3, 8);
        for (int op = 0; op < operations; ++op) {
            // A draw of 1 to 100 picks the operation by ranges: up to 38 a sale, to 50 a return,
            // to 66 a payment, to 80 a purchase, to 84 an adjustment, to 89 a salary, above that a
            // transfer. Before the first sale, draws of 39 to 50 fall to the payment branch.
            const int kind = pick(1, 100);
            if (kind <= 38) {
                json items = json::array();
                // One to three lines of one to three units of any of the twelve products; the same
                // product may appear on two lines.
                for (int l = pick(1, 3); l > 0; --l)
                    items.push_back({{"product_id", std::to_string(shop.products[pick(0, 11)])},
                                     {"quantity", pick(1, 3)}});
                // A walk-in (0) or one of the customers.
                const std::int64_t customer =
                    chance(20) ? 0 : shop.customers[std::size_t(pick(0, 5))];
                json payment;
                // 1 is paid in cash, 2 wholly on credit, 3 on credit with ₹10 to ₹200 taken by UPI
                // at the counter, 4 paid by UPI; a walk-in is always made a cash sale.
                const int how = pick(1, 4);
                if (how == 1 || customer == 0)
                    payment = {{"payment_method", "cash"}, {"payment_status", "paid"}};
                else if (how == 2)
                    payment = {{"payment_method", "credit"}, {"payment_status", "pending"}};
                else if (how == 3)
                    payment = {{"payment_method", "credit"},
                               {"amount_received", pick(10, 200)},
                               {"payment_mode", "upi"}};
                else
                    payment = {{"payment_method", "upi"}, {"payment_status", "paid"}};
                // A discount of ₹1 to ₹20 on about one sale in seven.
                if (chance(15))
                    payment["discount_amount"] = pick(1, 20);
                payment["items"] = items;
                if (customer != 0)
                    payment["customer"] = {{"id", std::to_string(customer)}};
                // About a third of sales come from the branch; the rest send no warehouse.
                if (chance(35))
                    payment["warehouse_id"] = shop.warehouses[1];
                payment["idempotency_key"] = key();
                Answer a = call("POST", "/api/v1/sales", shop.owner, payment);
                // Only a BATCH_EXPIRED refusal is retried, once, with allow_expired set and a new
                // key; any other answer goes on as it was.
                if (a.status == 409 && a.parsed.value("code", "") == "BATCH_EXPIRED") {
                    // The cashier reads the message and confirms.
                    ++done["expired batch confirmed"];
                    payment["allow_expired"] = true;
                    payment["idempotency_key"] = key();
                    a = call("POST", "/api/v1/sales", shop.owner, payment);
                }
                // Running short of stock is an expected outcome of random trade: the sale is
                // counted as refused and nothing else is checked for it.
                if (a.status == 400 && a.parsed.value("code", "") == "INSUFFICIENT_STOCK") {
                    ++done["sale refused for stock"];
                    continue;
                }
                QVERIFY2(a.status == 201, qPrintable(qs(a.parsed)));
                const json &sold = a.data()["sale"];
                // Unpaid is the total less what the counter took: a ₹400 bill with ₹100 taken
                // leaves 30000 paise for the advance check.
                if (customer != 0) {
                    advanceUsed(tally, "customer-" + std::to_string(customer),
                                paise(sold["total"]) - paise(sold["amount_paid"]),
                                sold["advance_applied"]);
                    // A failed advance check ends the test at once, before the books are compared.
                    if (QTest::currentTestFailed())
                        return;
                    // The comparison adds 1 only when some advance was applied.
                    done["sale using an advance"] += paise(sold["advance_applied"]) > 0;
                }
                // Walk-in sales are kept too, so returns may also be made against them.
                sales.push_back(sold);
                ++done["sale"];
            } else if (kind <= 50 && !sales.empty()) {
                // Any earlier sale and any of its lines, one unit at a time; the same line may be
                // drawn again until it has nothing left to return.
                const json &sale = sales[std::size_t(pick(0, int(sales.size()) - 1))];
                const json &line =
                    sale["items"][std::size_t(pick(0, int(sale["items"].size()) - 1))];
                json body{{"sale_id", sale["id"]},
                          {"sale_item_id", line["id"]},
                          {"quantity", 1},
                          {"reason", "CUSTOMER_REQUEST"},
                          {"condition", chance(60) ? "restockable" : "damaged"},
                          {"idempotency_key", key()}};
                // A named customer may keep what is paid back as credit for the next bills.
                const bool named = sale.contains("customer") && sale["customer"].contains("id");
                // Only a sale carrying a customer id may have its refund kept as credit, in about
                // three returns in ten.
                if (named && chance(30))
                    body["refund_mode"] = "credit";
                const Answer a = call("POST", "/api/v1/returns", shop.owner, body);
                // A line already returned in full answers RETURN_QUANTITY_EXCEEDED; that refusal
                // is allowed, and any other fails the test.
                QVERIFY2(a.status == 201 ||
                             a.parsed.value("code", "") == "RETURN_QUANTITY_EXCEEDED",
                         qPrintable(qs(a.parsed)));
                done["return"] += a.status == 201;
                // Only a return sent with refund_mode "credit" and accepted adds its refunded
                // amount to the customer's advance; a refund of 0 changes nothing.
                if (a.status == 201 && body.contains("refund_mode")) {
                    expected.advance["customer-" + sale["customer"]["id"].get<std::string>()] +=
                        paise(a.data()["refunded"]);
                    ++done["return kept as credit"];
                }
            } else if (kind <= 66) {
                // Six times in ten an open customer document, otherwise a supplier's; with none
                // open, the operation is skipped.
                const bool customer = chance(60);
                const json open = rows(shop, customer ? "receivables" : "payables")["data"];
                if (open.empty())
                    continue;
                const json &row = open[std::size_t(pick(0, int(open.size()) - 1))];
                const long long due = paise(row["balance_due"]);
                // Half the time the whole due, otherwise 10% to 90% of it rounded down, never
                // below one paisa: 12345 paise at 50% pays 6172.
                const long long amount = chance(50) ? due : std::max(1LL, due * pick(10, 90) / 100);
                const Answer a = call("POST", "/api/v1/payments", shop.owner,
                                      json{{"reference_type", row["reference_type"]},
                                           {"reference_id", row["reference_id"]},
                                           {"payment_mode", chance(50) ? "cash" : "bank_transfer"},
                                           {"amount", double(amount) / 100.0}});
                // A payment is never more than the due just read, so it must be accepted.
                QVERIFY2(a.status == 201, qPrintable(qs(a.parsed)));
                ++done["payment"];
            } else if (kind <= 80) {
                json items = json::array();
                for (int l = pick(1, 2); l > 0; --l) {
                    // Five to twenty units at ₹15.50 to ₹90.50, with GST of 5% or 18%.
                    json item{{"product_id", std::to_string(shop.products[pick(0, 11)])},
                              {"quantity", pick(5, 20)},
                              {"unit_price", pick(15, 90) + 0.5},
                              {"gst_rate", chance(50) ? 5 : 18}};
                    // Some goods come in lots; a few of them already past their date.
                    if (chance(40)) {
                        // About four lines in ten come as a named lot; batch names stay distinct
                        // through the run.
                        item["batch_number"] = "LOT-" + std::to_string(++lots);
                        // One lot in ten is already 1 to 30 days past its expiry, which later
                        // sales from it must confirm; the rest expire 5 to 400 days ahead.
                        item["expiry_date"] =
                            bd::text(bd::today() + std::chrono::days(chance(10) ? -pick(1, 30)
                                                                                : pick(5, 400)));
                    }
                    items.push_back(item);
                }
                const std::int64_t supplier = shop.suppliers[std::size_t(pick(0, 2))];
                // Each purchase goes to either warehouse, about four in ten marked paid, one in
                // five with a discount of ₹1 to ₹30.
                json body{{"supplier_id", std::to_string(supplier)},
                          {"items", items},
                          {"warehouse_id", anyWarehouse()},
                          {"payment_status", chance(40) ? "paid" : "pending"},
                          {"idempotency_key", key()}};
                if (chance(20))
                    body["discount_amount"] = pick(1, 30);
                const Answer a = call("POST", "/api/v1/purchases", shop.owner, body);
                QVERIFY2(a.status == 201, qPrintable(qs(a.parsed)));
                // Only a pending purchase is checked against the advance, with its whole total as
                // the unpaid figure.
                if (body["payment_status"] == "pending") {
                    advanceUsed(tally, "supplier-" + std::to_string(supplier),
                                paise(a.data()["total_amount"]), a.data()["advance_applied"]);
                    if (QTest::currentTestFailed())
                        return;
                    done["purchase using an advance"] += paise(a.data()["advance_applied"]) > 0;
                }
                ++done["purchase"];
            } else if (kind <= 84) {
                // A count correction of one to five units up or down in either warehouse; a drop
                // below what is held is refused and counted, not failed.
                const Answer a = call(
                    "POST", "/api/v1/adjustments", shop.owner,
                    json{{"product_id", std::to_string(shop.products[std::size_t(pick(0, 11))])},
                         {"quantity", chance(50) ? pick(1, 5) : -pick(1, 5)},
                         {"reason", "COUNT_CORRECTION"},
                         {"warehouse_id", anyWarehouse()},
                         {"idempotency_key", key()}});
                if (a.status == 400 && a.parsed.value("code", "") == "INSUFFICIENT_STOCK") {
                    ++done["adjustment refused for stock"];
                    continue;
                }
                // Either 200 or 201 counts as accepted.
                QVERIFY2(a.status == 200 || a.status == 201, qPrintable(qs(a.parsed)));
                ++done["adjustment"];
            } else if (kind <= 89) {
                // Wages go out; half way through the second employee leaves and is paid up to
                // the last working day, and never again.
                Employee &e = staff[std::size_t(day > kDays / 2 ? 0 : pick(0, 1))];
                // From day 151 on only the first employee is paid in this branch; the left flag
                // makes the second's removal and final pay happen once.
                const Answer a = paySalary(e, std::nullopt);
                QVERIFY2(a.status == 201, qPrintable(qs(a.parsed)));
                ++done["salary"];
                if (day > kDays / 2 && !staff[1].left) {
                    staff[1].left = true;
                    const Answer gone =
                        call("DELETE", "/api/v1/employees/" + staff[1].id, shop.owner);
                    QCOMPARE(gone.status, 200);
                    // The final pay runs from the day after the last paid week up to today.
                    const Answer last = paySalary(staff[1], bd::today());
                    QVERIFY2(last.status == 201, qPrintable(qs(last.parsed)));
                    ++done["final salary"];
                }
            } else if (!onTheRoad.empty() && chance(50)) {
                // A transfer on the road arrives, now and then short.
                const std::size_t n = std::size_t(pick(0, int(onTheRoad.size()) - 1));
                // One transfer on the road, half the time when there are any.
                const std::string id = onTheRoad[n];
                // Taken off the list before it is received, so it is never picked again.
                onTheRoad.erase(onTheRoad.begin() + std::ptrdiff_t(n));
                json received = json::array();
                // About one in seven arrives one unit short on every line, never below zero: a
                // line of 3 units is received as 2.
                const bool shortfall = chance(15);
                const Answer sent =
                    call("GET", "/api/v1/warehouses/transfers/" + id, shop.owner);
                for (const json &item : sent.data()["items"])
                    received.push_back(
                        {{"item_id", item["id"]},
                         {"received_quantity",
                          std::max(0.0, item["quantity"].get<double>() - (shortfall ? 1 : 0))}});
                const Answer a =
                    call("POST", "/api/v1/warehouses/transfers/" + id + "/receive", shop.owner,
                         json{{"items", received}});
                QVERIFY2(a.status == 200, qPrintable(qs(a.parsed)));
                ++done[shortfall ? "transfer received short" : "transfer received"];
            } else {
                // Goods go to the other warehouse, half the time as a whole batch or part of one.
                const bool out = chance(60);
                // Six times in ten from the first warehouse to the branch, otherwise back.
                const std::string from = shop.warehouses[out ? 0 : 1];
                const std::string to = shop.warehouses[out ? 1 : 0];
                const std::int64_t product = shop.products[std::size_t(pick(0, 11))];
                json item{{"product_id", std::to_string(product)}, {"quantity", pick(1, 10)}};
                // Half the time the transfer names a batch held at the source.
                if (chance(50)) {
                    // Only batches holding at least one whole unit are candidates.
                    json held = json::array();
                    for (const json &b : batchesAt(shop, from, product))
                        if (b["quantity"].get<double>() >= 1)
                            held.push_back(b);
                    if (!held.empty()) {
                        const json &b = held[std::size_t(pick(0, int(held.size()) - 1))];
                        item["batch_number"] = b["batch_number"];
                        // Up to the batch's whole units: a batch of 4.6 allows 1 to 4.
                        item["quantity"] = pick(1, int(b["quantity"].get<double>()));
                    }
                }
                // A transfer of one line, with empty notes.
                const Answer made = call("POST", "/api/v1/warehouses/transfers", shop.owner,
                                         json{{"from_warehouse_id", from},
                                              {"to_warehouse_id", to},
                                              {"notes", ""},
                                              {"items", json::array({item})}});
                QVERIFY2(made.status == 201, qPrintable(qs(made.parsed)));
                const std::string id = made.data()["id"];
                // About one in ten is cancelled instead of dispatched; a dispatch refused for
                // stock is counted and skipped.
                const Answer sent = call("POST", "/api/v1/warehouses/transfers/" + id +
                                                     (chance(10) ? "/cancel" : "/dispatch"),
                                         shop.owner);
                if (sent.status == 400 && sent.parsed.value("code", "") == "INSUFFICIENT_STOCK") {
                    ++done["transfer refused for stock"];
                    continue;
                }
                QVERIFY2(sent.status == 200, qPrintable(qs(sent.parsed)));
                // Only a transfer the server reports in transit is tracked; a cancelled one moves
                // no stock and is left out.
                if (sent.data()["status"] == "in_transit") {
                    onTheRoad.push_back(id);
                    ++done[item.contains("batch_number") ? "transfer of a batch" : "transfer"];
                }
            }
        }
        // Books and then stock after every day; the first failure ends the test, so its message
        // names the first day that disagreed.
        checkBooks(shop, expected, day, tally);
        if (QTest::currentTestFailed())
            return;
        checkStock(shop, day, tally);
        if (QTest::currentTestFailed())
            return;
    }

    // One log line with the count of each kind of event, then a table of every invariant with how
    // often it was checked and how often it held.
    QString log = QString("%1 days of trade:").arg(kDays);
    for (const auto &[what, n] : done)
        log += QString(" %1 %2,").arg(n).arg(QString::fromStdString(what));
    qInfo().noquote() << log;
    // A width of −34 left-aligns the name in 34 columns; the widths of 8 right-align the counts.
    qInfo().noquote() << QString("%1 %2 %3").arg("invariant", -34).arg("checked", 8).arg("held", 8);
    for (const auto &[name, t] : tally)
        qInfo().noquote() << QString("%1 %2 %3")
                                 .arg(QString::fromStdString(name), -34)
                                 .arg(t.checked, 8)
                                 .arg(t.held, 8);
}

void TestDevServerBooks::cashierSeesNoCostFigures() {
    Shop shop = newShop(0, 0, 1);
    // The staff token's summary must hold net revenue but none of the cost, margin and purchase
    // GST fields.
    const json summary = call("GET", "/api/v1/reports/summary", shop.staff).data();
    QVERIFY(summary.contains("net_revenue"));
    for (const char *field :
         {"cogs", "gross_profit", "gross_margin_pct", "gst_paid_purchases", "net_gst_liability"})
        QVERIFY2(!summary.contains(field), field);
    // The owner's summary for the same shop does carry the cost of goods, so the absence above is
    // down to the role.
    QVERIFY(call("GET", "/api/v1/reports/summary", shop.owner).data().contains("cogs"));
}

// Loads a database file from a fixture made before the journal, starts a server on it and checks
// the payments, dues, balance sheet and salary it reports; a restart must then post no journal
// entry twice.
void TestDevServerBooks::databaseMadeBeforeTheJournalIsBroughtOver() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("shop.sqlite").toStdString();
    QFile fixture(QFINDTESTDATA("fixtures/before-journal.sql"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    {
        // The Db closes at the end of this block, before any server opens the same file.
        devserver::Db db(path);
        db.executeScript(fixture.readAll().constData());
    }

    // Starts a server on the fixture's file; the result of start() is not checked here.
    const auto open = [&] {
        devserver::Options options;
        options.dbPath = path;
        options.fastPasswordHashing = true;
        auto server = std::make_unique<devserver::Server>(options);
        server->start();
        return server;
    };
    auto server = open();
    Shop shop;
    // The fixture's tenant is 1; a new owner user is made there to get a token.
    shop.tenant = 1;
    shop.owner = server->issueToken(server->createUser(1, "owner@gupta.test", "pw", "owner"));
    const auto get = [&](const std::string &path) {
        return devtest::call(server->port(), "GET", path, shop.owner).parsed;
    };

    // Every payment kept under its own id; the purchase marked paid got the payment it lacked.
    const auto payments = server->db().query("SELECT id, reference_type, amount_paise FROM "
                                             "payments ORDER BY id");
    // Two payments: the first keeps id 1, and the second belongs to a purchase, 63000 paise.
    QCOMPARE(payments.size(), size_t(2));
    QCOMPARE(payments[0].integer("id"), std::int64_t{1});
    QCOMPARE(QString::fromStdString(payments[1].text("reference_type")), QString("purchase"));
    QCOMPARE(payments[1].integer("amount_paise"), std::int64_t{63000});

    // The customer owes the opening balance and what the bill still owes (the old return went
    // back in cash); the shop owes the supplier its opening balance and the unpaid purchase.
    const json receivables = get("/api/v1/payments/receivables");
    QCOMPARE(paise(receivables["total_outstanding"]), 87050LL);
    QCOMPARE(ledgerBalance(shop, "customer", 1, server->port()), 87050LL);
    const json payables = get("/api/v1/payments/payables");
    QCOMPARE(paise(payables["total_outstanding"]), 121000LL);
    // The shop's debt to the supplier is positive in payables and negative in the supplier's
    // statement.
    QCOMPARE(ledgerBalance(shop, "supplier", 1, server->port()), -121000LL);
    const json sheet = get("/api/v1/accounting/balance-sheet");
    QVERIFY(sheet["data"]["is_balanced"].get<bool>());
    QCOMPARE(balanceSheetLine(sheet, "current_assets", "1100"), 87050LL);
    QCOMPARE(balanceSheetLine(sheet, "current_liabilities", "2000"), 121000LL);
    // The salary paid before the journal is in the books, out of the till.
    const json pnl =
        get("/api/v1/accounting/profit-and-loss?from=2026-11-01&to=2026-11-01")["data"];
    // The profit and loss for the single day the salary was paid holds one expense line, code
    // 5200, of ₹12500.
    QCOMPARE(pnl["operating_expenses"]["lines"].size(), size_t(1));
    QCOMPARE(qs(pnl["operating_expenses"]["lines"][0]["code"]), QString("5200"));
    QCOMPARE(paise(pnl["operating_expenses"]["total"]), 1250000LL);

    // Started again, nothing is posted twice.
    const auto entries = [&](devserver::Server &s) {
        // The number of journal entries in the whole file.
        return s.db().queryOne("SELECT COUNT(*) AS n FROM journal_entries")->integer("n");
    };
    const std::int64_t before = entries(*server);
    // The first server is destroyed before the second opens the file.
    server.reset();
    server = open();
    QCOMPARE(entries(*server), before);
}

// Loads a database kept in rupees from a fixture and lets the server convert it. Checks that
// amounts read back as integer paise under the ids they had, agree with the journal, that no money
// column is left REAL, that the calls answer the old rupee figures, and that opening again or
// migrating again changes nothing.
void TestDevServerBooks::databaseKeptInRupeesMovesToPaiseOnce() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("shop.sqlite").toStdString();
    QFile fixture(QFINDTESTDATA("fixtures/before-paise.sql"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    {
        devserver::Db db(path);
        db.executeScript(fixture.readAll().constData());
    }
    const auto open = [&] {
        devserver::Options options;
        options.dbPath = path;
        options.fastPasswordHashing = true;
        auto server = std::make_unique<devserver::Server>(options);
        server->start();
        return server;
    };
    auto server = open();
    devserver::Db &db = server->db();

    // Amounts read back to the paisa, under the ids they had.
    struct Case {
        // Each case names a table, a money column, a row id and the integer the column must hold
        // there.
        const char *table;
        const char *column;
        std::int64_t id;
        std::int64_t paise;
    };
    static const Case cases[] = {
        {"payments", "amount_paise", 238, 753000},
        {"payments", "amount_paise", 242, 20532},
        {"party_opening_balances", "balance_paise", 8, -180000},
        {"party_opening_balances", "balance_paise", 9, 425075},
        {"party_opening_balances", "balance_paise", 11, -1275050},
        {"sales", "subtotal_paise", 245, 98800},
        {"sales", "gst_total_paise", 245, 9464},
        {"sales", "cgst_paise", 245, 4732},
        {"sales", "total_paise", 245, 108264},
        {"sales", "amount_paid_paise", 245, 54000},
        {"sale_items", "gst_amount_paise", 628, 6264},
        {"sale_items", "cgst_amount_paise", 628, 3132},
        {"sale_items", "total_paise", 628, 41064},
        {"sale_items", "unit_cost_paise", 627, 56000},
        {"sale_items", "list_price_paise", 627, 64000},
        {"returns", "taxable_amount_paise", 8, 64000},
        {"returns", "refund_amount_paise", 8, 67200},
        {"purchases", "total_amount_paise", 12, 1507488},
        {"purchases", "amount_paid_paise", 12, 753000},
        {"purchase_items", "unit_price_paise", 32, 4800},
        {"purchase_items", "gst_amount_paise", 32, 14688},
        {"purchase_items", "total_paise", 32, 96288},
        {"products", "cost_price_paise", 240, 56000},
        {"products", "selling_price_paise", 241, 5800},
        {"products", "mrp_paise", 242, 1400000},
        {"batches", "cost_price_paise", 1, 4800},
        {"batches", "mrp_paise", 1, 6500},
    };
    // Each case must be stored with SQLite's integer type and hold exactly the expected value; a
    // missing row fails with the table's name.
    for (const Case &c : cases) {
        const auto row = db.queryOne(std::string("SELECT ") + c.column + " AS paise, typeof(" +
                                         c.column + ") AS kind FROM " + c.table + " WHERE id = ?",
                                     {c.id});
        QVERIFY2(row, c.table);
        QCOMPARE(QString::fromStdString(row->text("kind")), QString("integer"));
        QCOMPARE(row->integer("paise"), c.paise);
    }
    // Every amount agrees with the journal the old release posted from the rupees.
    const auto disagreeing = [&](const char *sql) {
        // Runs a counting query and returns its n.
        return db.queryOne(sql)->integer("n");
    };
    // Counts payments whose amount differs from the debits of their payment entry; none may.
    QCOMPARE(disagreeing("SELECT COUNT(*) AS n FROM payments p WHERE p.amount_paise <> (SELECT "
                         "SUM(l.debit_paise) FROM journal_lines l JOIN journal_entries e ON "
                         "e.id = l.entry_id WHERE e.source_type = 'payment' AND "
                         "e.source_id = p.id)"),
             std::int64_t{0});
    // An opening balance is signed, while its entry's debits are not, hence ABS.
    QCOMPARE(disagreeing("SELECT COUNT(*) AS n FROM party_opening_balances o WHERE "
                         "ABS(o.balance_paise) <> (SELECT SUM(l.debit_paise) FROM journal_lines "
                         "l JOIN journal_entries e ON e.id = l.entry_id WHERE e.source_type = "
                         "'opening_balance' AND e.source_id = o.id)"),
             std::int64_t{0});
    // The journal line of an account in a document's entry, for the documents of a kind.
    const auto offTheJournal = [&](const std::string &table, const std::string &column,
                                   const std::string &source, const std::string &account,
                                   const std::string &side) {
        // Counts documents of a kind whose column differs from the sum of one side of one
        // account's lines in their own entries; COALESCE makes a document with no such line
        // compare against 0.
        return disagreeing(("SELECT COUNT(*) AS n FROM " + table + " d WHERE d." + column +
                            " <> (SELECT COALESCE(SUM(l." + side +
                            "_paise), 0) FROM "
                            "journal_lines l JOIN journal_entries e ON e.id = l.entry_id WHERE "
                            "e.source_type = '" +
                            source +
                            "' AND e.source_id = d.id AND "
                            "l.account_code = '" +
                            account + "')")
                               .c_str());
    };
    QCOMPARE(offTheJournal("sales", "subtotal_paise", "sale", "4000", "credit"), std::int64_t{0});
    QCOMPARE(offTheJournal("sales", "gst_total_paise", "sale", "2100", "credit"), std::int64_t{0});
    QCOMPARE(offTheJournal("returns", "taxable_amount_paise", "return", "4100", "debit"),
             std::int64_t{0});
    QCOMPARE(offTheJournal("purchases", "tax_amount_paise", "purchase", "1300", "debit"),
             std::int64_t{0});
    // The row counts of payments and sale lines are fixed as well.
    QCOMPARE(db.queryOne("SELECT COUNT(*) AS n FROM payments")->integer("n"), std::int64_t{17});
    QCOMPARE(db.queryOne("SELECT COUNT(*) AS n FROM sale_items")->integer("n"), std::int64_t{27});
    // No money column is left in rupees: what stays REAL are quantities and rates.
    for (const char *table : {"payments", "party_opening_balances", "sales", "sale_items",
                              "returns", "purchases", "purchase_items", "products", "batches"})
        for (const Row &c : db.query(std::string("SELECT name FROM pragma_table_info('") + table +
                                     "') WHERE type = 'REAL'"))
            QVERIFY2(c.text("name").starts_with("quantity") || c.text("name") == "gst_rate" ||
                         c.text("name").find("stock") != std::string::npos,
                     (std::string(table) + "." + c.text("name")).c_str());

    // What the calls answer is what they answered in rupees.
    const std::string owner =
        server->issueToken(server->createUser(2, "owner@kaveri.test", "pw", "owner"));
    // Asks for receivables with a token in tenant 2.
    const Answer opening =
        devtest::call(server->port(), "GET", "/api/v1/payments/receivables", owner);
    bool found = false;
    // The opening-balance row of customer "28" must read 4250.75 rupees as a JSON number.
    for (const json &row : opening.parsed["data"])
        if (row["reference_type"] == "opening_balance" && row["customer_id"] == "28") {
            QCOMPARE(row["balance_due"].get<double>(), 4250.75);
            found = true;
        }
    QVERIFY(found);
    // A price never set stays unset; the rest read back as texts to the paisa.
    QVERIFY(db.queryOne("SELECT cost_price_paise FROM batches WHERE id = 2")
                ->isNull("cost_price_paise"));
    // The product listing with the same token; price fields come back as text with two decimals.
    const json soap =
        devtest::call(server->port(), "GET", "/api/products?limit=10", owner).parsed["products"];
    bool listed = false;
    for (const json &p : soap)
        if (p["id"] == "241") {
            QCOMPARE(qs(p["selling_price"]), QString("58.00"));
            QCOMPARE(qs(p["cost_price"]), QString("48.00"));
            listed = true;
        }
    QVERIFY(listed);

    // Opened again, or told to run again, it changes nothing.
    const auto snapshot = [&](devserver::Db &d) {
        // Sums each case's column over its whole table and appends the count of journal entries; a
        // table with several case columns adds one sum per column. Two equal snapshots mean no
        // amount moved and no entry was added.
        std::string text;
        for (const Case &c : cases)
            text += std::to_string(d.queryOne(std::string("SELECT COUNT(*) AS n, SUM(") + c.column +
                                              ") AS sum FROM " + c.table)
                                       ->integer("sum")) +
                    ",";
        return text + std::to_string(
                          d.queryOne("SELECT COUNT(*) AS n FROM journal_entries")->integer("n"));
    };
    // Taken on the converted file before the server restarts.
    const std::string migrated = snapshot(db);
    server.reset();
    server = open();
    QCOMPARE(snapshot(server->db()), migrated);
    // With user_version reset to 0, migrate is run again directly on data already in paise; the
    // amounts and entry count must not change, and user_version must end above 0.
    server->db().execute("PRAGMA user_version = 0");
    devserver::migrate(server->db());
    QCOMPARE(snapshot(server->db()), migrated);
    QVERIFY(server->db().queryOne("PRAGMA user_version")->integer("user_version") > 0);
}

// Runs the tests without a GUI application; the moc include provides the meta-object code for the
// Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(TestDevServerBooks)
#include "tst_devserver_books.moc"
