// The local back end's statements of account: customers' and suppliers' entries with their
// running balances, the all-time summary and opening balances, called over HTTP on a free
// loopback port in this process.

#include "devserver/BusinessDay.h"
#include "devserver/Db.h"
#include "devserver/Server.h"
#include "devserver/books/Postings.h"
#include "devserver/routes/Customers.h"
#include "devserver/routes/Purchases.h"

#include "HttpCall.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

using devtest::Answer;
using devtest::qs;
using nlohmann::json;
namespace bd = devserver::businessday;

namespace {

// One tenant with a token for each of the owner, manager and staff roles, plus the ids of one
// customer and one supplier created under it.
struct Shop {
    std::int64_t tenant = 0;
    std::string owner;
    std::string manager;
    std::string staff;
    std::int64_t customer = 0;
    std::int64_t supplier = 0;
};

// Turns a count of days back from bd::today() into date text, so daysAgo(0) is today. Tests place
// entries relative to the run day, so a period such as from=daysAgo(20) holds the same entries
// whatever day the tests run.
std::string daysAgo(int days) {
    return bd::text(bd::today() - std::chrono::days(days));
}

} // namespace

// Harness for the ledger routes. initTestCase starts one server that every slot shares. Each test
// builds its own shop with newShop, so no test sees another test's entries. Helpers write bills,
// payments, returns and purchases straight into the database and book them, and the statements are
// then read over HTTP.
class TestDevServerLedger : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void customerBalanceCarriesEntriesBeforeThePeriod();
    void supplierIsCreditedWithPurchasesAndDebitedWithPayments();
    void openingBalanceIsReplacedWhenSetAgain();
    void statementPagesCountTheWholePeriod();
    void refusals_data();
    void refusals();

private:
    // Sends the request to the port of the shared server, so initTestCase must have started it
    // first. An empty token is passed through as is, and the refusal rows rely on that for the
    // unauthenticated caller.
    Answer call(const std::string &method, const std::string &path, const std::string &token,
                const std::optional<json> &body = std::nullopt);
    Shop newShop();
    std::int64_t sale(const Shop &shop, std::int64_t customer, const std::string &day,
                      double total);
    void pay(const Shop &shop, const char *type, std::int64_t id, const std::string &day,
             double amount);
    void giveBack(const Shop &shop, std::int64_t saleId, const std::string &day, double refund,
                  const char *status = "approved");
    std::int64_t purchase(const Shop &shop, const std::string &day, double total);
    json statement(const Shop &shop, const std::string &path);

    // Created and started once in initTestCase and shared by all slots, so data from earlier tests
    // stays in its database.
    std::unique_ptr<devserver::Server> m_server;
    // Counter shared by newShop, sale, giveBack and purchase. Every call bumps it, so user emails,
    // shop names, document numbers and sequence numbers stay unique across the whole run, even
    // when one test makes two shops.
    int m_next = 0;
};

Answer TestDevServerLedger::call(const std::string &method, const std::string &path,
                                 const std::string &token, const std::optional<json> &body) {
    return devtest::call(m_server->port(), method, path, token, body);
}

Shop TestDevServerLedger::newShop() {
    Shop shop;
    const std::string n = std::to_string(++m_next);
    shop.tenant = m_server->createTenant("Ledger Shop " + n);
    const auto user = [&](const char *role) {
        return m_server->issueToken(
            m_server->createUser(shop.tenant, std::string(role) + n + "@ledger.test", "pw", role));
    };
    shop.owner = user("owner");
    shop.manager = user("manager");
    shop.staff = user("staff");
    devserver::customers::NewCustomer c;
    c.name = "Asha Patil";
    // The customer and supplier are made by calling the route modules' functions directly rather
    // than over HTTP, under this shop's tenant.
    shop.customer = devserver::customers::createCustomer(m_server->db(), shop.tenant, c);
    devserver::purchases::NewSupplier s;
    s.name = "Deccan Traders";
    shop.supplier = devserver::purchases::createSupplier(m_server->db(), shop.tenant, s);
    return shop;
}

