// The local back end's selling side: customers, sales, payments, receivables and payables, the
// sales history, receipts, returns and the reports summary, called over HTTP on a free loopback
// port in this process.

#include "devserver/Accounts.h"
#include "devserver/BusinessDay.h"
#include "devserver/Db.h"
#include "devserver/DemoAccounts.h"
#include "devserver/Pdf.h"
#include "devserver/Server.h"
#include "devserver/Settings.h"
#include "devserver/routes/Amounts.h"
#include "devserver/routes/Customers.h"
#include "devserver/routes/Purchases.h"
#include "devserver/routes/Returns.h"
#include "devserver/routes/Sales.h"
#include "devserver/routes/Stock.h"

#include "HttpCall.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

using devtest::Answer;
using devtest::qs;
using nlohmann::json;
namespace bd = devserver::businessday;

namespace {

// Converts a UTF-8 std::string into a QString so that QCOMPARE can print both sides when they
// differ. A json argument converts through nlohmann's implicit string conversion, which throws a
// type_error if the value is not a string.
QString qs(const std::string &s) {
    return QString::fromStdString(s);
}

// Reads a JSON amount as a double. Text, null or any other non-number gives -1e9, which matches no
// amount checked here, so a wrongly typed field fails the comparison instead of throwing.
double num(const json &value) {
    return value.is_number() ? value.get<double>() : -1e9;
}

// Seconds in one day. Sales are back-dated by whole multiples of it: a sale 31 days old is
// recorded at now − 31 × 86400.
constexpr std::int64_t kDay = 86400;

/// Unix seconds of a wall-clock time in India on a YYYY-MM-DD day.
std::int64_t indiaTime(const char *day, int hour, int minute = 0) {
    // The optional returned by parse is dereferenced without a check, so the day must be a valid
    // YYYY-MM-DD text. Every caller here passes a literal date.
    return bd::unixAt(*bd::parse(day), hour, minute);
}

/// A shop of its own, so that numbers and totals start from nothing.
struct Shop {
    // Stays 0 until newShop fills it from createTenant. The token belongs to that tenant's owner.
    std::int64_t tenant = 0;
    std::string token; // its owner's
};

} // namespace

// QtTest runs the private slots in declaration order. It calls each X_data first and then X once
// per row it added. All slots share the one server started in initTestCase. Checks that need
// counts, invoice numbers or report totals starting from nothing therefore build a fresh tenant
// with newShop.
class TestDevServerSelling : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void saleTotals_data();
    void saleTotals();
    void invoiceNumbersRunPerFinancialYear();
    void gstType_data();
    void gstType();
    void saleRefusesATextThatIsNoGstin_data();
    void saleRefusesATextThatIsNoGstin();
    void saleLowersStockWithAMovement();
    void repeatedKeyRecordsTheSaleOnce();
    void moneyReceivedIsRecordedWithTheSale_data();
    void moneyReceivedIsRecordedWithTheSale();
    void gstTiesGoUpAndTheOddPaisaToTheState_data();
    void gstTiesGoUpAndTheOddPaisaToTheState();
    void saleRefusals_data();
    void saleRefusals();
    void pricesChangedAtTheCounter_data();
    void pricesChangedAtTheCounter();
    void reportsCountLinesSoldAtAChangedPrice();
    void figuresTooLargeAreRefused_data();
    void figuresTooLargeAreRefused();
    void paymentsMoveTheStatus();
    void paymentRefusals_data();
    void paymentRefusals();
    void agingPutsDocumentsInTheirRanges();
    void customersAreReadPerTenant();
    void tenantCannotPayAnothersSale();
    void openingPurchaseJoinsTheCallersTransaction();
    void demoSellingDataIsConsistent();

    // These slots cover the reading side (sales list, report summary, receipt PDF, invoice lookup)
    // and returns. Most build their own shop so their figures are not mixed with the sales made by
    // the slots above.
    void salesListRangeIsInclusiveAndPaged();
    void summaryFiguresForARange();
    void receiptIsAPdfOfTheSale();
    void pdfTextIsPlain_data();
    void pdfTextIsPlain();
    void lookupFindsInvoiceNumbersWithSlashes_data();
    void lookupFindsInvoiceNumbersWithSlashes();
    void repeatedReturnAppliesOnce_data();
    void repeatedReturnAppliesOnce();
    void overReturnIsRefused();
    void concurrentReturnsCannotOverReturn();
    void returnRefusals_data();
    void returnRefusals();
    void refundToThePaisa_data();
    void refundToThePaisa();
    void returnNumbersRunPerFinancialYear();
    void returnsListUnderReturns();
    void newCallsAreScopedAndGuarded_data();
    void newCallsAreScopedAndGuarded();

private:
    Answer call(const std::string &method, const std::string &path, const std::string &token,
                const std::optional<json> &body = std::nullopt);
    std::int64_t product(std::int64_t tenant, double price, double rate, double stock);
    json salePayload(const json &items, const json &extra = json::object());
    Answer sell(const json &payload, const std::string &token = {});
    double stockOf(std::int64_t productId);
    std::int64_t count(const std::string &sql, const std::vector<devserver::Value> &params);
    Shop newShop(const std::string &name);
    std::int64_t saleAt(std::int64_t tenant, std::int64_t at,
                        const std::vector<devserver::sales::Line> &lines, double discount = 0);
    std::vector<std::int64_t> linesOf(std::int64_t saleId);
    std::string invoiceOf(std::int64_t saleId);
    json returnPayload(std::int64_t saleId, std::int64_t lineId, const json &quantity,
                       const std::string &condition = "restockable");

    // One server for every slot, listening on a loopback port. Its db() is also read directly to
    // check what the HTTP calls stored.
    std::unique_ptr<devserver::Server> m_server;
    std::int64_t m_shop = 0;  // GSTIN in Maharashtra (27), prefix "INV"
    std::int64_t m_other = 0; // no GSTIN
    // User id of the shop's owner, passed where a recording call wants the acting user, as the
    // opening purchase does.
    std::int64_t m_ownerShop = 0;
    std::string m_token;      // owner of the shop
    std::string m_otherToken; // owner of the other tenant
    // m_nextSku makes each product's SKU and name unique, and tests rebuild a product's name from
    // it. m_nextKey feeds both sale and return idempotency keys, so two payloads only share a key
    // when the same payload object is sent again.
    int m_nextSku = 0;
    int m_nextKey = 0;
};

// Sends one HTTP request to this process's own server. Decoding the reply into an Answer is done
// by devtest::call.
Answer TestDevServerSelling::call(const std::string &method, const std::string &path,
                                  const std::string &token, const std::optional<json> &body) {
    return devtest::call(m_server->port(), method, path, token, body);
}

// Creates a catalogue product straight in the database, with no HTTP call. The cost is 80 % of the
// price, so a product priced 100 costs 80. pricesChangedAtTheCounter relies on that for its
// below-cost rows.
std::int64_t TestDevServerSelling::product(std::int64_t tenant, double price, double rate,
                                           double stock) {
    devserver::stock::NewProduct p;
    // The counter is incremented before use: the first product is T-1 / "Test product 1". After
    // two product calls, m_nextSku - 1 names the first of the two.
    p.sku = "T-" + std::to_string(++m_nextSku);
    p.name = "Test product " + std::to_string(m_nextSku);
    p.gstRate = rate;
    p.sellingPrice = price;
    p.costPrice = price * 0.8;
    p.openingStock = stock;
    return devserver::stock::createProduct(m_server->db(), tenant, p);
}

// Builds a sale request with defaults: a walk-in buyer with a phone, cash, paid in full. It uses a
// fresh idempotency key, so two calls with the same items make two distinct sales.
json TestDevServerSelling::salePayload(const json &items, const json &extra) {
    json payload{{"idempotency_key", "key-" + std::to_string(++m_nextKey)},
                 {"customer", {{"name", "Walk-in Buyer"}, {"phone", "9822012345"}}},
                 {"items", items},
                 {"payment_method", "cash"},
                 {"payment_status", "paid"}};
    // json::update replaces top-level keys wholesale. An extra "customer" object therefore
    // replaces the default buyer completely; it is not merged with its name and phone.
    payload.update(extra);
    return payload;
}

Answer TestDevServerSelling::sell(const json &payload, const std::string &token) {
    // An empty token means the shop owner's. Other tenants and other roles pass their own token.
    return call("POST", "/api/v1/sales", token.empty() ? m_token : token, payload);
}

double TestDevServerSelling::stockOf(std::int64_t productId) {
    // Dereferences the row unchecked, so the product id must exist. Stock is stored as a real
    // number and compared as a double.
    return m_server->db()
        .queryOne("SELECT current_stock FROM products WHERE id = ?", {productId})
        ->real("current_stock");
}

// The SQL must name its single counted column "n". The row is dereferenced unchecked, which is
// safe for COUNT(*) since it always yields one row.
std::int64_t TestDevServerSelling::count(const std::string &sql,
                                         const std::vector<devserver::Value> &params) {
    return m_server->db().queryOne(sql, params)->integer("n");
}

// Makes an isolated tenant with the "INV" prefix and no GSTIN, plus an owner. The owner's email
// embeds the tenant id so repeated shops never clash. Its invoice and return numbers start from
// the first of the year.
Shop TestDevServerSelling::newShop(const std::string &name) {
    Shop shop;
    shop.tenant = m_server->createTenant(name);
    devserver::settings::save(m_server->db(), shop.tenant, {{"invoice_prefix", "INV"}});
    shop.token = m_server->issueToken(m_server->createUser(
        shop.tenant, "owner-" + std::to_string(shop.tenant) + "@shop.test", "pw", "owner"));
    return shop;
}

// Records a sale directly through recordSale at a chosen Unix time, bypassing HTTP. This is how
// tests place sales either side of a business-day or financial-year boundary. No acting user is
// given and the customer is left default.
std::int64_t TestDevServerSelling::saleAt(std::int64_t tenant, std::int64_t at,
                                          const std::vector<devserver::sales::Line> &lines,
                                          double discount) {
    devserver::sales::NewSale sale;
    sale.items = lines;
    sale.discount = discount;
    return devserver::sales::recordSale(m_server->db(), tenant, std::nullopt, sale, {}, at);
}

std::vector<std::int64_t> TestDevServerSelling::linesOf(std::int64_t saleId) {
    // Line ids are returned in id order, so front() is the sale's first line as it was sent.
    std::vector<std::int64_t> ids;
    for (const auto &row :
         m_server->db().query("SELECT id FROM sale_items WHERE sale_id = ? ORDER BY id", {saleId}))
        ids.push_back(row.integer("id"));
    return ids;
}

std::string TestDevServerSelling::invoiceOf(std::int64_t saleId) {
    // Reads the stored invoice number, such as "INV/2526/00001", so tests can compare it with list
    // and lookup answers. The sale must exist.
    return m_server->db()
        .queryOne("SELECT invoice_number FROM sales WHERE id = ?", {saleId})
        ->text("invoice_number");
}

// Builds a return request for one line of a sale. Its key is drawn from the same counter as sales,
// with a "return-" prefix. The sale and line ids are sent as strings, and quantity is passed
// through untouched so tests can send numbers, text or null.
json TestDevServerSelling::returnPayload(std::int64_t saleId, std::int64_t lineId,
                                         const json &quantity, const std::string &condition) {
    return {{"idempotency_key", "return-" + std::to_string(++m_nextKey)},
            {"sale_id", std::to_string(saleId)},
            {"sale_item_id", std::to_string(lineId)},
            {"quantity", quantity},
            {"reason", "CUSTOMER_REQUEST"},
            {"condition", condition}};
}

void TestDevServerSelling::initTestCase() {
    // Fast password hashing keeps user creation cheap, since slots create many users.
    devserver::Options options;
    options.fastPasswordHashing = true;
    m_server = std::make_unique<devserver::Server>(options);
    // start() returns the bound port; a value of zero or less means the server did not come up,
    // and every slot would fail.
    QVERIFY(m_server->start() > 0);
    m_shop = m_server->createTenant("Shop");
    m_other = m_server->createTenant("Other Shop");
    // The shop is GST-registered. The GSTIN's leading 27 is the state code that the gstType rows
    // expect as "27-Maharashtra". The other tenant gets no settings at all, so it has no GSTIN and
    // no invoice prefix.
    devserver::settings::save(m_server->db(), m_shop,
                              {{"gstin", "27AAPFS4821K1ZP"}, {"invoice_prefix", "INV"}});
    m_ownerShop = m_server->createUser(m_shop, "owner@shop.test", "pw", "owner");
    m_token = m_server->issueToken(m_ownerShop);
    m_otherToken =
        m_server->issueToken(m_server->createUser(m_other, "owner@other.test", "pw", "owner"));
}

void TestDevServerSelling::saleTotals_data() {
    // The discount is sent as discount_amount and taken off the GST-inclusive bill. storedDiscount
    // is what the sale keeps after capping.
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("storedDiscount");
    QTest::addColumn<double>("total");

    QTest::newRow("no discount") << 0.0 << 0.0 << 288.5;
    QTest::newRow("discount after GST") << 88.5 << 88.5 << 200.0;
    // The bill is 288.50, so a discount of 300 is stored as 288.50 and the total floors at 0
    // rather than going negative.
    QTest::newRow("discount above the bill stops at zero") << 300.0 << 288.5 << 0.0;
}

