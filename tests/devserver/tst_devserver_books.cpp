// The shop's books agree with themselves: a few hundred random days of trade against the local
// back end over HTTP (bills paid, on credit and part-paid, at two counters in two warehouses;
// payments; returns against paid and unpaid bills; purchases paid and owed, some in batches;
// opening balances and their settlement; stock adjustments; transfers between the warehouses,
// some moving a batch, some arriving short), and after every day the same amounts read back from
// every call that tells them: each party's statement against its dues, the dues against the
// balance sheet, the trial balance, the profit of the period from the reports, the statements,
// the dashboards and the CSV, and every unit of stock in exactly one place: a warehouse (none
// below zero, its batches holding no more than it) or a transfer on the road.

#include "devserver/BusinessDay.h"
#include "devserver/Db.h"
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

long long paise(const json &amount) {
    if (amount.is_string())
        return std::llround(std::stod(amount.get<std::string>()) * 100.0);
    return amount.is_number() ? std::llround(amount.get<double>() * 100.0) : 0;
}

/// One invariant's record over the run: how often it was checked and how often it held.
struct Tally {
    int checked = 0;
    int held = 0;
};

} // namespace

class TestDevServerBooks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void creditSaleWithReturnOwesTheSameEverywhere();
    void returnAgainstAPaidBillIsRefundedByItsMode();
    void paidPurchaseLeavesNothingOwed();
    void openingBalanceIsSettledFromPayments();
    void randomDaysOfTradeKeepTheBooksTogether();
    void cashierSeesNoCostFigures();
    void databaseMadeBeforeTheJournalIsBroughtOver();

private:
    struct Shop {
        std::int64_t tenant = 0;
        std::string owner;
        std::string staff;
        std::vector<std::int64_t> customers;
        std::vector<std::int64_t> suppliers;
        std::vector<std::int64_t> products;
        std::vector<std::string> warehouses; // MAIN first
    };

    Answer call(const std::string &method, const std::string &path, const std::string &token,
                const std::optional<json> &body = std::nullopt) {
        return devtest::call(m_server->port(), method, path, token, body);
    }
    Shop newShop(int customers, int suppliers, int products);
    std::string key() { return "books-key-" + std::to_string(++m_keys); }
    json sell(const Shop &shop, std::optional<std::int64_t> customer, json items,
              const json &payment);
    /// The party's closing balance, from this test's server or the one at `port`.
    long long ledgerBalance(const Shop &shop, const char *type, std::int64_t id, int port = 0);
    json rows(const Shop &shop, const char *which);
    long long balanceSheetLine(const json &sheet, const char *section, const char *code);

    /// Checks every invariant now; a failure names the day and what disagreed.
    void checkBooks(const Shop &shop, int day, std::map<std::string, Tally> &tally);
    /// Checks that every unit is in one warehouse or on the road, and batches fit their
    /// warehouse.
    void checkStock(const Shop &shop, int day, std::map<std::string, Tally> &tally);
    /// The batches of a warehouse (of one product when given), expired ones included.
    json batchesAt(const Shop &shop, const std::string &warehouse,
                   std::optional<std::int64_t> product = std::nullopt);

    std::unique_ptr<devserver::Server> m_server;
    int m_next = 0;
    int m_keys = 0;
};

void TestDevServerBooks::initTestCase() {
    devserver::Options options;
    options.fastPasswordHashing = true;
    m_server = std::make_unique<devserver::Server>(options);
    QVERIFY(m_server->start() > 0);
}