// Writes an unpaid credit bill with one line item straight into the tables, then books it with
// postSale and returns the sale id. GST is zero, so subtotal and total are the same: 500 rupees
// becomes 50000 paise in both.
std::int64_t TestDevServerLedger::sale(const Shop &shop, std::int64_t customer,
                                       const std::string &day, double total) {
    const int n = ++m_next;
    const std::string number = "INV-" + std::to_string(n);
    // Rounding rather than truncating keeps amounts such as 0.29 * 100, which is 28.999… in
    // floating point, at 29 paise.
    const std::int64_t paise = std::llround(total * 100);
    const std::int64_t id = m_server->db().insert(
        "INSERT INTO sales (tenant_id, sale_number, invoice_number, financial_year, invoice_seq, "
        "sale_date, customer_id, gst_type, subtotal_paise, gst_total_paise, cgst_paise, "
        "sgst_paise, igst_paise, total_paise, payment_method, payment_status, created_at) "
        "VALUES (?, ?, ?, '2026-27', ?, ?, ?, 'intra', ?, 0, 0, 0, 0, ?, 'credit', 'unpaid', ?)",
        {shop.tenant, number, number, std::int64_t{n}, day, customer, paise, paise,
         day + "T10:00:00.000Z"});
    m_server->db().insert(
        "INSERT INTO sale_items (tenant_id, sale_id, product_name, quantity, unit_price_paise, "
        "gst_rate, subtotal_paise, gst_amount_paise, cgst_amount_paise, sgst_amount_paise, "
        "igst_amount_paise, total_paise) VALUES (?, ?, 'Toor Dal 1kg', 1, ?, 0, ?, 0, 0, 0, 0, ?)",
        {shop.tenant, id, paise, paise, paise});
    // Posting is given only the sale id, so it runs after both the bill and its item row exist.
    devserver::books::postSale(m_server->db(), shop.tenant, id);
    return id;
}

// Records a UPI payment against a sale or a purchase, chosen by type, and books it with
// postPayment using the new payment row's id. Its created_at is noon, later than the 10:00 bills
// and the 09:00 purchases written by the other helpers.
void TestDevServerLedger::pay(const Shop &shop, const char *type, std::int64_t id,
                              const std::string &day, double amount) {
    devserver::books::postPayment(
        m_server->db(), shop.tenant,
        m_server->db().insert(
            "INSERT INTO payments (tenant_id, reference_type, reference_id, amount_paise, "
            "payment_mode, payment_date, created_at) VALUES (?, ?, ?, ?, 'upi', ?, ?)",
            {shop.tenant, std::string(type), id, std::int64_t(std::llround(amount * 100)), day,
             day + "T12:00:00.000Z"}));
}

// Records a return of the bill's single item. The credited part is what the bill still owes,
// capped at the refund, and the rest counts as refunded. A rejected return credits nothing.
void TestDevServerLedger::giveBack(const Shop &shop, std::int64_t saleId, const std::string &day,
                                   double refund, const char *status) {
    const int n = ++m_next;
    const auto item =
        m_server->db().queryOne("SELECT id FROM sale_items WHERE sale_id = ?", {saleId});
    // What the bill still owes is taken off it; the rest would be paid back.
    const auto bill = m_server->db().queryOne(
        "SELECT total_paise - amount_paid_paise - credited_paise AS owed FROM sales WHERE id = ?",
        {saleId});
    const std::int64_t paise = std::llround(refund * 100);
    // Worked case from the first test: the second bill owes 30000 paise and the refund is 10000,
    // so the credit is clamp(30000, 0, 10000) = 10000 and nothing is refunded. The rejected 50
    // rupees gives a credit of 0 and a refund of 5000. The lower bound of 0 keeps a bill that is
    // already over-credited from giving a negative credit.
    const std::int64_t credited =
        std::string(status) == "rejected" ? 0 : std::clamp<std::int64_t>(bill->integer("owed"), 0, paise);
    // The sale's credited total is raised before the return row is written, so a later return
    // against the same bill sees the smaller amount still owed.
    m_server->db().execute("UPDATE sales SET credited_paise = credited_paise + ? WHERE id = ?",
                           {credited, saleId});
    devserver::books::postReturn(
        m_server->db(), shop.tenant,
        m_server->db().insert(
            "INSERT INTO returns (tenant_id, return_number, financial_year, return_seq, "
            "return_date, sale_id, sale_item_id, product_name, quantity_returned, reason, "
            "condition, taxable_amount_paise, gst_amount_paise, refund_amount_paise, status, "
            "created_at, "
            "credited_paise, refunded_paise) VALUES (?, ?, '2026-27', ?, ?, ?, ?, "
            "'Toor Dal 1kg', 1, 'damaged', 'damaged', ?, 0, ?, ?, ?, ?, ?)",
            {shop.tenant, "RET-" + std::to_string(n), std::int64_t{n}, day, saleId,
             item->integer("id"), paise, paise, std::string(status), day + "T15:00:00.000Z",
             credited, paise - credited}));
}