void TestDevServerSelling::saleTotals() {
    QFETCH(double, discount);
    QFETCH(double, storedDiscount);
    QFETCH(double, total);

    // The catalogue prices (90 and 40) deliberately differ from the charged prices (100 and 50).
    // The sold figures therefore prove the request's prices were used.
    const auto a = product(m_shop, 90, 18, 10);
    const auto b = product(m_shop, 40, 5, 10);
    // The prices sent are the ones charged, not the catalogue's.
    const json items = json::array(
        {{{"product_id", std::to_string(a)},
          {"quantity", 2},
          {"unit_price", 100},
          {"gst_rate", 18}},
         {{"product_id", b}, {"quantity", 1}, {"unit_price", "50.00"}, {"gst_rate", 5}}});
    // No discount key is sent at all for the first row, which checks that an absent discount means
    // 0.
    json extra = json::object();
    if (discount > 0)
        extra["discount_amount"] = discount;
    const Answer answer = sell(salePayload(items, extra));
    QCOMPARE(answer.status, 201);

    const json &data = answer.data();
    const json &sale = data["sale"];
    QVERIFY(data["sale_id"].is_string());
    QVERIFY(sale["id"] == data["sale_id"]);
    const std::string number = data["invoice"]["invoice_number"].get<std::string>();
    const std::string year = bd::financialYear(bd::today());
    // If the financial year text has the form "2025-26", substr(2,2) gives "25" and substr(5,2)
    // gives "26", so the first 9 characters must read "INV/2526/".
    QCOMPARE(qs(number).left(9), QString::fromStdString("INV/" + year.substr(2, 2) +
                                                        year.substr(5, 2) + "/"));
    QVERIFY(number.size() <= 16);
    QCOMPARE(sale["sale_number"].get<std::string>(), number);

    // 2 × 100 + 1 × 50 = 250 taxable. GST is 36 (18 % of 200) plus 2.50 (5 % of 50) = 38.50, split
    // evenly as CGST 19.25 and SGST 19.25 because buyer and shop share a state. The total is 250 +
    // 38.50 = 288.50 before the discount.
    QCOMPARE(num(sale["subtotal"]), 250.0);
    QCOMPARE(num(sale["gst_total"]), 38.5);
    QCOMPARE(num(sale["cgst"]), 19.25);
    QCOMPARE(num(sale["sgst"]), 19.25);
    QCOMPARE(num(sale["igst"]), 0.0);
    QCOMPARE(num(sale["discount"]), storedDiscount);
    QCOMPARE(num(sale["total"]), total);
    QCOMPARE(qs(sale["payment_status"]), QStringLiteral("paid"));
    // The payload says paid, so amount_paid equals the final total, including 0 when the discount
    // swallows the bill.
    QCOMPARE(num(sale["amount_paid"]), total);
    QCOMPARE(sale["items"].size(), size_t(2));
    QCOMPARE(num(sale["items"][0]["subtotal"]), 200.0);
    QCOMPARE(num(sale["items"][0]["gst_amount"]), 36.0);
    QCOMPARE(num(sale["items"][0]["total"]), 236.0);
    QCOMPARE(num(sale["items"][1]["gst_amount"]), 2.5);
    QCOMPARE(num(sale["items"][1]["total"]), 52.5);
}

void TestDevServerSelling::invoiceNumbersRunPerFinancialYear() {
    auto &db = m_server->db();
    const auto tenant = m_server->createTenant("Year End Shop");
    // A fresh tenant with prefix "YE", so its invoice counter starts at 00001 in each financial
    // year.
    devserver::settings::save(db, tenant, {{"invoice_prefix", "YE"}});
    const auto p = product(tenant, 10, 0, 100);
    devserver::sales::NewSale sale;
    sale.items.push_back({p, 1, std::nullopt});
    // Turns "YYYY-MM-DDTHH" read as UTC into Unix seconds: days since epoch × 86400 + hour × 3600.
    // It records a sale at that moment and returns its invoice number.
    const auto numberAt = [&](const char *utc) {
        const auto day = bd::parse(std::string(utc, 10));
        const int hour = std::stoi(std::string(utc + 11, 2));
        const std::int64_t at = day->time_since_epoch().count() * kDay + hour * 3600;
        const auto id = devserver::sales::recordSale(db, tenant, std::nullopt, sale, {}, at);
        return qs(devserver::sales::saleRecord(db, tenant, id)->at("invoice_number"));
    };
    // 23:30 on 31 March in India is still the old year; 00:30 on 1 April starts the new one.
    QCOMPARE(numberAt("2026-03-30T10"), QStringLiteral("YE/2526/00001"));
    // 18:00 UTC is 23:30 in India (UTC+5:30), still 31 March, so the number continues in year
    // 2526. 19:00 UTC is 00:30 on 1 April in India and restarts at 00001 in 2627.
    QCOMPARE(numberAt("2026-03-31T18"), QStringLiteral("YE/2526/00002"));
    QCOMPARE(numberAt("2026-03-31T19"), QStringLiteral("YE/2627/00001"));
    QCOMPARE(numberAt("2026-06-01T08"), QStringLiteral("YE/2627/00002"));
    // A year later the counter restarts again, so numbering depends on the Indian financial year
    // and not on calendar-year or UTC boundaries.
    QCOMPARE(numberAt("2027-04-01T08"), QStringLiteral("YE/2728/00001"));
}

void TestDevServerSelling::saleRefusesATextThatIsNoGstin_data() {
    QTest::addColumn<QString>("gstin");
    // Each refusal message must contain both the GSTIN as sent and this fragment naming what is
    // wrong.
    QTest::addColumn<QString>("reason"); // a part of the message
    QTest::newRow("wrong check character, lower case") << "29aakfk7316m1z8" << "mistyped";
    QTest::newRow("wrong check character") << "29AAGCA3391H1ZX" << "mistyped";
    QTest::newRow("no such state") << "40AAGCA3391H1ZI" << "state code";
    QTest::newRow("14 characters") << "29AAGCA3391H1Z" << "15 characters";
    QTest::newRow("PAN with a digit among its letters") << "29AAGC13391H1ZI" << "PAN";
    QTest::newRow("a symbol") << "29AAGCA3391H1Z#" << "letters and digits";
}

void TestDevServerSelling::saleRefusesATextThatIsNoGstin() {
    QFETCH(QString, gstin);
    QFETCH(QString, reason);
    // Counts sales across all tenants. An unchanged count proves the refused request stored no
    // sale at all.
    const auto count = [&] {
        return m_server->db().queryOne("SELECT COUNT(*) AS n FROM sales")->integer("n");
    };
    const auto before = count();
    const auto p = product(m_shop, 100, 18, 5);
    const Answer answer =
        sell(salePayload(json::array({{{"product_id", p}, {"quantity", 1}}}),
                         {{"customer", {{"name", "Kaveri"}, {"gstin", gstin.toStdString()}}}}));
    QCOMPARE(answer.status, 400);
    QCOMPARE(qs(answer.parsed["code"]), QStringLiteral("INVALID_GSTIN"));
    QVERIFY2(answer.message().contains(gstin), qPrintable(answer.message()));
    QVERIFY2(answer.message().contains(reason), qPrintable(answer.message()));
    QCOMPARE(count(), before);
}

void TestDevServerSelling::gstType_data() {
    QTest::addColumn<bool>("otherTenant");
    QTest::addColumn<QString>("customer"); // JSON
    QTest::addColumn<QString>("gstType");
    // place is the place_of_supply the sale record holds. An empty string stands for an absent
    // field, since value() falls back to "".
    QTest::addColumn<QString>("place"); // what the sale record says, "" for none

    // Buyer and shop both carry state code 27, so the sale is intra-state and tax splits into CGST
    // and SGST.
    QTest::newRow("buyer in the same state") << false << R"({"name":"A","gstin":"27ABKPJ5521M1ZD"})"
                                             << "intra" << "27-Maharashtra";
    QTest::newRow("buyer in Karnataka") << false << R"({"name":"B","gstin":"29AAGCA3391H1ZI"})"
                                        << "inter" << "29-Karnataka";
    QTest::newRow("GSTIN typed in lower case with spaces")
        << false << R"({"name":"B","gstin":" 29aagca3391h1zi "})" << "inter" << "29-Karnataka";
    // With no GSTIN and no state, the place of supply falls back to the shop's own state.
    QTest::newRow("buyer without GSTIN") << false << R"({"name":"C","phone":"9822012345"})"
                                         << "intra" << "27-Maharashtra";
    // An unregistered walk-in may name a state, by name here or by its code in the next row. A
    // state other than the shop's makes the sale inter-state.
    QTest::newRow("walk-in from Goa") << false << R"({"name":"E","state":"Goa"})" << "inter"
                                      << "30-Goa";
    QTest::newRow("walk-in naming the shop's state by code")
        << false << R"({"name":"E","state":"27"})" << "intra" << "27-Maharashtra";
    // "stored" and "stored unregistered" are markers, not JSON. The test creates a customer and
    // sends only its id, along with name and an empty phone for the first marker. The state must
    // come from the stored record.
    QTest::newRow("stored customer in Gujarat") << false << "stored"
                                                << "inter" << "24-Gujarat";
    QTest::newRow("stored customer without GSTIN in Karnataka")
        << false << "stored unregistered" << "inter" << "29-Karnataka";
    // The shop has no GSTIN, so it has no home state to compare with. The buyer's state is still
    // recorded as place of supply, but the sale stays intra.
    QTest::newRow("shop without GSTIN") << true << R"({"name":"D","gstin":"29AAGCA3391H1ZI"})"
                                        << "intra" << "29-Karnataka";
}

void TestDevServerSelling::gstType() {
    QFETCH(bool, otherTenant);
    QFETCH(QString, customer);
    QFETCH(QString, gstType);
    QFETCH(QString, place);

    json buyer;
    if (customer == "stored unregistered") {
        devserver::customers::NewCustomer c;
        c.name = "Lakshmi Hegde";
        c.addressState = "Karnataka";
        // Only the id is sent: name and state come from the stored customer, whose address state
        // is Karnataka although it has no GSTIN.
        buyer = {
            {"id", std::to_string(devserver::customers::createCustomer(m_server->db(), m_shop, c))}};
    } else if (customer == "stored") {
        devserver::customers::NewCustomer c;
        c.name = "Patel Provision Stores";
        c.gstin = "24AAMFP6620K1Z0";
        buyer = {
            {"id", std::to_string(devserver::customers::createCustomer(m_server->db(), m_shop, c))},
            {"name", "Patel Provision Stores"},
            {"phone", ""}};
    } else {
        buyer = json::parse(customer.toStdString());
    }
    // Price 100 at 18 % gives 18 of tax, which lands wholly in IGST for inter-state sales or as 9
    // + 9 otherwise.
    const auto p = product(otherTenant ? m_other : m_shop, 100, 18, 5);
    const Answer answer = sell(
        salePayload(json::array({{{"product_id", p}, {"quantity", 1}}}), {{"customer", buyer}}),
        otherTenant ? m_otherToken : m_token);
    QCOMPARE(answer.status, 201);
    const json &sale = answer.data()["sale"];
    QCOMPARE(qs(sale["gst_type"]), gstType);
    QCOMPARE(qs(sale.value("place_of_supply", "")), place);
    // Only literal JSON buyers carry a gstin key here; the stored rows send just an id, so their
    // GSTIN is not compared.
    if (buyer.contains("gstin"))
        QCOMPARE(qs(sale["customer_gstin"]), qs(buyer["gstin"]).trimmed().toUpper());
    const bool inter = gstType == "inter";
    QCOMPARE(num(sale["igst"]), inter ? 18.0 : 0.0);
    QCOMPARE(num(sale["cgst"]), inter ? 0.0 : 9.0);
    QCOMPARE(num(sale["items"][0]["igst_amount"]), inter ? 18.0 : 0.0);
}

void TestDevServerSelling::saleLowersStockWithAMovement() {
    // Opening stock 10. The sale carries two lines of the same product, 3 and 2, so stock ends at
    // 5.
    const auto p = product(m_shop, 20, 5, 10);
    const Answer answer = sell(salePayload(
        json::array({{{"product_id", p}, {"quantity", 3}}, {{"product_id", p}, {"quantity", 2}}})));
    QCOMPARE(answer.status, 201);
    QCOMPARE(stockOf(p), 5.0);
    // One movement per sale line, not per product, in line order. The first leaves 10 − 3 = 7 and
    // the second 7 − 2 = 5. Each references the sale id.
    const auto moves = m_server->db().query(
        "SELECT event_type, reference_id, delta_qty, stock_after FROM stock_movements "
        "WHERE product_id = ? AND event_type = 'sale' ORDER BY id",
        {p});
    QCOMPARE(moves.size(), size_t(2));
    QCOMPARE(qs(moves[0].text("reference_id")), qs(answer.data()["sale_id"]));
    QCOMPARE(moves[0].real("delta_qty"), -3.0);
    QCOMPARE(moves[0].real("stock_after"), 7.0);
    QCOMPARE(moves[1].real("stock_after"), 5.0);
}