TestDevServerBooks::Shop TestDevServerBooks::newShop(int customers, int suppliers, int products) {
    Shop shop;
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
    static const double rates[] = {0, 5, 12, 18, 28};
    for (int i = 0; i < products; ++i) {
        devserver::stock::NewProduct p;
        p.sku = "BK-" + std::to_string(i + 1);
        p.name = "Item " + std::to_string(i + 1);
        p.gstRate = rates[i % 5];
        p.costPrice = 20.0 + 7.35 * i;
        p.sellingPrice = *p.costPrice * 1.3 + 0.45;
        p.openingStock = 500;
        shop.products.push_back(devserver::stock::createProduct(db, shop.tenant, p));
    }
    return shop;
}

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
    const Answer a = devtest::call(port ? port : m_server->port(), "GET",
                                   std::string("/api/v1/party-ledger/") + type + "/" +
                                       std::to_string(id) + "/summary",
                                   shop.owner);
    return paise(a.data()["closing_balance"]);
}

json TestDevServerBooks::rows(const Shop &shop, const char *which) {
    return call("GET", std::string("/api/v1/payments/") + which, shop.owner).parsed;
}

long long TestDevServerBooks::balanceSheetLine(const json &sheet, const char *section,
                                               const char *code) {
    const json &data = sheet["data"];
    const json &lines = std::string(section) == "current_assets"
                            ? data["assets"]["current_assets"]["lines"]
                            : data["liabilities"]["current_liabilities"]["lines"];
    for (const json &line : lines)
        if (line["code"] == code)
            return paise(line["amount"]);
    return 0;
}

void TestDevServerBooks::creditSaleWithReturnOwesTheSameEverywhere() {
    Shop shop = newShop(1, 0, 1);
    // ₹300 on credit, then ₹100 of it back: the customer owes ₹200 everywhere.
    devserver::Db &db = m_server->db();
    db.execute("UPDATE products SET selling_price = 100, gst_rate = 0 WHERE id = ?",
               {shop.products[0]});
    const json sale =
        sell(shop, shop.customers[0],
             json::array({{{"product_id", std::to_string(shop.products[0])}, {"quantity", 3}}}),
             {{"payment_method", "credit"}, {"payment_status", "pending"}});
    QCOMPARE(paise(sale["total"]), 30000LL);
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
    QCOMPARE(call("POST", "/api/v1/payments", shop.owner, pay).status, 400);
    json exact = pay;
    exact["amount"] = 200;
    const Answer paid = call("POST", "/api/v1/payments", shop.owner, exact);
    QCOMPARE(paid.status, 201);
    QCOMPARE(qs(paid.data()["payment_status"]), QString("paid"));
    QCOMPARE(ledgerBalance(shop, "customer", shop.customers[0]), 0LL);
    QCOMPARE(rows(shop, "receivables")["data"].size(), size_t(0));
}

void TestDevServerBooks::returnAgainstAPaidBillIsRefundedByItsMode() {
    Shop shop = newShop(1, 0, 1);
    m_server->db().execute("UPDATE products SET selling_price = 50, gst_rate = 0 WHERE id = ?",
                           {shop.products[0]});
    const json sale =
        sell(shop, shop.customers[0],
             json::array({{{"product_id", std::to_string(shop.products[0])}, {"quantity", 2}}}),
             {{"payment_method", "upi"}, {"payment_status", "paid"}});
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
    QCOMPARE(balanceSheetLine(sheet, "current_assets", "1010"), -42000LL);
    const json statement =
        call("GET", "/api/v1/party-ledger/supplier/" + std::to_string(shop.suppliers[0]),
             shop.owner)
            .parsed;
    QCOMPARE(statement["data"].size(), size_t(2));
    QCOMPARE(qs(statement["data"][1]["reference_type"]), QString("payment"));
}