// Writes a pending purchase from the shop's supplier with no tax, so subtotal and total are equal,
// then books it with postPurchase and returns its id.
std::int64_t TestDevServerLedger::purchase(const Shop &shop, const std::string &day,
                                           double total) {
    const int n = ++m_next;
    const std::int64_t id = m_server->db().insert(
        "INSERT INTO purchases (tenant_id, purchase_number, financial_year, purchase_seq, "
        "purchase_date, supplier_id, subtotal_paise, tax_amount_paise, total_amount_paise, "
        "payment_status, created_at) VALUES (?, ?, '2026-27', ?, ?, ?, ?, 0, ?, 'pending', ?)",
        {shop.tenant, "PUR-" + std::to_string(n), std::int64_t{n}, day, shop.supplier,
         std::int64_t(std::llround(total * 100)), std::int64_t(std::llround(total * 100)),
         day + "T09:00:00.000Z"});
    devserver::books::postPurchase(m_server->db(), shop.tenant, id);
    return id;
}

// Reads a statement as the owner. On a status other than 200 it logs the status and body but still
// returns the parsed body, so the caller's QCOMPARE reports which value went wrong.
json TestDevServerLedger::statement(const Shop &shop, const std::string &path) {
    const Answer a = call("GET", path, shop.owner);
    if (a.status != 200)
        qWarning() << "statement" << a.status << qs(a.parsed);
    return a.parsed;
}

void TestDevServerLedger::initTestCase() {
    devserver::Options options;
    // Cheaper password hashing keeps the many createUser calls quick. The test run stops here
    // unless start returns a positive value.
    options.fastPasswordHashing = true;
    m_server = std::make_unique<devserver::Server>(options);
    QVERIFY(m_server->start() > 0);
}

// One customer with an opening balance, a part-paid bill, a second bill, an approved return and a
// rejected return, plus another customer's bill. The test checks the full statement, a period
// statement and the all-time summary.
void TestDevServerLedger::customerBalanceCarriesEntriesBeforeThePeriod() {
    const Shop shop = newShop();
    const std::string id = std::to_string(shop.customer);
    QCOMPARE(call("POST", "/api/v1/party-ledger/opening-balance", shop.owner,
                  json{{"party_type", "customer"},
                       {"party_id", id},
                       {"balance", 1000},
                       {"as_of_date", daysAgo(40)}})
                 .status,
             200);
    // The opening balance goes before a bill of the same day.
    const auto first = sale(shop, shop.customer, daysAgo(40), 500);
    pay(shop, "sale", first, daysAgo(35), 200);
    const auto second = sale(shop, shop.customer, daysAgo(10), 300);
    giveBack(shop, second, daysAgo(5), 100);
    giveBack(shop, second, daysAgo(4), 50, "rejected"); // gave nothing back
    // Another customer's bill is not this one's.
    devserver::customers::NewCustomer other;
    other.name = "Ravi Kumar";
    sale(shop, devserver::customers::createCustomer(m_server->db(), shop.tenant, other),
         daysAgo(8), 999);

    const json all = statement(shop, "/api/v1/party-ledger/customer/" + id);
    QStringList kinds;
    for (const json &e : all["data"])
        kinds << qs(e["reference_type"]);
    // There are five entries. The payment shows as a receipt, while the rejected return and the
    // other customer's bill of 999 do not appear.
    QCOMPARE(kinds, (QStringList{"opening_balance", "sale", "receipt", "sale", "return"}));

    // Before the period: 1000 + 500 - 200 = 1300 carried forward.
    const json period = statement(shop, "/api/v1/party-ledger/customer/" + id +
                                            "?from=" + daysAgo(20) + "&to=" + daysAgo(0));
    // Only the second bill (10 days ago) and the approved return (5 days ago) fall inside the
    // period. The running balance starts from the carried 1300: 1300 + 300 = 1600, then 1600 - 100
    // = 1500.
    QCOMPARE(period["data"].size(), size_t(2));
    QCOMPARE(period["data"][0]["debit"].get<double>(), 300.0);
    QCOMPARE(period["data"][0]["running_balance"].get<double>(), 1600.0);
    QCOMPARE(period["data"][1]["credit"].get<double>(), 100.0);
    QCOMPARE(period["data"][1]["running_balance"].get<double>(), 1500.0);
    QCOMPARE(period["pagination"]["total"].get<int>(), 2);

    // The summary is all time, whatever the period.
    const json summary = statement(shop, "/api/v1/party-ledger/customer/" + id + "/summary");
    // Debits are 1000 + 500 + 300 = 1800 and credits are 200 + 100 = 300, so the closing balance
    // is 1800 - 300 = 1500, matching the last running balance of the period.
    QCOMPARE(summary["data"]["total_debit"].get<double>(), 1800.0);
    QCOMPARE(summary["data"]["total_credit"].get<double>(), 300.0);
    QCOMPARE(summary["data"]["closing_balance"].get<double>(), 1500.0);
    QCOMPARE(summary["data"]["entry_count"].get<int>(), 5);
}