void TestDevServerSelling::repeatedKeyRecordsTheSaleOnce() {
    const auto p = product(m_shop, 20, 5, 10);
    // The same payload object, and so the same idempotency key, is sent twice.
    const json payload = salePayload(json::array({{{"product_id", p}, {"quantity", 4}}}));
    const Answer first = sell(payload);
    const Answer again = sell(payload);
    QCOMPARE(first.status, 201);
    QCOMPARE(again.status, 201);
    QVERIFY(!first.replayed);
    // The replay answers 201 with the identical body and is flagged replayed. It neither inserts a
    // second sale row nor takes stock again: 10 − 4 = 6, not 2.
    QVERIFY(again.replayed);
    QCOMPARE(qs(again.data().dump()), qs(first.data().dump()));
    QCOMPARE(count("SELECT COUNT(*) AS n FROM sales WHERE tenant_id = ? AND idempotency_key = ?",
                   {m_shop, payload["idempotency_key"].get<std::string>()}),
             std::int64_t{1});
    QCOMPARE(stockOf(p), 6.0);
}

void TestDevServerSelling::moneyReceivedIsRecordedWithTheSale_data() {
    // extra is merged over the default payload, which is cash and paid in full. The product costs
    // 100 at 5 %, so every sale totals 105.
    QTest::addColumn<QString>("extra"); // JSON merged into the payload
    QTest::addColumn<QString>("status");
    QTest::addColumn<double>("paid");
    QTest::addColumn<QString>("mode"); // of the one payment row; empty: no row
    QTest::addColumn<QString>("notes");

    // 40 received of 105 gives status partial and 65 due. The payment row keeps the mode and notes
    // as sent.
    QTest::newRow("part paid") << R"({"payment_status":"partial","amount_received":40,
        "payment_mode":"upi","payment_notes":"Initial payment. Due: ₹65.00"})"
                               << "partial" << 40.0 << "upi" << "Initial payment. Due: ₹65.00";
    // 500 handed over for a 105 bill is recorded as 105 paid. The change is not stored as a
    // payment.
    QTest::newRow("change is not recorded")
        << R"({"payment_status":"paid","amount_received":500})" << "paid" << 105.0 << "cash"
        << "Paid at sale";
    // An amount given as text is accepted. With no payment_mode named, the row's mode is cash and
    // its note is the default "Received at sale".
    QTest::newRow("credit part paid, no mode named")
        << R"({"payment_method":"credit","payment_status":"partial","amount_received":"40.00"})"
        << "partial" << 40.0 << "cash" << "Received at sale";
    // 100 received is less than 105, so the status becomes partial even though the request said
    // paid.
    QTest::newRow("received decides over the status")
        << R"({"payment_status":"paid","amount_received":100})" << "partial" << 100.0 << "cash"
        << "Received at sale";
    // Zero received on credit gives unpaid and no payment row at all, which is why mode and notes
    // are empty.
    QTest::newRow("nothing received") << R"({"payment_method":"credit","payment_status":"pending",
        "amount_received":0})" << "unpaid" << 0.0 << "" << "";
    // paid with no amount means the full 105, with the note "Paid at sale".
    QTest::newRow("paid, no amount named")
        << R"({"payment_status":"paid"})" << "paid" << 105.0 << "cash" << "Paid at sale";
}

void TestDevServerSelling::moneyReceivedIsRecordedWithTheSale() {
    QFETCH(QString, extra);
    QFETCH(QString, status);
    QFETCH(double, paid);
    QFETCH(QString, mode);
    QFETCH(QString, notes);

    const auto p = product(m_shop, 100, 5, 10);
    const json payload = salePayload(json::array({{{"product_id", p}, {"quantity", 1}}}),
                                     json::parse(extra.toStdString()));
    const Answer first = sell(payload);
    QCOMPARE(first.status, 201);
    const json &sale = first.data()["sale"];
    QCOMPARE(qs(sale["payment_status"]), status);
    QCOMPARE(num(sale["amount_paid"]), paid);
    // balance_due is always the 105 total minus what was recorded as paid, e.g. 105 − 40 = 65.
    QCOMPARE(num(sale["balance_due"]), 105.0 - paid);
    // A replay of the same sale records no second payment.
    QVERIFY(sell(payload).replayed);
    // Payments are read after the replay, so seeing at most one row shows that the replay did not
    // add a second payment.
    const auto rows = m_server->db().query(
        "SELECT amount_paise, payment_mode, notes FROM payments WHERE tenant_id = ? AND "
        "reference_type = 'sale' AND reference_id = ?",
        {m_shop, std::stoll(sale["id"].get<std::string>())});
    QCOMPARE(rows.size(), size_t(mode.isEmpty() ? 0 : 1));
    if (!mode.isEmpty()) {
        // Payments are kept in integer paise: 40.00 becomes 4000. llround guards against a double
        // like 104.99999.
        QCOMPARE(rows.front().integer("amount_paise"), std::int64_t(std::llround(paid * 100)));
        QCOMPARE(qs(rows.front().text("payment_mode")), mode);
        QCOMPARE(qs(rows.front().text("notes")), notes);
    }
}

void TestDevServerSelling::gstTiesGoUpAndTheOddPaisaToTheState_data() {
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("gst");
    QTest::addColumn<double>("cgst");
    QTest::addColumn<double>("sgst");

    // Each row states the unrounded GST in its name. Ties at half a paisa round up, and when the
    // rounded GST has an odd paisa the extra goes to SGST.
    QTest::newRow("84.75 at 18 %: 15.255") << 84.75 << 18.0 << 15.26 << 7.63 << 7.63;
    // 101.50 × 15 % = 15.225, which rounds to 15.23. Halving gives 7.615, so CGST gets 7.61 and
    // SGST gets 7.62.
    QTest::newRow("101.50 at 15 %: 15.225") << 101.5 << 15.0 << 15.23 << 7.61 << 7.62;
    // 0.025 rounds up to 0.03. It cannot split evenly, so CGST is 0.01 and SGST 0.02.
    QTest::newRow("0.50 at 5 %: 0.025") << 0.5 << 5.0 << 0.03 << 0.01 << 0.02;
    // 2.90 × 5 / 100 falls just short of 0.145 in binary fractions; the tie still goes up.
    QTest::newRow("2.90 at 5 %: 0.145") << 2.9 << 5.0 << 0.15 << 0.07 << 0.08;
    // 99.99 × 12.5 % = 12.49875, which rounds to 12.50 and splits evenly as 6.25 + 6.25.
    QTest::newRow("99.99 at 12.5 %") << 99.99 << 12.5 << 12.5 << 6.25 << 6.25;
}

void TestDevServerSelling::gstTiesGoUpAndTheOddPaisaToTheState() {
    QFETCH(double, price);
    QFETCH(double, rate);
    QFETCH(double, gst);
    QFETCH(double, cgst);
    QFETCH(double, sgst);

    const auto p = product(m_shop, price, rate, 10);
    const Answer answer = sell(salePayload(json::array(
        {{{"product_id", p}, {"quantity", 1}, {"unit_price", price}, {"gst_rate", rate}}})));
    QCOMPARE(answer.status, 201);
    const json &sale = answer.data()["sale"];
    QCOMPARE(num(sale["gst_total"]), gst);
    QCOMPARE(num(sale["cgst"]), cgst);
    QCOMPARE(num(sale["sgst"]), sgst);
    // The total is checked against price + rounded GST rounded to paise, e.g. 84.75 + 15.26 =
    // 100.01. This shows the total is built from the rounded tax.
    QCOMPARE(num(sale["total"]), devserver::roundMoney(price + gst));
    QCOMPARE(num(sale["amount_paid"]), num(sale["total"]));
}

// The back end takes the GST rate from the product whatever the counter sends; a price changed
// at the counter is kept beside the list price with who charged it, and only a user allowed to
// override prices may go below cost.
void TestDevServerSelling::pricesChangedAtTheCounter_data() {
    QTest::addColumn<QString>("role");
    // The list price is 100.00 with cost 80.00, because product() sets cost at 80 % of price.
    QTest::addColumn<double>("price"); // list price 100.00, cost 80.00, GST 18 %
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("changed");

    QTest::newRow("list price, staff") << "staff" << 100.0 << 201 << false;
    QTest::newRow("above cost, staff") << "staff" << 85.0 << 201 << true;
    // Selling exactly at cost is allowed for staff, and it still counts as a changed price.
    QTest::newRow("at cost, staff") << "staff" << 80.0 << 201 << true;
    // 0.01 is below cost, so staff get 403 and nothing is recorded. changed is false because no
    // sale exists to carry a list price.
    QTest::newRow("below cost, staff") << "staff" << 0.01 << 403 << false;
    QTest::newRow("below cost, manager") << "manager" << 50.0 << 201 << true;
    QTest::newRow("below cost, owner") << "owner" << 50.0 << 201 << true;
}

void TestDevServerSelling::pricesChangedAtTheCounter() {
    QFETCH(QString, role);
    QFETCH(double, price);
    QFETCH(int, status);
    QFETCH(bool, changed);

    const auto p = product(m_shop, 100, 18, 10);
    // A fresh user of the given role in the shop. m_nextSku was just bumped by product(), which
    // makes the email unique per row.
    const auto seller = m_server->createUser(
        m_shop, ("counter-" + role + "-" + QString::number(m_nextSku) + "@shop.test").toStdString(), "pw",
        role.toStdString());
    const auto salesBefore = count("SELECT COUNT(*) AS n FROM sales", {});
    // The counter claims GST 0 %: the product's 18 % applies all the same.
    const Answer answer = sell(salePayload(json::array({{{"product_id", p},
                                                         {"quantity", 1},
                                                         {"unit_price", price},
                                                         {"gst_rate", 0}}})),
                               m_server->issueToken(seller));
    // On refusal: code PRICE_BELOW_COST, a message naming the product and both amounts with the
    // rupee sign, no new sale and untouched stock (still 10).
    QCOMPARE(answer.status, status);
    if (status != 201) {
        QCOMPARE(qs(answer.parsed["code"]), QStringLiteral("PRICE_BELOW_COST"));
        QCOMPARE(answer.message(), "Price of Test product " + QString::number(m_nextSku) +
                                       " (\u20b90.01) is below its cost (\u20b980.00): only a user "
                                       "allowed to override prices can sell below cost");
        QCOMPARE(count("SELECT COUNT(*) AS n FROM sales", {}), salesBefore);
        QCOMPARE(stockOf(p), 10.0);
        return;
    }
    const json &item = answer.data()["sale"]["items"][0];
    // The product's 18 % replaced the 0 % sent. GST is 18 % of the charged price, e.g. 85 × 0.18 =
    // 15.30.
    QCOMPARE(num(item["gst_rate"]), 18.0);
    QCOMPARE(num(item["gst_amount"]), devserver::roundMoney(price * 0.18));
    // list_price is present only when the charged price differs from the catalogue's.
    // price_changed_by holds the seller's user id as a string.
    QCOMPARE(item.contains("list_price"), changed);
    if (changed) {
        QCOMPARE(num(item["list_price"]), 100.0);
        QCOMPARE(item["price_changed_by"].get<std::string>(), std::to_string(seller));
    }
}

// The owner sees in the period's figures how many lines went at another price than the list.
void TestDevServerSelling::reportsCountLinesSoldAtAChangedPrice() {
    // A fresh shop, so the summary's counts cover just the two bills made here.
    const Shop shop = newShop("Changed Prices Shop");
    const auto tea = product(shop.tenant, 100, 5, 50);
    const auto soap = product(shop.tenant, 40, 18, 50);
    // Builds one line. Leaving out the price means the list price applies, which is not a change.
    const auto line = [](std::int64_t id, double quantity, std::optional<double> price) {
        json item{{"product_id", id}, {"quantity", quantity}};
        if (price)
            item["unit_price"] = *price;
        return item;
    };
    // Two changed lines on one bill, one line charged at its list price given explicitly, and a
    // bill at list prices.
    QCOMPARE(sell(salePayload(json::array({line(tea, 1, 90.0), line(soap, 2, 35.5)})), shop.token)
                 .status,
             201);
    // Second bill: tea at exactly its list price sent explicitly, and soap with no price. Neither
    // counts as changed, so the total stays 2.
    QCOMPARE(sell(salePayload(json::array({line(tea, 1, 100.0), line(soap, 1, std::nullopt)})),
                  shop.token)
                 .status,
             201);
    const json summary = call("GET", "/api/v1/reports/summary", shop.token).data();
    QCOMPARE(summary["total_invoices"].get<int>(), 2);
    QCOMPARE(summary["price_changed_lines"].get<int>(), 2);
    // The sales summary route puts price_changed_lines at the top level of the reply, not under
    // data, so parsed is read directly.
    const json sales = call("GET", "/api/v1/reports/sales/summary", shop.token).parsed;
    QCOMPARE(sales["price_changed_lines"].get<int>(), 2);
    // Another shop's changes are not counted.
    const Shop other = newShop("Other Changed Prices Shop");
    // The count is filtered by tenant: a new shop sees 0 although the shop above has 2.
    QCOMPARE(call("GET", "/api/v1/reports/summary", other.token).data()["price_changed_lines"]
                 .get<int>(),
             0);
}