void TestDevServerBooks::openingBalanceIsSettledFromPayments() {
    Shop shop = newShop(1, 1, 0);
    const auto open = [&](const char *type, std::int64_t id, double balance) {
        return call("POST", "/api/v1/party-ledger/opening-balance", shop.owner,
                    json{{"party_type", type},
                         {"party_id", std::to_string(id)},
                         {"balance", balance},
                         {"as_of_date", bd::text(bd::today() - std::chrono::days(60))}})
            .status;
    };
    QCOMPARE(open("customer", shop.customers[0], 1250.5), 200);
    QCOMPARE(open("supplier", shop.suppliers[0], -800), 200);

    const json owedToShop = rows(shop, "receivables")["data"];
    QCOMPARE(owedToShop.size(), size_t(1));
    QCOMPARE(qs(owedToShop[0]["sale_number"]), QString("Opening balance"));
    QCOMPARE(qs(owedToShop[0]["reference_type"]), QString("opening_balance"));
    const json owedByShop = rows(shop, "payables")["data"];
    QCOMPARE(owedByShop.size(), size_t(1));
    QCOMPARE(paise(owedByShop[0]["balance_due"]), 80000LL);

    const auto pay = [&](const json &row, double amount) {
        return call("POST", "/api/v1/payments", shop.owner,
                    json{{"reference_type", row["reference_type"]},
                         {"reference_id", row["reference_id"]},
                         {"payment_mode", "cash"},
                         {"amount", amount}});
    };
    QCOMPARE(pay(owedToShop[0], 1250.51).status, 400);
    QCOMPARE(pay(owedToShop[0], 250.5).status, 201);
    QCOMPARE(ledgerBalance(shop, "customer", shop.customers[0]), 100000LL);
    QCOMPARE(pay(owedToShop[0], 1000).status, 201);
    QCOMPARE(pay(owedByShop[0], 800).status, 201);
    QCOMPARE(ledgerBalance(shop, "customer", shop.customers[0]), 0LL);
    QCOMPARE(ledgerBalance(shop, "supplier", shop.suppliers[0]), 0LL);
    QCOMPARE(rows(shop, "receivables")["data"].size(), size_t(0));
    QCOMPARE(rows(shop, "payables")["data"].size(), size_t(0));
    // Settled, it can no longer be set below what was paid against it.
    QCOMPARE(open("customer", shop.customers[0], 500), 400);
}