void TestDevServerLedger::supplierIsCreditedWithPurchasesAndDebitedWithPayments() {
    const Shop shop = newShop();
    const std::string id = std::to_string(shop.supplier);
    // The balance is sent as a decimal string here, and a negative value means the shop owes the
    // supplier.
    QCOMPARE(call("POST", "/api/v1/party-ledger/opening-balance", shop.owner,
                  json{{"party_type", "supplier"},
                       {"party_id", id},
                       {"balance", "-2000.50"},
                       {"as_of_date", daysAgo(30)}})
                 .status,
             200);
    const auto bought = purchase(shop, daysAgo(20), 1000);
    pay(shop, "purchase", bought, daysAgo(15), 400);

    const json all = statement(shop, "/api/v1/party-ledger/supplier/" + id);
    QCOMPARE(all["data"].size(), size_t(3));
    QCOMPARE(all["data"][0]["credit"].get<double>(), 2000.5); // owed to the supplier
    QCOMPARE(all["data"][1]["credit"].get<double>(), 1000.0);
    // Each purchase credit lowers the balance and each payment debit raises it: -2000.5 - 1000 =
    // -3000.5, then -3000.5 + 400 = -2600.5.
    QCOMPARE(all["data"][1]["running_balance"].get<double>(), -3000.5);
    QCOMPARE(all["data"][2]["debit"].get<double>(), 400.0);
    QCOMPARE(all["data"][2]["running_balance"].get<double>(), -2600.5);

    const json summary = statement(shop, "/api/v1/party-ledger/supplier/" + id + "/summary");
    QCOMPARE(summary["data"]["closing_balance"].get<double>(), -2600.5);
}

// The manager sets the opening balance twice, the second time with an earlier date. Only the
// second one is expected to remain, with its own date and amount.
void TestDevServerLedger::openingBalanceIsReplacedWhenSetAgain() {
    const Shop shop = newShop();
    const std::string id = std::to_string(shop.customer);
    const auto set = [&](double balance, const std::string &day) {
        return call("POST", "/api/v1/party-ledger/opening-balance", shop.manager,
                    json{{"party_type", "customer"},
                         {"party_id", id},
                         {"balance", balance},
                         {"as_of_date", day}})
            .status;
    };
    QCOMPARE(set(5000, daysAgo(50)), 200);
    QCOMPARE(set(-750.25, daysAgo(60)), 200);

    const json all = statement(shop, "/api/v1/party-ledger/customer/" + id);
    QCOMPARE(all["data"].size(), size_t(1));
    QCOMPARE(qs(all["data"][0]["entry_date"]), QString::fromStdString(daysAgo(60)));
    // A negative opening balance appears as a credit of its absolute value, and its running
    // balance is the signed amount.
    QCOMPARE(all["data"][0]["credit"].get<double>(), 750.25);
    QCOMPARE(all["data"][0]["running_balance"].get<double>(), -750.25);

    // Zero is a balance too: the party starts settled.
    QCOMPARE(set(0, daysAgo(60)), 200);
    const json summary = statement(shop, "/api/v1/party-ledger/customer/" + id + "/summary");
    QCOMPARE(summary["data"]["closing_balance"].get<double>(), 0.0);
    // After the zero balance is set, the summary still counts one entry, so a zero opening balance
    // is kept rather than dropped.
    QCOMPARE(summary["data"]["entry_count"].get<int>(), 1);
}

// Five bills of 100 each, dated 10 to 6 days ago. With offset 1, the page starts at the second
// bill, whose running balance of 200 includes the skipped first bill. The total still counts all
// five entries.
void TestDevServerLedger::statementPagesCountTheWholePeriod() {
    const Shop shop = newShop();
    for (int i = 0; i < 5; ++i)
        sale(shop, shop.customer, daysAgo(10 - i), 100);
    const json page = statement(shop, "/api/v1/party-ledger/customer/" +
                                          std::to_string(shop.customer) + "?limit=2&offset=1");
    QCOMPARE(page["data"].size(), size_t(2));
    QCOMPARE(page["data"][0]["running_balance"].get<double>(), 200.0);
    QCOMPARE(page["pagination"]["total"].get<int>(), 5);
}