// Figures beyond what is held are refused with the reason, never stored wrapped or rounded away.
void TestDevServerSelling::figuresTooLargeAreRefused_data() {
    QTest::addColumn<QString>("item"); // JSON; PRODUCT stands for the product's id
    QTest::addColumn<QString>("extra"); // more fields of the sale
    QTest::addColumn<QString>("message");
    // A plain valid line, used by rows whose oversized figure sits on the sale itself rather than
    // on an item.
    const QString plain = R"({"product_id":PRODUCT,"quantity":1})";
    // Each figure alone is taken; the line they make is not.
    QTest::newRow("largest price, times a million")
        << R"({"product_id":PRODUCT,"quantity":1000000,"unit_price":1e10})" << "{}"
        << "Amount too large: NAME";
    QTest::newRow("price with GST past the limit")
        << R"({"product_id":PRODUCT,"quantity":999,"unit_price":1e10})" << "{}"
        << "Amount too large: NAME";
    // Field names use a zero-based index. The good line is item 0, so the line under test is
    // reported as items[1].
    QTest::newRow("price past the limit")
        << R"({"product_id":PRODUCT,"quantity":1,"unit_price":1e14})" << "{}"
        << "Amount too large: items[1].unit_price";
    QTest::newRow("price past 64 bits of paise")
        << R"({"product_id":PRODUCT,"quantity":1,"unit_price":1e300})" << "{}"
        << "Amount too large: items[1].unit_price";
    QTest::newRow("quantity past any stock")
        << R"({"product_id":PRODUCT,"quantity":1e12})" << "{}"
        << "Quantity too large: items[1].quantity";
    // A discount is refused for size with code AMOUNT_TOO_LARGE, unlike the cap that applies to an
    // ordinary oversized discount in saleTotals.
    QTest::newRow("discount") << plain << R"({"discount_amount":1e20})"
                              << "Amount too large: discount_amount";
    QTest::newRow("money received") << plain << R"({"amount_received":1e16})"
                                    << "Amount too large: amount_received";
}

void TestDevServerSelling::figuresTooLargeAreRefused() {
    QFETCH(QString, item);
    QFETCH(QString, extra);
    QFETCH(QString, message);
    // p has a million units, so a quantity up to 1e6 passes the stock check and only size limits
    // can refuse it. good has 3 units and comes first in the sale.
    const auto p = product(m_shop, 20, 5, 1e6);
    const auto good = product(m_shop, 20, 5, 3);
    // good was created last, so m_nextSku - 1 is p's number and name is p's product name.
    const QString name = "Test product " + QString::number(m_nextSku - 1);
    item.replace("PRODUCT", QString::number(p));
    const json items =
        json::array({{{"product_id", good}, {"quantity", 1}}, json::parse(item.toStdString())});
    const auto salesBefore = count("SELECT COUNT(*) AS n FROM sales", {});
    const Answer answer = sell(salePayload(items, json::parse(extra.toStdString())));
    // Size refusals answer 422, unlike the 400 of other refusals. Both stocks are unchanged, which
    // shows the good line's deduction was undone with the rest.
    QCOMPARE(answer.status, 422);
    QCOMPARE(qs(answer.parsed["code"]), QStringLiteral("AMOUNT_TOO_LARGE"));
    QCOMPARE(answer.message(), QString(message).replace("NAME", name));
    QCOMPARE(count("SELECT COUNT(*) AS n FROM sales", {}), salesBefore);
    QCOMPARE(stockOf(good), 3.0);
    QCOMPARE(stockOf(p), 1e6);
}

void TestDevServerSelling::saleRefusals_data() {
    QTest::addColumn<QString>("item"); // JSON; PRODUCT stands for the product's id
    QTest::addColumn<bool>("otherTenantsProduct");
    QTest::addColumn<QString>("message");

    // A product id sent as text that exists nowhere gives "Product not found" with that id.
    QTest::newRow("unknown product")
        << R"({"product_id":"987654","quantity":1})" << false << "Product not found: 987654";
    // Another tenant's product is reported exactly as if it did not exist. Only the message prefix
    // is checked because the id varies.
    QTest::newRow("another tenant's product")
        << R"({"product_id":PRODUCT,"quantity":1})" << true << "Product not found: ";
    // The product holds 3 units; asking for 4 names the product and both figures.
    QTest::newRow("above the stock") << R"({"product_id":PRODUCT,"quantity":4})" << false
                                     << "Insufficient stock for NAME: 3 available, 4 requested";
    QTest::newRow("zero quantity") << R"({"product_id":PRODUCT,"quantity":0})" << false
                                   << "Quantity of NAME must be greater than 0";
    QTest::newRow("negative price") << R"({"product_id":PRODUCT,"quantity":1,"unit_price":-1})"
                                    << false << "Price of NAME must not be negative";
}

void TestDevServerSelling::saleRefusals() {
    QFETCH(QString, item);
    QFETCH(bool, otherTenantsProduct);
    QFETCH(QString, message);

    // For the other-tenant row, p belongs to m_other; its name is still read as m_nextSku - 1
    // because good is created after it.
    const auto p = product(otherTenantsProduct ? m_other : m_shop, 20, 5, 3);
    const auto good = product(m_shop, 20, 5, 3);
    const QString name = "Test product " + QString::number(m_nextSku - 1);
    item.replace("PRODUCT", QString::number(p));
    // A good line first: a refusal must undo the whole sale.
    const json items =
        json::array({{{"product_id", good}, {"quantity", 1}}, json::parse(item.toStdString())});
    const auto salesBefore = count("SELECT COUNT(*) AS n FROM sales", {});
    const Answer answer = sell(salePayload(items));
    // Every row answers 400. startsWith lets the message carry more after the expected text.
    QCOMPARE(answer.status, 400);
    QVERIFY2(answer.message().startsWith(QString(message).replace("NAME", name)),
             qPrintable(answer.message()));
    QCOMPARE(count("SELECT COUNT(*) AS n FROM sales", {}), salesBefore);
    // Neither stock moved and no sale was added, so the good first line was rolled back along with
    // the refusal.
    QCOMPARE(stockOf(good), 3.0);
    QCOMPARE(stockOf(p), 3.0);
}

void TestDevServerSelling::paymentsMoveTheStatus() {
    // 2 × 100 at 18 % = 236 and 1 × 50 at 5 % = 52.50, for a bill of 288.50.
    const auto a = product(m_shop, 100, 18, 10);
    const auto b = product(m_shop, 50, 5, 10);
    const Answer sale = sell(salePayload(
        json::array({{{"product_id", a}, {"quantity", 2}}, {{"product_id", b}, {"quantity", 1}}}),
        {{"payment_method", "credit"}, {"payment_status", "partial"}}));
    QCOMPARE(sale.status, 201);
    // Credit marked partial with no amount_received is stored as unpaid: nothing was received.
    QCOMPARE(qs(sale.data()["sale"]["payment_status"]), QStringLiteral("unpaid"));
    const json id = sale.data()["sale_id"];
    // Posts a UPI payment against this sale dated today. The amount is passed as given, as a
    // number or as text.
    const auto pay = [&](const json &amount) {
        return call("POST", "/api/v1/payments", m_token,
                    json{{"reference_type", "sale"},
                         {"reference_id", id},
                         {"amount", amount},
                         {"payment_mode", "upi"},
                         {"reference_number", "UTR 1234"},
                         {"payment_date", bd::text(bd::today())}});
    };

    Answer part = pay(100);
    QCOMPARE(part.status, 201);
    QCOMPARE(qs(part.data()["payment_status"]), QStringLiteral("partial"));
    // 288.50 − 100 = 188.50 due, and the status moves to partial.
    QCOMPARE(num(part.data()["balance_due"]), 188.5);
    QCOMPARE(qs(part.data()["reference_number"]), QStringLiteral("UTR 1234"));

    // One paisa over the 188.50 due is refused, and the message quotes the balance.
    const Answer over = pay(188.51);
    QCOMPARE(over.status, 400);
    QVERIFY2(over.message().contains(QStringLiteral("balance due of ₹188.50")),
             qPrintable(over.message()));

    // The exact balance sent as text settles the bill: 100 + 188.50 = 288.50 paid, 0 due.
    const Answer rest = pay("188.50");
    QCOMPARE(rest.status, 201);
    QCOMPARE(qs(rest.data()["payment_status"]), QStringLiteral("paid"));
    QCOMPARE(num(rest.data()["amount_paid"]), 288.5);
    QCOMPARE(num(rest.data()["balance_due"]), 0.0);

    // Any further payment on a settled sale is refused.
    const Answer more = pay(1);
    QCOMPARE(more.status, 400);
    QVERIFY2(more.message().contains(QStringLiteral("already fully paid")),
             qPrintable(more.message()));

    // A bill paid at the counter is settled with it, so the counter's own payment call that
    // follows a paid sale cannot count the money twice.
    const Answer paid = sell(salePayload(json::array({{{"product_id", b}, {"quantity", 1}}})));
    QCOMPARE(qs(paid.data()["sale"]["payment_status"]), QStringLiteral("paid"));
    // The counter sale paid in full already has its single payment row, so a follow-up payment
    // call would be refused as fully paid.
    QCOMPARE(count("SELECT COUNT(*) AS n FROM payments WHERE reference_type = 'sale' AND "
                   "reference_id = ?",
                   {std::stoll(paid.data()["sale_id"].get<std::string>())}),
             std::int64_t{1});
}

void TestDevServerSelling::paymentRefusals_data() {
    // change is merged over a valid 10-rupee cash payment, so each row breaks exactly one field.
    QTest::addColumn<QString>("change"); // JSON merged into a good request
    QTest::addColumn<QString>("message");

    QTest::newRow("zero") << R"({"amount":0})"
                          << "Amount must be greater than 0";
    QTest::newRow("negative") << R"({"amount":-5})"
                              << "Amount must be greater than 0";
    QTest::newRow("unknown mode") << R"({"payment_mode":"barter"})"
                                  << "payment_mode must be";
    // An unknown sale id gives "Sale not found"; the next row shows the same for purchases.
    QTest::newRow("unknown sale") << R"({"reference_id":"987654"})"
                                  << "Sale not found: 987654";
    QTest::newRow("unknown purchase") << R"({"reference_type":"purchase","reference_id":"987654"})"
                                      << "Purchase not found: 987654";
    QTest::newRow("unknown kind") << R"({"reference_type":"invoice"})"
                                  << "reference_type must be";
    // February has no 30th, so a date of the right shape is still refused.
    QTest::newRow("bad date") << R"({"payment_date":"2026-02-30"})"
                              << "payment_date must be";
}

void TestDevServerSelling::paymentRefusals() {
    QFETCH(QString, change);
    QFETCH(QString, message);

    // A 100-rupee bill at 0 % GST on credit, pending, so no payment row exists before the refused
    // call.
    const auto p = product(m_shop, 100, 0, 10);
    const Answer sale =
        sell(salePayload(json::array({{{"product_id", p}, {"quantity", 1}}}),
                         {{"payment_method", "credit"}, {"payment_status", "pending"}}));
    json request{{"reference_type", "sale"},
                 {"reference_id", sale.data()["sale_id"]},
                 {"amount", 10},
                 {"payment_mode", "cash"}};
    request.update(json::parse(change.toStdString()));
    const Answer answer = call("POST", "/api/v1/payments", m_token, request);
    QCOMPARE(answer.status, 400);
    QVERIFY2(answer.message().startsWith(message), qPrintable(answer.message()));
    // Zero payment rows for the sale afterwards: a refused payment stores nothing.
    QCOMPARE(count("SELECT COUNT(*) AS n FROM payments WHERE reference_type = 'sale' AND "
                   "reference_id = ?",
                   {std::stoll(sale.data()["sale_id"].get<std::string>())}),
             std::int64_t{0});
}