void TestDevServerBooks::checkBooks(const Shop &shop, int day,
                                    std::map<std::string, Tally> &tally) {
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

    // Dues, party by party: the statement's balance is what its open documents still owe,
    // plus what it paid in advance before the books began.
    const json receivables = rows(shop, "receivables");
    const json payables = rows(shop, "payables");
    std::map<std::string, long long> owed;
    for (const json &r : receivables["data"])
        owed["customer-" + r.value("customer_id", std::string())] += paise(r["balance_due"]);
    for (const json &r : payables["data"])
        owed["supplier-" + r.value("supplier_id", std::string())] -= paise(r["balance_due"]);
    std::map<std::string, long long> advances;
    for (const Row &o : m_server->db().query(
             "SELECT party_type, party_id, CAST(ROUND(balance * 100) AS INTEGER) AS b FROM "
             "party_opening_balances WHERE tenant_id = ?",
             {shop.tenant})) {
        const long long b = o.integer("b");
        const bool customer = o.text("party_type") == "customer";
        if ((customer && b < 0) || (!customer && b > 0))
            advances[o.text("party_type") + "-" + std::to_string(o.integer("party_id"))] = b;
    }
    for (const auto id : shop.customers) {
        const std::string k = "customer-" + std::to_string(id);
        expect("customer statement = its dues", ledgerBalance(shop, "customer", id),
               owed[k] + advances[k], k);
    }
    for (const auto id : shop.suppliers) {
        const std::string k = "supplier-" + std::to_string(id);
        expect("supplier statement = its dues", ledgerBalance(shop, "supplier", id),
               owed[k] + advances[k], k);
    }

    const json sheet = call("GET", "/api/v1/accounting/balance-sheet", shop.owner).parsed;
    expect("receivables = balance sheet", paise(receivables["total_outstanding"]),
           balanceSheetLine(sheet, "current_assets", "1100"), "Accounts Receivable");
    expect("payables = balance sheet", paise(payables["total_outstanding"]),
           balanceSheetLine(sheet, "current_liabilities", "2000"), "Accounts Payable");
    expect("balance sheet balances", sheet["data"]["is_balanced"].get<bool>(), 1, "is_balanced");

    const std::string period = "?from=2000-01-01&to=" + bd::text(bd::today());
    const json trial = call("GET", "/api/v1/accounting/trial-balance" + period, shop.owner).parsed;
    expect("trial balance balances", paise(trial["data"]["total_debits"]),
           paise(trial["data"]["total_credits"]), "debits against credits");

    const json summary = call("GET", "/api/v1/reports/summary" + period, shop.owner).data();
    const json pnl = call("GET", "/api/v1/accounting/profit-and-loss" + period, shop.owner).data();
    const json intel = call("GET", "/api/v1/intelligence/profit" + period, shop.owner).data();
    const Answer csv = call("GET", "/api/v1/reports/profit-summary/export" + period, shop.owner);
    std::map<std::string, long long> csvRows;
    for (const QString &line : QString::fromStdString(csv.body).split('\n')) {
        const auto cells = line.split(',');
        if (cells.size() == 2)
            csvRows[cells[0].toStdString()] = std::llround(cells[1].toDouble() * 100.0);
    }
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

    // The tax the documents add up to is what the journal holds owed on output.
    const json tax = call("GET", "/api/v1/reports/tax/summary" + period, shop.owner).parsed;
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
            held[product] = milli(row["quantity"]);
            placed[product] += held[product];
            expect("no warehouse below zero", held[product] >= 0,
                   "product " + product + " in warehouse " + w);
        }
        const json lots = batchesAt(shop, w);
        QVERIFY(lots.size() < 500);
        std::map<std::string, long long> batched;
        for (const json &b : lots) {
            expect("no batch below zero", milli(b["quantity"]) >= 0,
                   "batch " + b["batch_number"].get<std::string>());
            batched[b["product_id"]] += milli(b["quantity"]);
        }
        for (const auto &[product, units] : batched)
            expect("batches <= warehouse stock", units <= held[product],
                   "product " + product + " in warehouse " + w + ": batches " +
                       std::to_string(units) + ", stock " + std::to_string(held[product]));
    }
    const Answer onTheRoad =
        call("GET", "/api/v1/warehouses/transfers?status=in_transit", shop.owner);
    for (const json &t : onTheRoad.data()) {
        const Answer details =
            call("GET", "/api/v1/warehouses/transfers/" + t["id"].get<std::string>(), shop.owner);
        for (const json &item : details.data()["items"])
            placed[item["product_id"]] += milli(item["quantity"]);
    }
    const Answer products = call("GET", "/api/products?limit=500", shop.owner);
    for (const json &p : products.parsed["products"]) {
        const std::string id = p["id"];
        expect("warehouses + in transit = stock", placed[id] == milli(p["current_stock"]),
               "product " + id + ": placed " + std::to_string(placed[id]) + ", stock " +
                   std::to_string(milli(p["current_stock"])));
    }
}