// Each row gives the caller, the request and the expected status. Placeholders in the path and
// body are filled in by refusals with the ids of a fresh shop.
void TestDevServerLedger::refusals_data() {
    QTest::addColumn<QString>("caller"); // owner, manager, staff, neighbour, nobody
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");   // {c}: the customer's id, {s}: the supplier's
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");

    const QString post = QStringLiteral("/api/v1/party-ledger/opening-balance");
    // Builds the JSON text by hand. The balance is inserted without quotes, so a row passes a
    // number as "100" and a string as "\"12abc\"".
    const auto body = [](const char *type, const char *id, const char *balance,
                         const char *day) {
        return QStringLiteral(R"({"party_type":"%1","party_id":"%2","balance":%3,"as_of_date":"%4"})")
            .arg(QLatin1String(type), QLatin1String(id), QLatin1String(balance),
                 QLatin1String(day));
    };
    QTest::newRow("staff reads no ledger")
        << "staff" << "GET" << "/api/v1/party-ledger/customer/{c}" << "" << 403;
    QTest::newRow("no token") << "nobody" << "GET" << "/api/v1/party-ledger/customer/{c}" << ""
                              << 401;
    QTest::newRow("another shop's customer")
        << "neighbour" << "GET" << "/api/v1/party-ledger/customer/{c}" << "" << 404;
    QTest::newRow("another shop's supplier summary")
        << "neighbour" << "GET" << "/api/v1/party-ledger/supplier/{s}/summary" << "" << 404;
    QTest::newRow("unknown party kind")
        << "owner" << "GET" << "/api/v1/party-ledger/employee/{c}" << "" << 400;
    QTest::newRow("a supplier's id is no customer")
        << "owner" << "GET" << "/api/v1/party-ledger/customer/999999" << "" << 404;
    // The date is written day-first instead of year-month-day.
    QTest::newRow("period not a date")
        << "owner" << "GET" << "/api/v1/party-ledger/customer/{c}?from=16-12-2026" << "" << 400;
    QTest::newRow("staff sets no balance")
        << "staff" << "POST" << post << body("customer", "{c}", "100", "2026-04-01") << 403;
    QTest::newRow("manager sets a supplier's")
        << "manager" << "POST" << post << body("supplier", "{s}", "-100", "2026-04-01") << 200;
    QTest::newRow("neighbour sets none here")
        << "neighbour" << "POST" << post << body("customer", "{c}", "100", "2026-04-01") << 404;
    QTest::newRow("balance not a number")
        << "owner" << "POST" << post << body("customer", "{c}", "\"12abc\"", "2026-04-01") << 400;
    // February 30 does not exist, although the text has the form of a date.
    QTest::newRow("date not a day")
        << "owner" << "POST" << post << body("customer", "{c}", "100", "2026-02-30") << 400;
    QTest::newRow("unknown kind")
        << "owner" << "POST" << post << body("vendor", "{c}", "100", "2026-04-01") << 400;
}

// Two shops are made for every row. The neighbour's owner token, aimed at the first shop's ids, is
// expected to get 404 rather than 403.
void TestDevServerLedger::refusals() {
    QFETCH(QString, caller);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(int, status);

    const Shop shop = newShop();
    const Shop neighbour = newShop();
    const auto fill = [&](QString text) {
        return text.replace(QStringLiteral("{c}"), QString::number(shop.customer))
            .replace(QStringLiteral("{s}"), QString::number(shop.supplier))
            .toStdString();
    };
    // Any caller name outside the four listed, such as nobody, gets an empty token.
    const std::string token = caller == u"owner"       ? shop.owner
                              : caller == u"manager"   ? shop.manager
                              : caller == u"staff"     ? shop.staff
                              : caller == u"neighbour" ? neighbour.owner
                                                       : std::string();
    const std::optional<json> payload =
        body.isEmpty() ? std::nullopt : std::optional<json>(json::parse(fill(body)));
    const Answer a = call(method.toStdString(), fill(path), token, payload);
    QCOMPARE(a.status, status);
    // Every refusal must explain itself, either with a non-empty message field or with an error
    // key in the body.
    if (status >= 400)
        QVERIFY(!qs(a.parsed.value("message", json(""))).isEmpty() ||
                a.parsed.contains("error"));
}

// Runs the test object without a GUI application. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDevServerLedger)
#include "tst_devserver_ledger.moc"