void TestDevServerSelling::agingPutsDocumentsInTheirRanges() {
    auto &db = m_server->db();
    // A fresh tenant, so receivables and payables list only what this slot creates.
    const auto tenant = m_server->createTenant("Aging Shop");
    const std::string token =
        m_server->issueToken(m_server->createUser(tenant, "owner@aging.test", "pw", "owner"));
    const auto p = product(tenant, 100, 0, 100);
    const std::int64_t now = bd::nowUnix();
    // Records a one-unit sale of 100 back-dated daysAgo whole days. An unpaid sale is on credit; a
    // paid one is settled in cash.
    const auto creditSale = [&](int daysAgo, bool paid) {
        devserver::sales::NewSale sale;
        sale.items.push_back({p, 1, std::nullopt});
        sale.customer.name = "Buyer " + std::to_string(daysAgo);
        sale.paymentMethod = paid ? "cash" : "credit";
        sale.paidInFull = paid;
        devserver::sales::recordSale(db, tenant, std::nullopt, sale, {}, now - daysAgo * kDay);
    };
    // The ages sit on each bucket edge: 0/30 fall in 0-30, 31/60 in 31-60, 61/90 in 61-90, and
    // 91/200 in 90+. That gives two sales of 100 in every bucket, 200 each.
    for (const int age : {0, 30, 31, 60, 61, 90, 91, 200})
        creditSale(age, false);
    creditSale(45, true); // paid: not outstanding

    const Answer receivables = call("GET", "/api/v1/payments/receivables", token);
    QCOMPARE(receivables.status, 200);
    // Eight rows: the paid 45-day sale is left out. Rows come oldest first, so row 0 is the
    // 200-day sale.
    QCOMPARE(receivables.data().size(), size_t(8));
    const json &oldest = receivables.data()[0];
    QCOMPARE(oldest["age_days"].get<int>(), 200);
    QCOMPARE(qs(oldest["customer_name"]), QStringLiteral("Buyer 200"));
    QCOMPARE(num(oldest["balance_due"]), 100.0);
    QCOMPARE(num(oldest["amount_paid"]), 0.0);
    QCOMPARE(qs(oldest["payment_status"]), QStringLiteral("unpaid"));
    QVERIFY(oldest["sale_id"].is_string() && oldest["sale_number"].is_string() &&
            oldest["sale_date"].is_string());
    QCOMPARE(qs(receivables.parsed["aging"].dump()),
             QStringLiteral(R"({"0-30":200.0,"31-60":200.0,"61-90":200.0,"90+":200.0})"));

    devserver::purchases::NewPurchase purchase;
    purchase.supplierName = "Pune Wholesale Grocers";
    // Each purchase is 2 units at 50 with 18 % GST: 100 + 18 = 118 owed.
    purchase.items.push_back({p, 2, 50, 18});
    purchase.paid = false;
    // Unpaid and 75 days old, so it falls in 61-90 with 118.
    purchase.purchaseDate = bd::text(bd::today() - std::chrono::days(75));
    devserver::purchases::recordPurchase(db, tenant, std::nullopt, purchase);
    purchase.purchaseDate = bd::text(bd::today() - std::chrono::days(3));
    // Unpaid and 3 days old. A cheque of 18 below leaves 100 due in 0-30.
    const auto recent = devserver::purchases::recordPurchase(db, tenant, std::nullopt, purchase);
    purchase.paid = true;
    // The third purchase is paid in full and so is not a payable.
    devserver::purchases::recordPurchase(db, tenant, std::nullopt, purchase);
    QCOMPARE(call("POST", "/api/v1/payments", token,
                  json{{"reference_type", "purchase"},
                       {"reference_id", recent},
                       {"amount", 18},
                       {"payment_mode", "cheque"}})
                 .status,
             201);

    const Answer payables = call("GET", "/api/v1/payments/payables", token);
    QCOMPARE(payables.status, 200);
    // Two payables, oldest first, so row 1 is the 3-day purchase. It shows total 118, paid 18, 100
    // due and status partial.
    QCOMPARE(payables.data().size(), size_t(2));
    const json &last = payables.data()[1];
    QCOMPARE(last["age_days"].get<int>(), 3);
    QCOMPARE(qs(last["supplier_name"]), QStringLiteral("Pune Wholesale Grocers"));
    QCOMPARE(num(last["total_amount"]), 118.0);
    QCOMPARE(num(last["paid_amount"]), 18.0);
    QCOMPARE(num(last["balance_due"]), 100.0);
    QCOMPARE(qs(last["payment_status"]), QStringLiteral("partial"));
    QVERIFY(last["purchase_id"].is_string() && last["purchase_number"].is_string());
    QCOMPARE(qs(payables.parsed["aging"].dump()),
             QStringLiteral(R"({"0-30":100.0,"31-60":0.0,"61-90":118.0,"90+":0.0})"));
}

void TestDevServerSelling::customersAreReadPerTenant() {
    devserver::customers::NewCustomer full;
    full.name = "Anjali Deshpande";
    full.phone = "9822012345";
    full.age = 34;
    full.gstin = "27ABKPJ5521M1ZD";
    // A customer with every optional field set, and one with only a name. The bare one shows that
    // unset fields are left out of the answer.
    const auto id = devserver::customers::createCustomer(m_server->db(), m_shop, full);
    devserver::customers::NewCustomer bare;
    bare.name = "Prakash More";
    const auto bareId = devserver::customers::createCustomer(m_server->db(), m_shop, bare);

    const Answer list = call("GET", "/api/v1/customers", m_token);
    QCOMPARE(list.status, 200);
    bool seen = false;
    // The list holds other customers from earlier slots, so it is searched for this id, which the
    // API returns as a string.
    for (const json &c : list.data())
        if (c["id"] == std::to_string(id)) {
            seen = true;
            QCOMPARE(qs(c["name"]), QStringLiteral("Anjali Deshpande"));
            QCOMPARE(qs(c["phone"]), QStringLiteral("9822012345"));
            QCOMPARE(c["age"].get<int>(), 34);
            QCOMPARE(qs(c["gstin"]), QStringLiteral("27ABKPJ5521M1ZD"));
        }
    QVERIFY(seen);

    const Answer one = call("GET", "/api/v1/customers/" + std::to_string(bareId), m_token);
    QCOMPARE(one.status, 200);
    QCOMPARE(qs(one.data()["name"]), QStringLiteral("Prakash More"));
    // Unset phone and age are absent keys, not null values.
    QVERIFY(!one.data().contains("phone") && !one.data().contains("age"));

    // An unknown id, a non-numeric id and another tenant's id all give 404, so a foreign customer
    // cannot be told apart from a missing one.
    QCOMPARE(call("GET", "/api/v1/customers/987654", m_token).status, 404);
    QCOMPARE(call("GET", "/api/v1/customers/abc", m_token).status, 404);
    QCOMPARE(call("GET", "/api/v1/customers/" + std::to_string(id), m_otherToken).status, 404);
    const Answer otherList = call("GET", "/api/v1/customers", m_otherToken);
    QCOMPARE(otherList.status, 200);
    // The other tenant's list contains neither of these customers.
    for (const json &c : otherList.data())
        QVERIFY(c["id"] != std::to_string(id) && c["id"] != std::to_string(bareId));
}

void TestDevServerSelling::tenantCannotPayAnothersSale() {
    const auto p = product(m_shop, 100, 0, 10);
    const Answer sale =
        sell(salePayload(json::array({{{"product_id", p}, {"quantity", 1}}}),
                         {{"payment_method", "credit"}, {"payment_status", "pending"}}));
    const json id = sale.data()["sale_id"];
    // The other tenant names this shop's sale id. It is refused with 400, and the sale's stored
    // paid amount stays 0 paise.
    const Answer foreign = call("POST", "/api/v1/payments", m_otherToken,
                                json{{"reference_type", "sale"},
                                     {"reference_id", id},
                                     {"amount", 10},
                                     {"payment_mode", "cash"}});
    QCOMPARE(foreign.status, 400);
    QCOMPARE(m_server->db()
                 .queryOne("SELECT amount_paid_paise FROM sales WHERE id = ?",
                           {std::stoll(id.get<std::string>())})
                 ->integer("amount_paid_paise"),
             std::int64_t{0});
    const Answer otherReceivables = call("GET", "/api/v1/payments/receivables", m_otherToken);
    QCOMPARE(otherReceivables.status, 200);
    // The other tenant's receivables never show the shop's sale.
    for (const json &row : otherReceivables.data())
        QVERIFY(row["sale_id"] != id);
    // Nor can it name another tenant's customer on its own sale.
    devserver::customers::NewCustomer mine;
    mine.name = "Shop's own customer";
    const auto customer = devserver::customers::createCustomer(m_server->db(), m_shop, mine);
    // The other tenant sells its own product but names the shop's customer id. The sale is
    // refused.
    const Answer stranger = sell(
        salePayload(json::array({{{"product_id", product(m_other, 1, 0, 5)}, {"quantity", 1}}}),
                    {{"customer", {{"id", std::to_string(customer)}, {"name", "x"}}}}),
        m_otherToken);
    QCOMPARE(stranger.status, 400);
}

void TestDevServerSelling::openingPurchaseJoinsTheCallersTransaction() {
    auto &db = m_server->db();
    std::int64_t productId = 0;
    std::string purchaseId;
    // Both creating the product and recording its opening purchase run in one caller-opened
    // transaction. The purchase must join it rather than open its own.
    db.transaction([&] {
        productId = product(m_shop, 50, 12, 40);
        // 40 units at cost 42.50 with 12 % GST, dated 2026-03-15, with supplier invoice "OB-17",
        // recorded by the shop owner.
        purchaseId = devserver::recordOpeningPurchase(db, m_shop, productId, 40, 42.5, 12,
                                                      "2026-03-15", "OB-17", m_ownerShop);
    });
    const auto p = db.queryOne("SELECT * FROM purchases WHERE tenant_id = ? AND id = ?",
                               {m_shop, std::stoll(purchaseId)});
    QVERIFY(p);
    QCOMPARE(p->integer("is_opening_balance"), std::int64_t{1});
    QCOMPARE(qs(p->text("payment_status")), QStringLiteral("paid"));
    QVERIFY(p->isNull("supplier_id"));
    QCOMPARE(qs(p->text("purchase_date")), QStringLiteral("2026-03-15"));
    // The number uses the 2025-26 financial year that 15 March 2026 falls in, and is the first in
    // that year for this shop.
    QCOMPARE(qs(p->text("purchase_number")), QStringLiteral("PO/2025-26/0001"));
    QCOMPARE(qs(p->text("supplier_invoice_number")), QStringLiteral("OB-17"));
    // 40 × 42.50 = 1700.00, stored as 170000 paise. 12 % of it is 204.00 (20400). Paid in full:
    // 1904.00 (190400).
    QCOMPARE(p->integer("subtotal_paise"), std::int64_t{170000});
    QCOMPARE(p->integer("tax_amount_paise"), std::int64_t{20400});
    QCOMPARE(p->integer("amount_paid_paise"), std::int64_t{190400});
    // The product's opening stock already counted the 40 units, and recording the purchase does
    // not add them again.
    QCOMPARE(stockOf(productId), 40.0); // the opening stock, not twice

    // A refusal undoes the caller's work too.
    QVERIFY_THROWS_EXCEPTION(std::exception, db.transaction([&] {
        productId = product(m_shop, 50, 12, 40);
        devserver::recordOpeningPurchase(db, m_shop, productId, 0, 42.5, 12, "", "", std::nullopt);
    }));
    QCOMPARE(count("SELECT COUNT(*) AS n FROM products WHERE id = ?", {productId}),
             std::int64_t{0});
}

void TestDevServerSelling::demoSellingDataIsConsistent() {
    // A second server in demo mode with its own database and port, separate from m_server.
    devserver::Options options;
    options.fastPasswordHashing = true;
    options.demo = true;
    devserver::Server demo(options);
    QVERIFY(demo.start() > 0);
    auto &db = demo.db();
    // The demo shop tenant is looked up by a constant and dereferenced, so demo mode must have
    // seeded it.
    const auto tenant = *demo.accounts().findTenant(devserver::demo::kShopTenant);
    // Runs a COUNT query bound to the demo shop's tenant id; the SQL aliases its count as n.
    const auto n = [&](const char *sql) {
        return db.queryOne(sql, {tenant})->integer("n");
    };
    QVERIFY(n("SELECT COUNT(*) AS n FROM customers WHERE tenant_id = ?") >= 20);
    QVERIFY(n("SELECT COUNT(*) AS n FROM sales WHERE tenant_id = ?") >= 60);
    QVERIFY(n("SELECT COUNT(*) AS n FROM sales WHERE tenant_id = ? AND customer_id IS NULL") > 0);
    QVERIFY(n("SELECT COUNT(*) AS n FROM sales WHERE tenant_id = ? AND gst_type = 'inter'") > 0);
    // Returns of more than one condition, none dated before its sale, none above the line.
    QVERIFY(n("SELECT COUNT(DISTINCT condition) AS n FROM returns WHERE tenant_id = ?") >= 2);
    // Zero returns dated before their sale, created before it, or larger than the sold line's
    // quantity.
    QCOMPARE(n("SELECT COUNT(*) AS n FROM returns r JOIN sales s ON s.id = r.sale_id "
               "JOIN sale_items i ON i.id = r.sale_item_id WHERE r.tenant_id = ? AND "
               "(r.return_date < s.sale_date OR r.created_at < s.created_at OR "
               "r.quantity_returned > i.quantity)"),
             std::int64_t{0});
    // Every product's stock is where its movements left it.
    QCOMPARE(n("SELECT COUNT(*) AS n FROM products p WHERE tenant_id = ? AND "
               "ABS(current_stock - COALESCE((SELECT SUM(delta_qty) FROM stock_movements m "
               "WHERE m.product_id = p.id), 0)) > 0.0005"),
             std::int64_t{0});

    // Calls the demo server directly, since the call helper is tied to m_server's port.
    const std::string token =
        demo.issueToken(*demo.accounts().findUser(devserver::demo::kShopOwner.email));
    httplib::Client client("127.0.0.1", demo.port());
    const httplib::Headers auth{{"Authorization", "Bearer " + token}};
    for (const char *path : {"/api/v1/payments/receivables", "/api/v1/payments/payables"}) {
        const auto result = client.Get(path, auth);
        QVERIFY(result && result->status == 200);
        const json answer = json::parse(result->body);
        std::set<std::string> statuses;
        for (const json &row : answer["data"])
            statuses.insert(row["payment_status"].get<std::string>());
        // Each list must hold exactly two payment statuses, one of them partial. Every aging
        // bucket must be above zero, so the demo data covers all age ranges.
        QVERIFY2(statuses.contains("partial") && statuses.size() == 2, path);
        for (const auto &[range, amount] : answer["aging"].items())
            QVERIFY2(amount.get<double>() > 0, qPrintable(QString(path) + " " + qs(range)));
    }
}