void TestDevServerBooks::randomDaysOfTradeKeepTheBooksTogether() {
    constexpr int kDays = 300;
    Shop shop = newShop(6, 3, 12);
    std::mt19937 rng(20261217);
    const auto pick = [&](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(rng);
    };
    const auto chance = [&](int percent) {
        return pick(1, 100) <= percent;
    };

    // Balances brought forward, some each way, before the first day.
    for (std::size_t i = 0; i < 3; ++i) {
        const bool customer = i != 2;
        const std::int64_t id = customer ? shop.customers[i] : shop.suppliers[0];
        const double balance = (i == 1 ? -1 : 1) * (customer ? 1 : -1) * pick(500, 5000) + 0.25;
        QCOMPARE(call("POST", "/api/v1/party-ledger/opening-balance", shop.owner,
                      json{{"party_type", customer ? "customer" : "supplier"},
                           {"party_id", std::to_string(id)},
                           {"balance", balance},
                           {"as_of_date", "2026-01-01"}})
                     .status,
                 200);
    }

    // A second counter sells from its own warehouse, stocked by transfers and purchases.
    shop.warehouses.push_back(call("GET", "/api/v1/warehouses", shop.owner).data()[0]["id"]);
    const Answer branch = call("POST", "/api/v1/warehouses", shop.owner,
                               json{{"name", "Branch"}, {"code", "BRANCH"}});
    QCOMPARE(branch.status, 201);
    shop.warehouses.push_back(branch.data()["id"]);
    const auto anyWarehouse = [&] { return shop.warehouses[std::size_t(pick(0, 1))]; };

    std::map<std::string, Tally> tally;
    std::map<std::string, int> done;
    std::vector<json> sales;
    std::vector<std::string> onTheRoad;
    int lots = 0;
    for (int day = 1; day <= kDays; ++day) {
        const int operations = pick(3, 8);
        for (int op = 0; op < operations; ++op) {
            const int kind = pick(1, 100);
            if (kind <= 38) {
                json items = json::array();
                for (int l = pick(1, 3); l > 0; --l)
                    items.push_back({{"product_id", std::to_string(shop.products[pick(0, 11)])},
                                     {"quantity", pick(1, 3)}});
                // A walk-in (0) or one of the customers.
                const std::int64_t customer =
                    chance(20) ? 0 : shop.customers[std::size_t(pick(0, 5))];
                json payment;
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
                if (chance(15))
                    payment["discount_amount"] = pick(1, 20);
                payment["items"] = items;
                if (customer != 0)
                    payment["customer"] = {{"id", std::to_string(customer)}};
                if (chance(35))
                    payment["warehouse_id"] = shop.warehouses[1];
                payment["idempotency_key"] = key();
                Answer a = call("POST", "/api/v1/sales", shop.owner, payment);
                if (a.status == 409 && a.parsed.value("code", "") == "BATCH_EXPIRED") {
                    // The cashier reads the message and confirms.
                    ++done["expired batch confirmed"];
                    payment["allow_expired"] = true;
                    payment["idempotency_key"] = key();
                    a = call("POST", "/api/v1/sales", shop.owner, payment);
                }
                if (a.status == 400 && a.parsed.value("code", "") == "INSUFFICIENT_STOCK") {
                    ++done["sale refused for stock"];
                    continue;
                }
                QVERIFY2(a.status == 201, qPrintable(qs(a.parsed)));
                sales.push_back(a.data()["sale"]);
                ++done["sale"];
            } else if (kind <= 50 && !sales.empty()) {
                const json &sale = sales[std::size_t(pick(0, int(sales.size()) - 1))];
                const json &line =
                    sale["items"][std::size_t(pick(0, int(sale["items"].size()) - 1))];
                const Answer a = call("POST", "/api/v1/returns", shop.owner,
                                      json{{"sale_id", sale["id"]},
                                           {"sale_item_id", line["id"]},
                                           {"quantity", 1},
                                           {"reason", "CUSTOMER_REQUEST"},
                                           {"condition", chance(60) ? "restockable" : "damaged"},
                                           {"idempotency_key", key()}});
                QVERIFY2(a.status == 201 ||
                             a.parsed.value("code", "") == "RETURN_QUANTITY_EXCEEDED",
                         qPrintable(qs(a.parsed)));
                done["return"] += a.status == 201;
            } else if (kind <= 66) {
                const bool customer = chance(60);
                const json open = rows(shop, customer ? "receivables" : "payables")["data"];
                if (open.empty())
                    continue;
                const json &row = open[std::size_t(pick(0, int(open.size()) - 1))];
                const long long due = paise(row["balance_due"]);
                const long long amount = chance(50) ? due : std::max(1LL, due * pick(10, 90) / 100);
                const Answer a = call("POST", "/api/v1/payments", shop.owner,
                                      json{{"reference_type", row["reference_type"]},
                                           {"reference_id", row["reference_id"]},
                                           {"payment_mode", chance(50) ? "cash" : "bank_transfer"},
                                           {"amount", double(amount) / 100.0}});
                QVERIFY2(a.status == 201, qPrintable(qs(a.parsed)));
                ++done["payment"];
            } else if (kind <= 80) {
                json items = json::array();
                for (int l = pick(1, 2); l > 0; --l) {
                    json item{{"product_id", std::to_string(shop.products[pick(0, 11)])},
                              {"quantity", pick(5, 20)},
                              {"unit_price", pick(15, 90) + 0.5},
                              {"gst_rate", chance(50) ? 5 : 18}};
                    // Some goods come in lots; a few of them already past their date.
                    if (chance(40)) {
                        item["batch_number"] = "LOT-" + std::to_string(++lots);
                        item["expiry_date"] =
                            bd::text(bd::today() + std::chrono::days(chance(10) ? -pick(1, 30)
                                                                                : pick(5, 400)));
                    }
                    items.push_back(item);
                }
                json body{{"supplier_id", std::to_string(shop.suppliers[std::size_t(pick(0, 2))])},
                          {"items", items},
                          {"warehouse_id", anyWarehouse()},
                          {"payment_status", chance(40) ? "paid" : "pending"},
                          {"idempotency_key", key()}};
                if (chance(20))
                    body["discount_amount"] = pick(1, 30);
                const Answer a = call("POST", "/api/v1/purchases", shop.owner, body);
                QVERIFY2(a.status == 201, qPrintable(qs(a.parsed)));
                ++done["purchase"];
            } else if (kind <= 88) {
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
                QVERIFY2(a.status == 200 || a.status == 201, qPrintable(qs(a.parsed)));
                ++done["adjustment"];
            } else if (!onTheRoad.empty() && chance(50)) {
                // A transfer on the road arrives, now and then short.
                const std::size_t n = std::size_t(pick(0, int(onTheRoad.size()) - 1));
                const std::string id = onTheRoad[n];
                onTheRoad.erase(onTheRoad.begin() + std::ptrdiff_t(n));
                json received = json::array();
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
                const std::string from = shop.warehouses[out ? 0 : 1];
                const std::string to = shop.warehouses[out ? 1 : 0];
                const std::int64_t product = shop.products[std::size_t(pick(0, 11))];
                json item{{"product_id", std::to_string(product)}, {"quantity", pick(1, 10)}};
                if (chance(50)) {
                    json held = json::array();
                    for (const json &b : batchesAt(shop, from, product))
                        if (b["quantity"].get<double>() >= 1)
                            held.push_back(b);
                    if (!held.empty()) {
                        const json &b = held[std::size_t(pick(0, int(held.size()) - 1))];
                        item["batch_number"] = b["batch_number"];
                        item["quantity"] = pick(1, int(b["quantity"].get<double>()));
                    }
                }
                const Answer made = call("POST", "/api/v1/warehouses/transfers", shop.owner,
                                         json{{"from_warehouse_id", from},
                                              {"to_warehouse_id", to},
                                              {"notes", ""},
                                              {"items", json::array({item})}});
                QVERIFY2(made.status == 201, qPrintable(qs(made.parsed)));
                const std::string id = made.data()["id"];
                const Answer sent = call("POST", "/api/v1/warehouses/transfers/" + id +
                                                     (chance(10) ? "/cancel" : "/dispatch"),
                                         shop.owner);
                if (sent.status == 400 && sent.parsed.value("code", "") == "INSUFFICIENT_STOCK") {
                    ++done["transfer refused for stock"];
                    continue;
                }
                QVERIFY2(sent.status == 200, qPrintable(qs(sent.parsed)));
                if (sent.data()["status"] == "in_transit") {
                    onTheRoad.push_back(id);
                    ++done[item.contains("batch_number") ? "transfer of a batch" : "transfer"];
                }
            }
        }
        checkBooks(shop, day, tally);
        if (QTest::currentTestFailed())
            return;
        checkStock(shop, day, tally);
        if (QTest::currentTestFailed())
            return;
    }

    QString log = QString("%1 days of trade:").arg(kDays);
    for (const auto &[what, n] : done)
        log += QString(" %1 %2,").arg(n).arg(QString::fromStdString(what));
    qInfo().noquote() << log;
    qInfo().noquote() << QString("%1 %2 %3").arg("invariant", -34).arg("checked", 8).arg("held", 8);
    for (const auto &[name, t] : tally)
        qInfo().noquote() << QString("%1 %2 %3")
                                 .arg(QString::fromStdString(name), -34)
                                 .arg(t.checked, 8)
                                 .arg(t.held, 8);
}