void TestDevServerSelling::salesListRangeIsInclusiveAndPaged() {
    const Shop shop = newShop("Range Shop");
    const Shop other = newShop("Range Neighbour");
    // Each shop gets a product with 100 units, enough for every sale here.
    const auto p = product(shop.tenant, 10, 0, 100);
    const auto q = product(other.tenant, 10, 0, 100);
    // The business day is India's: 23:50 on the 11th and 00:10 on the 12th fall on either side
    // of midnight although both are the 11th in UTC.
    const auto before = saleAt(shop.tenant, indiaTime("2026-01-10", 20), {{p, 1, {}}});
    const auto first = saleAt(shop.tenant, indiaTime("2026-01-11", 0, 5), {{p, 1, {}}});
    const auto late = saleAt(shop.tenant, indiaTime("2026-01-11", 23, 50), {{p, 1, {}}});
    const auto early = saleAt(shop.tenant, indiaTime("2026-01-12", 0, 10), {{p, 1, {}}});
    const auto last = saleAt(shop.tenant, indiaTime("2026-01-13", 23, 55), {{p, 1, {}}});
    const auto after = saleAt(shop.tenant, indiaTime("2026-01-14", 0, 1), {{p, 1, {}}});
    // A neighbour's sale in the middle of the range must never appear in the shop's list.
    saleAt(other.tenant, indiaTime("2026-01-12", 12), {{q, 1, {}}});

    // Joins the sale ids of an answer with spaces, in the order the list returned them.
    const auto ids = [](const Answer &a) {
        QStringList list;
        for (const json &sale : a.data())
            list << qs(sale["id"]);
        return list.join(' ');
    };
    const auto text = [](std::initializer_list<std::int64_t> list) {
        QStringList out;
        for (const auto id : list)
            out << QString::number(id);
        return out.join(' ');
    };

    const std::string range = "/api/v1/sales?from=2026-01-11&to=2026-01-13";
    const Answer all = call("GET", range, shop.token);
    QCOMPARE(all.status, 200);
    // Both ends are inclusive and the list is newest first: last, early, late, first. 23:50 IST on
    // the 11th (18:20 UTC) and 00:10 IST on the 12th (18:40 UTC) fall on different business days.
    QCOMPARE(ids(all), text({last, early, late, first}));
    QCOMPARE(all.parsed["pagination"]["total"].get<int>(), 4);
    QCOMPARE(qs(all.data()[0]["invoice_number"]), qs(invoiceOf(last)));
    QVERIFY(all.data()[0]["items"][0].contains("product_sku"));

    // offset 2 skips the two newest. limit 3 could take three, but only late and first remain.
    // total still counts all 4 in range.
    const Answer page = call("GET", range + "&limit=3&offset=2", shop.token);
    QCOMPARE(ids(page), text({late, first}));
    QCOMPARE(page.parsed["pagination"]["total"].get<int>(), 4);
    QCOMPARE(page.parsed["pagination"]["offset"].get<int>(), 2);

    QCOMPARE(ids(call("GET", "/api/v1/sales?from=2026-01-12&to=2026-01-12", shop.token)),
             text({early}));
    // A range open at one end works from either side: only before lies on or before the 10th, and
    // only after on or after the 14th.
    QCOMPARE(ids(call("GET", "/api/v1/sales?to=2026-01-10", shop.token)), text({before}));
    QCOMPARE(ids(call("GET", "/api/v1/sales?from=2026-01-14", shop.token)), text({after}));
    // from later than to is not refused; it matches nothing and reports a total of 0.
    const Answer backwards = call("GET", "/api/v1/sales?from=2026-01-13&to=2026-01-11", shop.token);
    QCOMPARE(backwards.data().size(), size_t(0));
    QCOMPARE(backwards.parsed["pagination"]["total"].get<int>(), 0);

    // A date that does not exist, a date in another format, a limit of 0 or 501, and a negative
    // offset are each refused with 400.
    for (const char *bad :
         {"from=2026-02-30", "to=13-01-2026", "limit=0", "limit=501", "offset=-1"}) {
        const Answer refused = call("GET", std::string("/api/v1/sales?") + bad, shop.token);
        QVERIFY2(refused.status == 400, bad);
    }
}

void TestDevServerSelling::summaryFiguresForARange() {
    const Shop shop = newShop("Figures Shop");
    const Shop other = newShop("Figures Neighbour");
    // Three products with enough stock for all sales. Their prices make the GST in the range add
    // up to 51.26.
    const auto a = product(shop.tenant, 100, 18, 100);
    const auto b = product(shop.tenant, 84.75, 18, 100);
    const auto c = product(shop.tenant, 40, 5, 100);
    // In the range: 2 × 100 at 18 % (236.00) on its first day, and 84.75 at 18 % (100.01) less a
    // discount of 10.01 on its last. Outside it: a day before and a day after.
    const auto opening = saleAt(shop.tenant, indiaTime("2026-02-01", 0, 1), {{a, 2, {}}});
    // 84.75 + 15.26 GST = 100.01, less 10.01 discount = 90.00. At 23:59 on the 3rd it is still
    // inside the range.
    saleAt(shop.tenant, indiaTime("2026-02-03", 23, 59), {{b, 1, {}}}, 10.01);
    // A sale one minute before the range and one at midnight after it. The later one is counted by
    // the whole-history call only.
    const auto earlier = saleAt(shop.tenant, indiaTime("2026-01-31", 23, 59), {{c, 3, {}}});
    saleAt(shop.tenant, indiaTime("2026-02-04", 0, 0), {{c, 5, {}}});
    saleAt(other.tenant, indiaTime("2026-02-02", 12),
           {{product(other.tenant, 999, 5, 5), 1, {}}});
    // Returns count by their own date: one unit of the first bill (118.00 back, 18.00 of it GST)
    // and one of the earlier bill's (42.00, 2.00 GST) inside the range; one after it.
    auto &db = m_server->db();
    // Returns one unit of the sale's first line on a given India day at 15:00, with the given
    // condition.
    const auto giveBack = [&](std::int64_t sale, const char *day, const std::string &condition) {
        devserver::returns::NewReturn r;
        r.saleId = sale;
        r.saleItemId = linesOf(sale).front();
        r.quantity = 1;
        r.reason = "OTHER";
        r.condition = condition;
        devserver::returns::recordReturn(db, shop.tenant, std::nullopt, r, std::nullopt,
                                         indiaTime(day, 15));
    };
    // Only these two returns are dated in the range. The first gives back 100 + 18 from the first
    // bill; the second gives back 40 + 2 from the earlier bill, whose sale lies outside the range.
    giveBack(opening, "2026-02-02", "damaged");
    giveBack(earlier, "2026-02-03", "restockable");
    // The third return is dated the 4th, so it is outside the range but counted in the
    // whole-history summary.
    giveBack(opening, "2026-02-04", "restockable");

    const Answer answer =
        call("GET", "/api/v1/reports/summary?from=2026-02-01&to=2026-02-03", shop.token);
    QCOMPARE(answer.status, 200);
    const json &f = answer.data();
    QCOMPARE(f["total_invoices"].get<int>(), 2);
    // gross_sales is the taxable amount, 200 + 84.75 = 284.75. GST is 36 + 15.26 = 51.26.
    // total_billed is 236 + 90 = 326. Items sold are 2 + 1.
    QCOMPARE(num(f["gross_sales"]), 284.75);
    QCOMPARE(num(f["total_gst_collected"]), 51.26);
    QCOMPARE(num(f["total_cgst"]) + num(f["total_sgst"]), 51.26);
    QCOMPARE(num(f["discounts"]), 10.01);
    QCOMPARE(num(f["total_billed"]), 326.0);
    QCOMPARE(num(f["total_items_sold"]), 3.0);
    QCOMPARE(f["total_returns"].get<int>(), 2);
    // Returns: 100 + 40 = 140 taxable and 18 + 2 = 20 GST, refunding 160. Net GST is 51.26 − 20 =
    // 31.26.
    QCOMPARE(num(f["gross_returns"]), 140.0);
    QCOMPARE(num(f["returns_gst"]), 20.0);
    QCOMPARE(num(f["total_refund_amount"]), 160.0);
    QCOMPARE(num(f["net_revenue"]), 134.74); // 284.75 - 10.01 - 140.00
    QCOMPARE(num(f["net_gst_collected"]), 31.26);
    QCOMPARE(qs(f["from"]), QStringLiteral("2026-02-01"));

    // With no range the summary covers all 4 of the shop's sales and all 3 returns, and reports to
    // as null.
    const Answer whole = call("GET", "/api/v1/reports/summary", shop.token);
    QCOMPARE(whole.data()["total_invoices"].get<int>(), 4);
    QCOMPARE(whole.data()["total_returns"].get<int>(), 3);
    QVERIFY(whole.data()["to"].is_null());
    // The date must be zero-padded; 2026-2-3 is refused.
    QCOMPARE(call("GET", "/api/v1/reports/summary?to=2026-2-3", shop.token).status, 400);
}

void TestDevServerSelling::receiptIsAPdfOfTheSale() {
    // 2 × 84.75 = 169.50 plus 18 % GST (30.51) is 200.01, which must appear on the receipt.
    const auto p = product(m_shop, 84.75, 18, 10);
    // The parentheses in the customer name test escaping inside PDF string literals.
    const Answer sale = sell(salePayload(json::array({{{"product_id", p}, {"quantity", 2}}}),
                                         {{"customer", {{"name", "Meera (Joshi)"}}}}));
    QCOMPARE(sale.status, 201);
    const std::string id = sale.data()["sale_id"];
    const Answer pdf = call("GET", "/api/v1/receipts/" + id + "/pdf", m_token);
    QCOMPARE(pdf.status, 200);
    QCOMPARE(qs(pdf.contentType), QStringLiteral("application/pdf"));
    const std::string &bytes = pdf.body;
    QVERIFY(bytes.starts_with("%PDF-1."));
    QVERIFY(bytes.ends_with("%%EOF\n"));
    // The cross-reference table must point at its objects, or readers have to repair the file.
    const auto start = std::stoul(bytes.substr(bytes.rfind("startxref\n") + 10));
    QVERIFY(bytes.compare(start, 4, "xref") == 0);
    std::istringstream table(bytes.substr(start));
    std::string line;
    std::getline(table, line); // "xref"
    std::getline(table, line); // "0 N"
    // The subsection line reads "0 N". Skipping the two characters "0 " leaves N, the entry count
    // including free entry 0.
    const int objects = std::stoi(line.substr(2));
    std::getline(table, line); // the free entry
    // Each entry starts with a 10-digit byte offset. At that offset the file must hold "n 0 obj"
    // for objects 1 to N-1.
    for (int n = 1; n < objects; ++n) {
        std::getline(table, line);
        const std::string object = std::to_string(n) + " 0 obj";
        QVERIFY2(bytes.compare(std::stoul(line.substr(0, 10)), object.size(), object) == 0,
                 object.c_str());
    }
    // Text is written uncompressed, parentheses escaped; the page is 80 mm wide.
    const std::string invoice = sale.data()["invoice"]["invoice_number"];
    QVERIFY(bytes.find("(Invoice: " + invoice + ")") != std::string::npos);
    QVERIFY(bytes.find("Meera \\(Joshi\\)") != std::string::npos);
    QVERIFY(bytes.find("(Rs. 200.01)") != std::string::npos); // 169.50 + 30.51 GST
    // 80 mm is 80 / 25.4 × 72 ≈ 226.77 points, so the page width appears at the start of the
    // MediaBox.
    QVERIFY(bytes.find("/MediaBox [0 0 226.77 ") != std::string::npos);
}

void TestDevServerSelling::pdfTextIsPlain_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("plain");

    QTest::newRow("ASCII") << "Biskoot-G 250 g (x2)"
                           << "Biskoot-G 250 g (x2)";
    // The rupee sign, which is outside the font, is written as "Rs.".
    QTest::newRow("rupee sign") << "₹1,250.50"
                                << "Rs.1,250.50";
    // Curly quotes, the en dash and the ellipsis become their ASCII forms.
    QTest::newRow("typography") << "Pay “now” – it’s due…"
                                << "Pay \"now\" - it's due...";
    QTest::newRow("line breaks dropped") << "Thank you\r\n"
                                         << "Thank you";
    // Each of the six code points of the Devanagari word becomes one question mark. The ASCII
    // after it is kept.
    QTest::newRow("Devanagari") << "नमस्ते ok"
                                << "?????? ok";
}

void TestDevServerSelling::pdfTextIsPlain() {
    QFETCH(QString, text);
    QFETCH(QString, plain);
    QCOMPARE(qs(devserver::pdf::plainText(text.toStdString())), plain);
    // Helvetica's digits are all 556/1000 of the size wide, whatever they are.
    QCOMPARE(devserver::pdf::textWidth("1234", 10, devserver::pdf::Face::Regular), 22.24);
    // Every line that wrap produces for a long product name at size 8 must measure at most 60
    // wide.
    for (const auto &line : devserver::pdf::wrap("Keshvi & Silkara Anti-Dandruff Shampoo 340 ml", 8,
                                                 devserver::pdf::Face::Regular, 60))
        QVERIFY(devserver::pdf::textWidth(line, 8, devserver::pdf::Face::Regular) <= 60);
}

void TestDevServerSelling::lookupFindsInvoiceNumbersWithSlashes_data() {
    QTest::addColumn<QString>("form"); // how the number is put into the path

    // "encoded" sends slashes as %2F. "bare" leaves them as path separators. "spaced" sends the
    // number in lower case wrapped in %20.
    QTest::newRow("percent-encoded") << "encoded";
    QTest::newRow("bare slashes") << "bare";
    QTest::newRow("lower case, spaces around") << "spaced";
}

void TestDevServerSelling::lookupFindsInvoiceNumbersWithSlashes() {
    QFETCH(QString, form);

    const auto a = product(m_shop, 50, 18, 20);
    const auto b = product(m_shop, 20, 5, 20);
    const Answer sale = sell(salePayload(
        json::array({{{"product_id", a}, {"quantity", 5}}, {{"product_id", b}, {"quantity", 1}}}),
        {{"customer", {{"name", "Rohan Kulkarni"}}}}));
    const std::int64_t saleId = std::stoll(sale.data()["sale_id"].get<std::string>());
    const auto lines = linesOf(saleId);
    // Two of the five units on the first line are returned first, so the lookup has something to
    // subtract from.
    QCOMPARE(call("POST", "/api/v1/returns", m_token, returnPayload(saleId, lines[0], 2)).status,
             201);

    const std::string invoice = sale.data()["invoice"]["invoice_number"];
    std::string path = invoice;
    if (form == "encoded")
        path = std::regex_replace(invoice, std::regex("/"), "%2F");
    else if (form == "spaced")
        path = "%20" + QString::fromStdString(invoice).toLower().toStdString() + "%20";
    const Answer found = call("GET", "/api/v1/sales/lookup/" + path, m_token);
    QCOMPARE(found.status, 200);
    QVERIFY(found.parsed["success"] == json(true));
    const json &data = found.data();
    QCOMPARE(qs(data["sale"]["id"]), QString::number(saleId));
    QCOMPARE(qs(data["invoice"]["invoice_number"]), qs(invoice));
    QCOMPARE(qs(data["sale"]["customer_name"]), QStringLiteral("Rohan Kulkarni"));
    // The lookup's total_amount equals the sale's total as returned when it was made.
    QCOMPARE(num(data["sale"]["total_amount"]), num(sale.data()["sale"]["total"]));
    // The moment of the sale, not only its day.
    QVERIFY2(std::regex_match(data["sale"]["sale_date"].get<std::string>(),
                              std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z)")),
             data["sale"]["sale_date"].dump().c_str());
    QCOMPARE(data["items"].size(), size_t(2));
    QCOMPARE(qs(data["items"][0]["id"]), QString::number(lines[0]));
    QCOMPARE(num(data["items"][0]["quantity"]), 5.0);
    // 5 sold − 2 returned leaves 3 returnable on the first line. The untouched second line keeps
    // its 1.
    QCOMPARE(num(data["items"][0]["returnable_qty"]), 3.0);
    QCOMPARE(num(data["items"][1]["returnable_qty"]), 1.0);
    QCOMPARE(num(data["items"][0]["unit_price"]), 50.0);

    // An invoice number in a form no sale holds gives 404.
    QCOMPARE(call("GET", "/api/v1/sales/lookup/INV%2F1999-00%2F0001", m_token).status, 404);
}

void TestDevServerSelling::repeatedReturnAppliesOnce_data() {
    QTest::addColumn<QString>("condition");
    // stockBack is how many of the 2 returned units go back on the shelf. Only restockable returns
    // restock; damaged and destroyed are approved without changing stock.
    QTest::addColumn<double>("stockBack");
    QTest::addColumn<QString>("status");

    QTest::newRow("restockable") << "restockable" << 2.0 << "restocked";
    QTest::newRow("damaged") << "damaged" << 0.0 << "approved";
    QTest::newRow("destroyed") << "destroyed" << 0.0 << "approved";
}

void TestDevServerSelling::repeatedReturnAppliesOnce() {
    QFETCH(QString, condition);
    QFETCH(double, stockBack);
    QFETCH(QString, status);

    const auto p = product(m_shop, 30, 12, 10);
    // 10 in stock, 4 sold, leaving 6.
    const Answer sale = sell(salePayload(json::array({{{"product_id", p}, {"quantity", 4}}})));
    const std::int64_t saleId = std::stoll(sale.data()["sale_id"].get<std::string>());
    QCOMPARE(stockOf(p), 6.0);
    // The quantity goes as the text "2", and the same payload object with one key is sent twice.
    json payload = returnPayload(saleId, linesOf(saleId)[0], "2", condition.toStdString());
    payload["notes"] = "Box dented";

    const Answer first = call("POST", "/api/v1/returns", m_token, payload);
    const Answer again = call("POST", "/api/v1/returns", m_token, payload);
    QCOMPARE(first.status, 201);
    QCOMPARE(again.status, 201);
    QVERIFY(!first.replayed);
    QVERIFY(again.replayed);
    QCOMPARE(qs(again.data().dump()), qs(first.data().dump()));
    const json &r = first.data();
    QCOMPARE(qs(r["status"]), status);
    QCOMPARE(qs(r["condition"]), condition);
    QCOMPARE(num(r["quantity_returned"]), 2.0);
    // The line is 4 × 30 = 120 plus 12 % = 134.40. Returning 2 of 4 refunds half: 67.20.
    QCOMPARE(num(r["refund_amount"]), 67.2); // half of 4 × 30 at 12 %
    QCOMPARE(qs(r["notes"]), QStringLiteral("Box dented"));
    QCOMPARE(qs(r["invoice_number"]), qs(sale.data()["invoice"]["invoice_number"]));

    // A restockable return lifts stock from 6 to 8 with one 'return' movement. The other
    // conditions leave 6 and no movement.
    QCOMPARE(stockOf(p), 6.0 + stockBack);
    const auto moves =
        m_server->db().query("SELECT reference_id, delta_qty, stock_after FROM stock_movements "
                             "WHERE tenant_id = ? AND product_id = ? AND event_type = 'return'",
                             {m_shop, p});
    QCOMPARE(moves.size(), size_t(stockBack > 0 ? 1 : 0));
    if (!moves.empty()) {
        QCOMPARE(qs(moves[0].text("reference_id")), qs(r["id"]));
        QCOMPARE(moves[0].real("delta_qty"), 2.0);
        QCOMPARE(moves[0].real("stock_after"), 8.0);
    }
    // One return row despite two calls: the replay changed nothing.
    QCOMPARE(count("SELECT COUNT(*) AS n FROM returns WHERE tenant_id = ? AND sale_id = ?",
                   {m_shop, saleId}),
             std::int64_t{1});
}

void TestDevServerSelling::overReturnIsRefused() {
    const auto p = product(m_shop, 10, 0, 10);
    const Answer sale = sell(salePayload(json::array({{{"product_id", p}, {"quantity", 3}}})));
    const std::int64_t saleId = std::stoll(sale.data()["sale_id"].get<std::string>());
    const auto line = linesOf(saleId)[0];
    const auto send = [&](int quantity) {
        return call("POST", "/api/v1/returns", m_token, returnPayload(saleId, line, quantity));
    };

    // 3 were sold. After returning 2, asking for 2 more is refused: only 1 is left.
    QCOMPARE(send(2).status, 201);
    const Answer tooMany = send(2);
    QCOMPARE(tooMany.status, 400);
    QCOMPARE(qs(tooMany.parsed["code"]), QStringLiteral("RETURN_QUANTITY_EXCEEDED"));
    QVERIFY2(tooMany.message().startsWith("Cannot return more than 1 unit of Test product"),
             qPrintable(tooMany.message()));
    QVERIFY2(tooMany.message().endsWith("(sold: 3, returned: 2)"), qPrintable(tooMany.message()));
    // The last unit can still be returned. After that even one unit is refused with a "Nothing of"
    // message.
    QCOMPARE(send(1).status, 201);
    const Answer none = send(1);
    QCOMPARE(none.status, 400);
    QVERIFY2(none.message().startsWith("Nothing of Test product"), qPrintable(none.message()));
    // 10 − 3 sold + 3 restocked brings the stock back to 10. Two returns rows exist, one per
    // accepted request.
    QCOMPARE(stockOf(p), 10.0);
    QCOMPARE(count("SELECT COUNT(*) AS n FROM returns WHERE sale_id = ?", {saleId}),
             std::int64_t{2});
}

void TestDevServerSelling::concurrentReturnsCannotOverReturn() {
    // Two tills return the same units at once under different keys: one of them must lose.
    const auto p = product(m_shop, 10, 0, 50);
    const Answer sale = sell(salePayload(json::array({{{"product_id", p}, {"quantity", 5}}})));
    const std::int64_t saleId = std::stoll(sale.data()["sale_id"].get<std::string>());
    const auto line = linesOf(saleId)[0];
    // Four tills each try to return all 5 units of one line, each under its own idempotency key.
    constexpr int kTills = 4;
    std::vector<json> payloads;
    for (int i = 0; i < kTills; ++i)
        payloads.push_back(returnPayload(saleId, line, 5));
    std::vector<int> statuses(kTills, 0);
    std::vector<std::thread> tills;
    // Each thread has its own HTTP client and writes only its own slot of statuses. A missing
    // reply is recorded as 0.
    for (int i = 0; i < kTills; ++i)
        tills.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", m_server->port());
            const auto result =
                client.Post("/api/v1/returns", {{"Authorization", "Bearer " + m_token}},
                            payloads[static_cast<std::size_t>(i)].dump(), "application/json");
            statuses[static_cast<std::size_t>(i)] = result ? result->status : 0;
        });
    for (auto &t : tills)
        t.join();
    // Sorting makes the check independent of which till won: exactly one 201 and three 400s.
    std::sort(statuses.begin(), statuses.end());
    QCOMPARE(statuses, std::vector<int>({201, 400, 400, 400}));
    // 50 − 5 sold + 5 restocked by the single winner gives 50. A second restock would have shown
    // 55.
    QCOMPARE(stockOf(p), 50.0);
}

void TestDevServerSelling::returnRefusals_data() {
    QTest::addColumn<QString>("change"); // JSON merged into a good return
    QTest::addColumn<QString>("message");

    // Every quantity that is not a positive whole number gets the same message: zero, negative,
    // fractional, non-numeric text and null.
    QTest::newRow("zero") << R"({"quantity":0})"
                          << "quantity must be a whole number";
    QTest::newRow("negative") << R"({"quantity":-1})"
                              << "quantity must be a whole number";
    QTest::newRow("fraction") << R"({"quantity":1.5})"
                              << "quantity must be a whole number";
    QTest::newRow("text") << R"({"quantity":"two"})"
                          << "quantity must be a whole number";
    QTest::newRow("missing") << R"({"quantity":null})"
                             << "quantity must be a whole number";
    QTest::newRow("unknown reason") << R"({"reason":"CHANGED_MIND"})"
                                    << "reason must be one of";
    QTest::newRow("unknown condition") << R"({"condition":"used"})"
                                       << "condition must be one of";
    QTest::newRow("no sale") << R"({"sale_id":null})"
                             << "sale_id is required";
    QTest::newRow("unknown sale") << R"({"sale_id":"987654"})"
                                  << "Sale not found: 987654";
    // OTHER_LINE is replaced by a line of a different sale of the same shop. The refusal starts
    // with "Line ".
    QTest::newRow("line of another sale") << R"({"sale_item_id":"OTHER_LINE"})"
                                          << "Line ";
    QTest::newRow("no key") << R"({"idempotency_key":null})"
                            << "idempotency_key is required";
}

void TestDevServerSelling::returnRefusals() {
    QFETCH(QString, change);
    QFETCH(QString, message);

    const auto p = product(m_shop, 10, 0, 10);
    const Answer sale = sell(salePayload(json::array({{{"product_id", p}, {"quantity", 3}}})));
    const Answer another = sell(salePayload(json::array({{{"product_id", p}, {"quantity", 1}}})));
    const std::int64_t saleId = std::stoll(sale.data()["sale_id"].get<std::string>());
    // A line of a second sale, used as the mismatched line in the "line of another sale" row.
    const auto otherLine =
        linesOf(std::stoll(another.data()["sale_id"].get<std::string>())).front();
    json payload = returnPayload(saleId, linesOf(saleId).front(), 1);
    payload.update(
        json::parse(change.replace("OTHER_LINE", QString::number(otherLine)).toStdString()));
    const Answer refused = call("POST", "/api/v1/returns", m_token, payload);
    QCOMPARE(refused.status, 400);
    QVERIFY2(refused.message().startsWith(message), qPrintable(refused.message()));
    // 10 − 3 − 1 = 6 after the two sales. No return was recorded and stock did not move.
    QCOMPARE(stockOf(p), 6.0);
    QCOMPARE(count("SELECT COUNT(*) AS n FROM returns WHERE sale_id = ?", {saleId}),
             std::int64_t{0});
}

void TestDevServerSelling::refundToThePaisa_data() {
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("sold");
    QTest::addColumn<QString>("returns"); // units of each return, in order
    QTest::addColumn<QString>("refunds"); // refund_amount of each
    QTest::addColumn<QString>("gst");     // its GST part

    // Each row sells price × sold at rate, returns the given units in order, and lists the refund
    // and GST part of each return to the paisa.
    QTest::newRow("whole line, GST included") << 100.0 << 18.0 << 1 << "1"
                                              << "118.00"
                                              << "18.00";
    // 3 × 11.11 = 33.33 plus 5 % (1.6665, which rounds to 1.67) = 35.00. Single units refund
    // 11.67, 11.66, 11.67, which add up to exactly 35.00 with GST 0.56 + 0.55 + 0.56 = 1.67.
    QTest::newRow("thirds add up to the line: 35.00") << 11.11 << 5.0 << 3 << "1 1 1"
                                                      << "11.67 11.66 11.67"
                                                      << "0.56 0.55 0.56";
    QTest::newRow("two thirds, then the rest") << 11.11 << 5.0 << 3 << "2 1"
                                               << "23.33 11.67"
                                               << "1.11 0.56";
    // 2 × 42.37 = 84.74 plus 15.25 GST = 99.99. Half of it is 49.995, so the first return gets
    // 50.00 and the last the remaining 49.99.
    QTest::newRow("a half paisa goes up: 99.99 for 2") << 42.37 << 18.0 << 2 << "1 1"
                                                       << "50.00 49.99"
                                                       << "7.63 7.62";
    QTest::newRow("no GST") << 33.33 << 0.0 << 3 << "1 2"
                            << "33.33 66.66"
                            << "0.00 0.00";
    // 7 × 99999.99 = 699999.93 plus 28 % (195999.98) = 895999.91. 3/7 of it is 383999.96 and the
    // remaining 4 units get 511999.95. Their GST is 83999.99 + 111999.99 = 195999.98.
    QTest::newRow("large amounts do not drift") << 99999.99 << 28.0 << 7 << "3 4"
                                                << "383999.96 511999.95"
                                                << "83999.99 111999.99";
}