void TestDevServerBooks::cashierSeesNoCostFigures() {
    Shop shop = newShop(0, 0, 1);
    const json summary = call("GET", "/api/v1/reports/summary", shop.staff).data();
    QVERIFY(summary.contains("net_revenue"));
    for (const char *field :
         {"cogs", "gross_profit", "gross_margin_pct", "gst_paid_purchases", "net_gst_liability"})
        QVERIFY2(!summary.contains(field), field);
    QVERIFY(call("GET", "/api/v1/reports/summary", shop.owner).data().contains("cogs"));
}

void TestDevServerBooks::databaseMadeBeforeTheJournalIsBroughtOver() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("shop.sqlite").toStdString();
    QFile fixture(QFINDTESTDATA("fixtures/before-journal.sql"));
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
    Shop shop;
    shop.tenant = 1;
    shop.owner = server->issueToken(server->createUser(1, "owner@gupta.test", "pw", "owner"));
    const auto get = [&](const std::string &path) {
        return devtest::call(server->port(), "GET", path, shop.owner).parsed;
    };

    // Every payment kept under its own id; the purchase marked paid got the payment it lacked.
    const auto payments = server->db().query("SELECT id, reference_type, amount FROM payments "
                                             "ORDER BY id");
    QCOMPARE(payments.size(), size_t(2));
    QCOMPARE(payments[0].integer("id"), std::int64_t{1});
    QCOMPARE(QString::fromStdString(payments[1].text("reference_type")), QString("purchase"));
    QCOMPARE(payments[1].real("amount"), 630.0);

    // The customer owes the opening balance and what the bill still owes (the old return went
    // back in cash); the shop owes the supplier its opening balance and the unpaid purchase.
    const json receivables = get("/api/v1/payments/receivables");
    QCOMPARE(paise(receivables["total_outstanding"]), 87050LL);
    QCOMPARE(ledgerBalance(shop, "customer", 1, server->port()), 87050LL);
    const json payables = get("/api/v1/payments/payables");
    QCOMPARE(paise(payables["total_outstanding"]), 121000LL);
    QCOMPARE(ledgerBalance(shop, "supplier", 1, server->port()), -121000LL);
    const json sheet = get("/api/v1/accounting/balance-sheet");
    QVERIFY(sheet["data"]["is_balanced"].get<bool>());
    QCOMPARE(balanceSheetLine(sheet, "current_assets", "1100"), 87050LL);
    QCOMPARE(balanceSheetLine(sheet, "current_liabilities", "2000"), 121000LL);

    // Started again, nothing is posted twice.
    const auto entries = [&](devserver::Server &s) {
        return s.db().queryOne("SELECT COUNT(*) AS n FROM journal_entries")->integer("n");
    };
    const std::int64_t before = entries(*server);
    server.reset();
    server = open();
    QCOMPARE(entries(*server), before);
}

QTEST_GUILESS_MAIN(TestDevServerBooks)
#include "tst_devserver_books.moc"