void TestDevServerSelling::refundToThePaisa() {
    QFETCH(double, price);
    QFETCH(double, rate);
    QFETCH(int, sold);
    QFETCH(QString, returns);
    QFETCH(QString, refunds);
    QFETCH(QString, gst);

    // Stock equals the quantity sold, so the sale empties the product.
    const auto p = product(m_shop, price, rate, sold);
    const Answer sale = sell(salePayload(json::array({{{"product_id", p}, {"quantity", sold}}})));
    QCOMPARE(sale.status, 201);
    const std::int64_t saleId = std::stoll(sale.data()["sale_id"].get<std::string>());
    const auto line = linesOf(saleId)[0];
    QStringList refunded;
    QStringList gstBack;
    const auto money = [](const json &value) {
        return QString::number(num(value), 'f', 2);
    };
    // Each return's refund must equal its taxable amount plus GST rounded to paise, so the two
    // parts never disagree by a paisa.
    for (const QString &units : returns.split(' ')) {
        const Answer r =
            call("POST", "/api/v1/returns", m_token, returnPayload(saleId, line, units.toInt()));
        QCOMPARE(r.status, 201);
        refunded << money(r.data()["refund_amount"]);
        gstBack << money(r.data()["gst_amount"]);
        QCOMPARE(
            devserver::roundMoney(num(r.data()["taxable_amount"]) + num(r.data()["gst_amount"])),
            num(r.data()["refund_amount"]));
    }
    QCOMPARE(refunded.join(' '), refunds);
    QCOMPARE(gstBack.join(' '), gst);
}

void TestDevServerSelling::returnNumbersRunPerFinancialYear() {
    const Shop shop = newShop("Return Year Shop");
    const auto p = product(shop.tenant, 10, 0, 100);
    // One sale of 10 units on 20 March lets several returns be made either side of 1 April.
    const auto sale = saleAt(shop.tenant, indiaTime("2026-03-20", 10), {{p, 10, {}}});
    const auto line = linesOf(sale).front();
    // Records one damaged unit at the given time and returns that return's number.
    const auto numberAt = [&](std::int64_t at) {
        devserver::returns::NewReturn r;
        r.saleId = sale;
        r.saleItemId = line;
        r.quantity = 1;
        r.reason = "OTHER";
        r.condition = "damaged";
        const auto id = devserver::returns::recordReturn(m_server->db(), shop.tenant, std::nullopt,
                                                         r, std::nullopt, at);
        return qs(
            devserver::returns::returnRecord(m_server->db(), shop.tenant, id)->at("return_number"));
    };
    QCOMPARE(numberAt(indiaTime("2026-03-25", 12)), QStringLiteral("RET/2526/00001"));
    // 23:59 on 31 March in India is still year 2526. One minute past midnight on 1 April restarts
    // at 00001 in 2627.
    QCOMPARE(numberAt(indiaTime("2026-03-31", 23, 59)), QStringLiteral("RET/2526/00002"));
    QCOMPARE(numberAt(indiaTime("2026-04-01", 0, 1)), QStringLiteral("RET/2627/00001"));
    QCOMPARE(numberAt(indiaTime("2026-04-02", 9)), QStringLiteral("RET/2627/00002"));
}

void TestDevServerSelling::returnsListUnderReturns() {
    const Shop shop = newShop("Returns List Shop");
    const auto p = product(shop.tenant, 100, 18, 100);
    // 10 units of 100 at 18 %, so each single-unit return refunds 118.
    const auto sale = saleAt(shop.tenant, indiaTime("2026-05-01", 11), {{p, 10, {}}});
    const auto line = linesOf(sale).front();
    struct Made {
        const char *day;
        const char *reason;
        const char *condition;
    };
    // Four single-unit returns on consecutive days, with mixed reasons and conditions, numbered
    // 0001 to 0004 in this order.
    for (const Made &m : {Made{"2026-05-02", "DEFECTIVE", "restockable"},
                          Made{"2026-05-03", "DEFECTIVE", "damaged"},
                          Made{"2026-05-04", "WRONG_ITEM", "restockable"},
                          Made{"2026-05-05", "OTHER", "destroyed"}}) {
        devserver::returns::NewReturn r;
        r.saleId = sale;
        r.saleItemId = line;
        r.quantity = 1;
        r.reason = m.reason;
        r.condition = m.condition;
        devserver::returns::recordReturn(m_server->db(), shop.tenant, std::nullopt, r, std::nullopt,
                                         indiaTime(m.day, 12));
    }
    // Lists the last four digits of each return number, in the order the answer gives them, from
    // the top-level "returns" array.
    const auto numbers = [](const Answer &a) {
        QStringList list;
        for (const json &r : a.parsed["returns"])
            list << qs(r["return_number"]).right(4);
        return list.join(' ');
    };

    const Answer all = call("GET", "/api/v1/returns", shop.token);
    QCOMPARE(all.status, 200);
    // Returns come under "returns" rather than "data", newest first.
    QVERIFY(!all.parsed.contains("data"));
    QCOMPARE(numbers(all), QStringLiteral("0004 0003 0002 0001"));
    QCOMPARE(all.parsed["pagination"]["total"].get<int>(), 4);
    const json &newest = all.parsed["returns"][0];
    QCOMPARE(qs(newest["return_date"]), QStringLiteral("2026-05-05"));
    QCOMPARE(qs(newest["return_number"]), QStringLiteral("RET/2627/00004"));
    QCOMPARE(
        qs(newest["product_name"]),
        qs(m_server->db().queryOne("SELECT name FROM products WHERE id = ?", {p})->text("name")));
    QVERIFY(newest["product_sku"].is_string());
    QCOMPARE(num(newest["quantity_returned"]), 1.0);
    QCOMPARE(qs(newest["reason"]), QStringLiteral("OTHER"));
    QCOMPARE(qs(newest["condition"]), QStringLiteral("destroyed"));
    QCOMPARE(num(newest["refund_amount"]), 118.0);
    QCOMPARE(qs(newest["status"]), QStringLiteral("approved"));

    // Only restockable returns have status restocked: 0003 and 0001.
    QCOMPARE(numbers(call("GET", "/api/v1/returns?status=restocked", shop.token)),
             QStringLiteral("0003 0001"));
    QCOMPARE(numbers(call("GET", "/api/v1/returns?reason=DEFECTIVE", shop.token)),
             QStringLiteral("0002 0001"));
    // The date range is inclusive on both ends. limit 1 at offset 1 gives the second newest, and
    // total still counts all 4.
    QCOMPARE(numbers(call("GET", "/api/v1/returns?from=2026-05-03&to=2026-05-04", shop.token)),
             QStringLiteral("0003 0002"));
    const Answer page = call("GET", "/api/v1/returns?limit=1&offset=1", shop.token);
    QCOMPARE(numbers(page), QStringLiteral("0003"));
    QCOMPARE(page.parsed["pagination"]["total"].get<int>(), 4);
    // An unknown status filter is refused with 400 rather than matching nothing.
    QCOMPARE(call("GET", "/api/v1/returns?status=lost", shop.token).status, 400);
}

void TestDevServerSelling::newCallsAreScopedAndGuarded_data() {
    QTest::addColumn<QString>("caller"); // "neighbour": another tenant's owner; "staff": own staff
    QTest::addColumn<QString>("method");
    // SALE is replaced by the shop's sale id, and INVOICE by its invoice number with slashes sent
    // as %2F.
    QTest::addColumn<QString>("path"); // SALE, INVOICE: the shop's sale
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("sees"); // what the answer holds of the shop's data

    QTest::newRow("list, neighbour") << "neighbour"
                                     << "GET"
                                     << "/api/v1/sales" << 200 << "none";
    QTest::newRow("summary, neighbour") << "neighbour"
                                        << "GET"
                                        << "/api/v1/reports/summary" << 200 << "none";
    // A neighbour asking for the shop's receipt gets the same 404 as an unknown id.
    QTest::newRow("receipt, neighbour") << "neighbour"
                                        << "GET"
                                        << "/api/v1/receipts/SALE/pdf" << 404 << "none";
    QTest::newRow("receipt, unknown id") << "neighbour"
                                         << "GET"
                                         << "/api/v1/receipts/987654/pdf" << 404 << "none";
    QTest::newRow("lookup, neighbour") << "neighbour"
                                       << "GET"
                                       << "/api/v1/sales/lookup/INVOICE" << 404 << "none";
    // The neighbour's return against the shop's sale is refused with 400, with a message checked
    // at 1620.
    QTest::newRow("return, neighbour") << "neighbour"
                                       << "POST"
                                       << "/api/v1/returns" << 400 << "none";
    QTest::newRow("returns list, neighbour") << "neighbour"
                                             << "GET"
                                             << "/api/v1/returns" << 200 << "none";
    QTest::newRow("list, staff") << "staff"
                                 << "GET"
                                 << "/api/v1/sales" << 200 << "all";
    QTest::newRow("summary, staff") << "staff"
                                    << "GET"
                                    << "/api/v1/reports/summary" << 200 << "all";
    QTest::newRow("receipt, staff") << "staff"
                                    << "GET"
                                    << "/api/v1/receipts/SALE/pdf" << 200 << "all";
    // Staff may list, summarise and print receipts, but are refused invoice lookup, returns and
    // the returns list with 403.
    QTest::newRow("lookup, staff") << "staff"
                                   << "GET"
                                   << "/api/v1/sales/lookup/INVOICE" << 403 << "none";
    QTest::newRow("return, staff") << "staff"
                                   << "POST"
                                   << "/api/v1/returns" << 403 << "none";
    QTest::newRow("returns list, staff") << "staff"
                                         << "GET"
                                         << "/api/v1/returns" << 403 << "none";
}

void TestDevServerSelling::newCallsAreScopedAndGuarded() {
    QFETCH(QString, caller);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, sees);

    // The neighbour comes first, so that its ids are lower than the shop's.
    const Shop neighbour = newShop("Guarded Neighbour");
    const Shop shop = newShop("Guarded Shop");
    const std::string staff = m_server->issueToken(m_server->createUser(
        shop.tenant, "staff-" + std::to_string(shop.tenant) + "@shop.test", "pw", "staff"));
    const auto p = product(shop.tenant, 10, 0, 10);
    // A sale of 3 made now, then one restockable return, so the summary has one invoice and one
    // return to show or hide.
    const auto sale = saleAt(shop.tenant, bd::nowUnix(), {{p, 3, {}}});
    devserver::returns::NewReturn r{sale, linesOf(sale).front(), 1, "OTHER", "restockable", {}, {}, false};
    devserver::returns::recordReturn(m_server->db(), shop.tenant, std::nullopt, r, std::nullopt);
    // Stock is read after the setup return, so any later change can only come from the call under
    // test.
    const double stock = stockOf(p);

    path.replace("SALE", QString::number(sale));
    path.replace("INVOICE", qs(invoiceOf(sale)).replace('/', "%2F"));
    const std::string token = caller == "staff" ? staff : neighbour.token;
    // Only the POST row carries a body: a one-unit return of the shop's sale, in the caller's
    // name.
    const Answer a =
        call(method.toStdString(), path.toStdString(), token,
             method == "POST" ? std::optional<json>(returnPayload(sale, linesOf(sale).front(), 1))
                              : std::nullopt);
    QCOMPARE(a.status, status);
    // Every refusal also carries success: false.
    if (status >= 400)
        QVERIFY(a.parsed["success"] == json(false));
    // A refusal names nothing of the other tenant's, not even the invoice number.
    if (caller == "neighbour" && method == "POST")
        QVERIFY2(a.message().startsWith("Sale not found"), qPrintable(a.message()));

    // Whatever it answered, the caller saw the shop's data only when it may, and changed nothing.
    if (path == "/api/v1/sales")
        QCOMPARE(a.data().size(), size_t(sees == "all" ? 1 : 0));
    if (path == "/api/v1/reports/summary") {
        QCOMPARE(a.data()["total_invoices"].get<int>(), sees == "all" ? 1 : 0);
        QCOMPARE(a.data()["total_returns"].get<int>(), sees == "all" ? 1 : 0);
    }
    if (path == "/api/v1/returns" && status == 200)
        QCOMPARE(a.parsed["returns"].size(), size_t(0));
    if (path.endsWith("/pdf") && status == 200)
        QVERIFY(a.body.starts_with("%PDF"));
    // Whatever the call answered, stock is where setup left it and only the setup return exists.
    QCOMPARE(stockOf(p), stock);
    QCOMPARE(count("SELECT COUNT(*) AS n FROM returns WHERE sale_id = ?", {sale}), std::int64_t{1});
}

// Runs the slots without a GUI application object. The moc file included after it supplies the
// meta-object for the Q_OBJECT class declared in this .cpp.
QTEST_GUILESS_MAIN(TestDevServerSelling)
#include "tst_devserver_selling.moc"
