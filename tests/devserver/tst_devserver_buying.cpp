// The local back end's buying side: suppliers and purchases, called over HTTP on a free loopback
// port in this process.

#include "devserver/BusinessDay.h"
#include "devserver/Db.h"
#include "devserver/Server.h"
#include "devserver/routes/Purchases.h"
#include "devserver/routes/Stock.h"

#include "HttpCall.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QTest>

#include <memory>
#include <optional>

using devtest::Answer;
using devtest::qs;
using nlohmann::json;
namespace bd = devserver::businessday;

namespace {

/// A product's cost price in rupees, as `v`.
constexpr const char *kCostPrice =
    "SELECT cost_price_paise / 100.0 AS v FROM products WHERE id = ?";

/// A shop of its own with its owner's and its staff member's tokens.
struct Shop {
    // Id returned by createTenant; it stays 0 until newShop fills it, and every product, supplier
    // and purchase in a test is made under it.
    std::int64_t tenant = 0;
    // Bearer token of the shop's owner. Most calls use it, and it is expected to pass every
    // supplier and purchase check.
    std::string owner;
    // Staff token. The tests expect 403 for it on every supplier and purchase route they try,
    // reads included.
    std::string staff;
    // Manager token. It is used only to show that a manager can read the supplier list.
    std::string manager;
};

} // namespace

// Runs a QTest fixture against one devserver, started once in initTestCase and shared by every
// slot. Isolation between tests comes from newShop making fresh tenants, not from resetting the
// database. The counter m_next keeps names, e-mails, SKUs and idempotency keys distinct for the
// whole run.
class TestDevServerBuying : public QObject {
    Q_OBJECT

private slots:
    // QTest runs this before any other slot, and every helper below dereferences m_server.
    void initTestCase();

    void suppliersAreListedByNameForTheirTenant();
    void supplierUpdateKeepsLeftOutFieldsAndClearsEmptiedOnes();
    // Feeds rows to supplierRefusals; QTest runs that slot once per row, with a fresh pair of
    // shops each time.
    void supplierRefusals_data();
    void supplierRefusals();
    void purchaseAddsStockAndMovesTheCostBasis();
    void purchaseNumbersRunPerFinancialYear();
    void repeatedPurchaseKeyAppliesOnce();
    void purchaseRefusals_data();
    void purchaseRefusals();
    void purchaseListRangeIsInclusiveNewestFirst();
    void purchaseCallsAreScopedAndGuarded_data();
    void purchaseCallsAreScopedAndGuarded();

private:
    // Sends one HTTP call to this process's server. When body is nullopt, the call is made with no
    // JSON body.
    Answer call(const std::string &method, const std::string &path, const std::string &token,
                const std::optional<json> &body = std::nullopt);
    // Makes a new tenant with one owner, one staff member and one manager, each already holding an
    // issued token.
    Shop newShop();
    // Writes a product straight into the database, not over HTTP, and returns its id.
    std::int64_t product(std::int64_t tenant, double cost, double rate, double stock);
    // Builds a valid purchase payload around items. Keys in extra then replace the defaults.
    json purchase(const json &items, const json &extra = json::object());
    // Reads one numeric column of the row whose id binds the single ? in sql.
    double column(const std::string &sql, std::int64_t id, const char *name);

    // Made in initTestCase; it lives until the fixture is destroyed.
    std::unique_ptr<devserver::Server> m_server;
    // Shared by newShop, product and purchase, and raised before each use, so the first shop gets
    // suffix 1 and no value repeats within a run.
    int m_next = 0;
};

Answer TestDevServerBuying::call(const std::string &method, const std::string &path,
                                 const std::string &token, const std::optional<json> &body) {
    // Only the port is taken from the server; method, path, token and body pass through unchanged.
    return devtest::call(m_server->port(), method, path, token, body);
}

Shop TestDevServerBuying::newShop() {
    Shop shop;
    const std::string n = std::to_string(++m_next);
    shop.tenant = m_server->createTenant("Buying Shop " + n);
    // Creates a user with the given role and turns it straight into a token. The role string also
    // prefixes the e-mail address.
    const auto user = [&](const char *role) {
        return m_server->issueToken(
            m_server->createUser(shop.tenant, std::string(role) + n + "@buy.test", "pw", role));
    };
    shop.owner = user("owner");
    shop.staff = user("staff");
    // Each user call takes the same suffix n, so all three roles of one shop share it.
    shop.manager = user("manager");
    return shop;
}

std::int64_t TestDevServerBuying::product(std::int64_t tenant, double cost, double rate,
                                          double stock) {
    devserver::stock::NewProduct p;
    // m_next is raised once here; the name on the next line reuses the same value, so the SKU and
    // name numbers match.
    p.sku = "B-" + std::to_string(++m_next);
    p.name = "Bought product " + std::to_string(m_next);
    p.gstRate = rate;
    p.costPrice = cost;
    // The selling price is kept 25% above cost; a cost of 90 gives a selling price of 112.5.
    p.sellingPrice = cost * 1.25;
    p.openingStock = stock;
    return devserver::stock::createProduct(m_server->db(), tenant, p);
}

json TestDevServerBuying::purchase(const json &items, const json &extra) {
    // A fresh idempotency key on every call means two payloads built here are two separate
    // purchases. Replaying a purchase needs the same payload object sent twice.
    json payload{{"idempotency_key", "purchase-" + std::to_string(++m_next)},
                 {"supplier_name", "Counter Supplier"},
                 {"items", items},
                 {"payment_status", "paid"}};
    // update replaces top-level keys only, so an "items" in extra swaps the whole list, and a null
    // supplier_name overwrites the default name with null.
    payload.update(extra);
    return payload;
}

double TestDevServerBuying::column(const std::string &sql, std::int64_t id, const char *name) {
    // Dereferences the row without a check, so the query must find one row. Integer results such
    // as COUNT(*) are read as doubles, for example 1.0.
    return m_server->db().queryOne(sql, {id})->real(name);
}

void TestDevServerBuying::initTestCase() {
    devserver::Options options;
    // Makes creating users cheap, since every test makes several users through newShop.
    options.fastPasswordHashing = true;
    m_server = std::make_unique<devserver::Server>(options);
    // start() must report a positive value, or no later call can reach the server.
    QVERIFY(m_server->start() > 0);
}

// Checks that names are trimmed, that an empty GSTIN is stored as none, that new suppliers are
// active, and that the list is in name order and holds only the caller's tenant's suppliers.
void TestDevServerBuying::suppliersAreListedByNameForTheirTenant() {
    const Shop shop = newShop();
    const Shop neighbour = newShop();
    for (const char *name : {"zeta Traders", "Alpha Mills", "beta Grocers"}) {
        const Answer a = call("POST", "/api/v1/suppliers", shop.owner,
                              json{{"name", std::string("  ") + name + " "}, {"gstin", ""}});
        QCOMPARE(a.status, 201);
        QCOMPARE(qs(a.data()["name"]), QString::fromUtf8(name)); // trimmed
        QVERIFY(!a.data().contains("gstin"));                    // empty is none
        QVERIFY(a.data()["is_active"] == json(true));
    }
    // The neighbour's supplier exists only so the shop's list can be shown not to include it; its
    // status is not checked.
    call("POST", "/api/v1/suppliers", neighbour.owner, json{{"name", "Neighbour's Own"}});

    const Answer list = call("GET", "/api/v1/suppliers", shop.owner);
    QCOMPARE(list.status, 200);
    QStringList names;
    for (const json &s : list.data())
        names << qs(s["name"]);
    QCOMPARE(names, (QStringList{"Alpha Mills", "beta Grocers", "zeta Traders"}));

    // A manager may record purchases and so may read the list; staff may do neither.
    QCOMPARE(call("GET", "/api/v1/suppliers", shop.manager).data().size(), size_t(3));
    QCOMPARE(call("GET", "/api/v1/suppliers", shop.staff).status, 403);
    // The neighbour sees exactly its own one supplier, none of the shop's three.
    QCOMPARE(call("GET", "/api/v1/suppliers", neighbour.owner).data().size(), size_t(1));
}

// Sends a PUT to show the update rules: a field sent as null or as empty text is removed from the
// answer, and a field left out keeps its stored value. It also shows that a lowercase GSTIN comes
// back in upper case.
void TestDevServerBuying::supplierUpdateKeepsLeftOutFieldsAndClearsEmptiedOnes() {
    const Shop shop = newShop();
    const Answer made = call("POST", "/api/v1/suppliers", shop.owner,
                             json{{"name", "Pune Wholesale"},
                                  {"gstin", "27aakfp3012d1zn"},
                                  {"contact_name", "Ramesh"},
                                  {"contact_phone", "9822123400"},
                                  {"address", "12 Market Yard"}});
    // Supplier ids travel as JSON strings, so get<std::string> is used; a numeric id would throw
    // here.
    const std::string path = "/api/v1/suppliers/" + made.data()["id"].get<std::string>();

    // The address sent as null and the phone as empty text are cleared; the left-out fields
    // (gstin, contact_name) stay.
    const Answer updated =
        call("PUT", path, shop.owner,
             json{{"name", "Pune Wholesale Grocers"}, {"address", nullptr}, {"contact_phone", ""}});
    QCOMPARE(updated.status, 200);
    QCOMPARE(qs(updated.data()["name"]), QStringLiteral("Pune Wholesale Grocers"));
    QVERIFY(!updated.data().contains("address"));
    QVERIFY(!updated.data().contains("contact_phone"));
    QCOMPARE(qs(updated.data()["gstin"]), QStringLiteral("27AAKFP3012D1ZN"));
    QCOMPARE(qs(updated.data()["contact_name"]), QStringLiteral("Ramesh"));

    // The shop has only this one supplier, so element 0 is it. Matching the PUT answer shows that
    // the list and the update return the same shape.
    const json listed = call("GET", "/api/v1/suppliers", shop.owner).data().at(0);
    QVERIFY(listed == updated.data());
}

void TestDevServerBuying::supplierRefusals_data() {
    // caller is read as "owner" or "staff"; any other value is taken as the neighbour's owner.
    QTest::addColumn<QString>("caller"); // owner, staff, neighbour
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");
    // An empty message means only the status and the success flag are checked.
    QTest::addColumn<QString>("message");

    QTest::newRow("create without name")
        << "owner"
        << "POST"
        << R"({"gstin":"27AB"})" << 400 << "Supplier name is required";
    QTest::newRow("create with blank name")
        << "owner"
        << "POST"
        << R"({"name":"   "})" << 400 << "Supplier name is required";
    QTest::newRow("update to a blank name")
        << "owner"
        << "PUT"
        << R"({"name":" "})" << 400 << "Supplier name is required";
    // A PUT without a name gets past the name rule, so the gstin type check is the one that
    // answers.
    QTest::newRow("gstin as a number") << "owner"
                                       << "PUT"
                                       << R"({"gstin":27})" << 400 << "gstin must be a text";
    QTest::newRow("create with a GSTIN whose check character is wrong")
        << "owner"
        << "POST" << R"({"name":"Gujarat Oil Mills","gstin":"24AACCG7781P1Z3"})" << 400
        << "GSTIN 24AACCG7781P1Z3: The last character of this GSTIN does not match the others: "
           "one of them is mistyped";
    QTest::newRow("update to a GSTIN of 14 characters")
        << "owner"
        << "PUT" << R"({"gstin":"24AACCG7781P1Z"})" << 400
        << "GSTIN 24AACCG7781P1Z: A GSTIN has 15 characters; this one has 14";
    // Another tenant's supplier answers 404, as if absent, not 403.
    QTest::newRow("another tenant's supplier")
        << "neighbour"
        << "PUT"
        << R"({"name":"Taken Over"})" << 404 << "Supplier not found";
    // A role refusal carries no message this table relies on, so it is left empty.
    QTest::newRow("staff create") << "staff"
                                  << "POST"
                                  << R"({"name":"Staff's Own"})" << 403 << "";
    QTest::newRow("staff update") << "staff"
                                  << "PUT"
                                  << R"({"name":"Staff's Own"})" << 403 << "";
}

// Each row makes one supplier, then sends one refused call at it. The supplier list must
// afterwards hold that supplier exactly as created, so no refusal may write anything.
void TestDevServerBuying::supplierRefusals() {
    QFETCH(QString, caller);
    QFETCH(QString, method);
    QFETCH(QString, body);
    QFETCH(int, status);
    QFETCH(QString, message);

    const Shop shop = newShop();
    const Shop neighbour = newShop();
    const Answer made =
        call("POST", "/api/v1/suppliers", shop.owner, json{{"name", "Kept As It Was"}});
    const std::string token = caller == "owner"   ? shop.owner
                              : caller == "staff" ? shop.staff
                                                  : neighbour.owner;
    // Only PUT rows address the existing supplier by id; POST rows go to the collection.
    const std::string path = method == "PUT"
                                 ? "/api/v1/suppliers/" + made.data()["id"].get<std::string>()
                                 : "/api/v1/suppliers";
    // The row's body text must be valid JSON; json::parse throws on anything else.
    const Answer a = call(method.toStdString(), path, token, json::parse(body.toStdString()));
    QCOMPARE(a.status, status);
    // Every refusal must carry success false in its envelope, whatever the status.
    QVERIFY(a.parsed["success"] == json(false));
    if (!message.isEmpty())
        QCOMPARE(a.message(), message);

    const json listed = call("GET", "/api/v1/suppliers", shop.owner).data();
    QCOMPARE(listed.size(), size_t(1));
    QVERIFY(listed.at(0) == made.data());
}

// Worked case: rice, 3 at 100 with 18% GST, gives 300 plus 54. Soap, 2 at 50 with 5%, gives 100
// plus 5. Subtotal 400, tax 59, less discount 20, total 439. The line's gst_rate wins over the
// product's own rate of 5.
void TestDevServerBuying::purchaseAddsStockAndMovesTheCostBasis() {
    const Shop shop = newShop();
    const auto rice = product(shop.tenant, 90, 5, 10);
    const auto soap = product(shop.tenant, 40, 18, 0);
    const Answer made = call("POST", "/api/v1/suppliers", shop.owner, json{{"name", "Balaji"}});
    // Rice's id is sent as a string and soap's as a number, and soap's quantity and price as text.
    // The test shows each form is accepted.
    const Answer a = call("POST", "/api/v1/purchases", shop.owner,
                          purchase(json::array({{{"product_id", std::to_string(rice)},
                                                 {"quantity", 3},
                                                 {"unit_price", 100},
                                                 {"gst_rate", 18}},
                                                {{"product_id", soap},
                                                 {"quantity", "2"},
                                                 {"unit_price", "50.00"},
                                                 {"gst_rate", 5}}}),
                                   {{"supplier_id", made.data()["id"]},
                                    {"supplier_invoice_number", "INV-77"},
                                    {"discount_amount", 20},
                                    {"notes", "Diwali stock"}}));
    QCOMPARE(a.status, 201);
    const json &p = a.data();
    QCOMPARE(qs(p["supplier_name"]), QStringLiteral("Balaji"));
    QCOMPARE(p["subtotal"].get<double>(), 400.0);
    QCOMPARE(p["tax_amount"].get<double>(), 59.0);
    QCOMPARE(p["discount_amount"].get<double>(), 20.0);
    QCOMPARE(p["total_amount"].get<double>(), 439.0);
    QCOMPARE(qs(p["payment_status"]), QStringLiteral("paid"));
    QCOMPARE(p["items"].size(), size_t(2));
    const json &first = p["items"][0];
    // Rice had opening stock 10, so the line records 10 before and 13 after; soap starts at 0 and
    // ends at 2.
    QCOMPARE(first["stock_before"].get<double>(), 10.0);
    QCOMPARE(first["stock_after"].get<double>(), 13.0);
    QCOMPARE(first["gst_amount"].get<double>(), 54.0);
    QCOMPARE(first["total"].get<double>(), 354.0);
    QCOMPARE(p["items"][1]["stock_after"].get<double>(), 2.0);

    QCOMPARE(column("SELECT current_stock AS v FROM products WHERE id = ?", rice, "v"), 13.0);
    // Rice had 10 in stock at 90 and 3 more came in at 100. A weighted average would give about
    // 92.31, but the cost becomes the latest unit price, 100.
    QCOMPARE(column(kCostPrice, rice, "v"), 100.0);
    QCOMPARE(column(kCostPrice, soap, "v"), 50.0);
    // The line's ledger entry is the movement that added the stock.
    const auto movement = m_server->db().queryOne(
        "SELECT event_type, delta_qty, stock_after FROM stock_movements WHERE id = ?",
        {std::stoll(first["ledger_id"].get<std::string>())});
    QVERIFY(movement);
    QCOMPARE(QString::fromStdString(movement->text("event_type")), QStringLiteral("purchase"));
    QCOMPARE(movement->real("delta_qty"), 3.0);
    QCOMPARE(movement->real("stock_after"), 13.0);

    const Answer details =
        call("GET", "/api/v1/purchases/" + p["id"].get<std::string>(), shop.owner);
    QCOMPARE(details.status, 200);
    // Fetching the purchase by id must give exactly the object the POST returned.
    QVERIFY(details.data() == p);
}

// Numbers follow an April-to-March year. 31 March 2026 falls in 2025-26 and 1 April starts 2026-27
// at 0001. A March purchase recorded after the April ones still takes the next number in 2025-26,
// 0002.
void TestDevServerBuying::purchaseNumbersRunPerFinancialYear() {
    const Shop shop = newShop();
    const auto item = product(shop.tenant, 10, 0, 0);
    const auto record = [&](const char *day) {
        devserver::purchases::NewPurchase p;
        p.supplierName = "Dated Supplier";
        p.purchaseDate = day;
        p.items.push_back({item, 1, 10, 0});
        // Calls the recording function directly, without HTTP or an idempotency key, so each call
        // records a new purchase.
        const auto id = devserver::purchases::recordPurchase(m_server->db(), shop.tenant, {}, p);
        return QString::fromStdString(
            m_server->db()
                .queryOne("SELECT purchase_number FROM purchases WHERE id = ?", {id})
                ->text("purchase_number"));
    };
    QCOMPARE(record("2026-03-31"), QStringLiteral("PO/2025-26/0001"));
    QCOMPARE(record("2026-04-01"), QStringLiteral("PO/2026-27/0001"));
    QCOMPARE(record("2026-05-10"), QStringLiteral("PO/2026-27/0002"));
    QCOMPARE(record("2026-03-01"), QStringLiteral("PO/2025-26/0002"));
}

// The same payload, idempotency key included, is posted twice. The second answer is marked
// replayed and has the same id. Stock rises once, from 5 to 9, and the tenant holds one purchase.
void TestDevServerBuying::repeatedPurchaseKeyAppliesOnce() {
    const Shop shop = newShop();
    const auto item = product(shop.tenant, 25, 12, 5);
    const json payload =
        purchase(json::array({{{"product_id", item}, {"quantity", 4}, {"unit_price", 25}}}));
    const Answer first = call("POST", "/api/v1/purchases", shop.owner, payload);
    const Answer again = call("POST", "/api/v1/purchases", shop.owner, payload);
    QCOMPARE(first.status, 201);
    QCOMPARE(again.status, 201);
    QVERIFY(again.replayed);
    QVERIFY(again.data()["id"] == first.data()["id"]);
    QCOMPARE(column("SELECT current_stock AS v FROM products WHERE id = ?", item, "v"), 9.0);
    QCOMPARE(column("SELECT COUNT(*) AS v FROM purchases WHERE tenant_id = ?", shop.tenant, "v"),
             1.0);
}

void TestDevServerBuying::purchaseRefusals_data() {
    // PRODUCT in change is replaced by the test product's id, and NAME in message by its name,
    // before use.
    QTest::addColumn<QString>("change"); // a JSON object merged into a good payload
    QTest::addColumn<QString>("message");

    // The default payload has a supplier_name and no supplier_id, so setting the name to null
    // leaves no supplier at all.
    QTest::newRow("no supplier") << R"({"supplier_name":null})"
                                 << "A supplier is required: supplier_id or supplier_name";
    QTest::newRow("blank supplier name") << R"({"supplier_name":"  "})"
                                         << "A supplier is required: supplier_id or supplier_name";
    QTest::newRow("no items") << R"({"items":[]})"
                              << "A purchase needs at least one item";
    // The error names the field by its place in the list, items[0].
    QTest::newRow("quantity as words")
        << R"({"items":[{"product_id":"PRODUCT","quantity":"three","unit_price":1}]})"
        << "items[0].quantity must be a number";
    QTest::newRow("zero quantity")
        << R"({"items":[{"product_id":"PRODUCT","quantity":0,"unit_price":1}]})"
        << "Quantity of NAME must be greater than 0";
    QTest::newRow("negative cost")
        << R"({"items":[{"product_id":"PRODUCT","quantity":1,"unit_price":-1}]})"
        << "Cost of NAME must not be negative";
    QTest::newRow("unknown product")
        << R"({"items":[{"product_id":"987654","quantity":1,"unit_price":1}]})"
        << "Product not found: 987654";
    QTest::newRow("negative discount") << R"({"discount_amount":-5})"
                                       << "discount_amount must not be negative";
    // supplier_id is checked even though the default supplier_name is still present.
    QTest::newRow("unknown supplier") << R"({"supplier_id":"987654"})"
                                      << "Supplier not found: 987654";
}

void TestDevServerBuying::purchaseRefusals() {
    QFETCH(QString, change);
    QFETCH(QString, message);

    const Shop shop = newShop();
    const auto item = product(shop.tenant, 10, 5, 7);
    // The placeholder must be replaced before the text is parsed as JSON.
    change.replace("PRODUCT", QString::number(item));
    const std::string name =
        m_server->db().queryOne("SELECT name FROM products WHERE id = ?", {item})->text("name");
    message.replace("NAME", QString::fromStdString(name));

    json payload =
        purchase(json::array({{{"product_id", item}, {"quantity", 1}, {"unit_price", 10}}}));
    // A change with "items" replaces the whole good list, so only the row's line is sent.
    payload.update(json::parse(change.toStdString()));
    const Answer a = call("POST", "/api/v1/purchases", shop.owner, payload);
    QCOMPARE(a.status, 400);
    QCOMPARE(a.message(), message);
    // Stock 7 and cost 10 are the product's starting values, so a refused purchase must leave both
    // unchanged.
    QCOMPARE(column("SELECT current_stock AS v FROM products WHERE id = ?", item, "v"), 7.0);
    QCOMPARE(column(kCostPrice, item, "v"), 10.0);
}

// Five purchases are recorded out of date order. The range 1–10 June includes both ends: 1, 5 and
// 10 June count, while 31 May and 11 June do not. The total is 3 whatever the limit, and pages run
// newest first.
void TestDevServerBuying::purchaseListRangeIsInclusiveNewestFirst() {
    const Shop shop = newShop();
    const auto item = product(shop.tenant, 10, 0, 0);
    for (const char *day : {"2026-06-01", "2026-06-10", "2026-06-05", "2026-06-11", "2026-05-31"}) {
        devserver::purchases::NewPurchase p;
        p.supplierName = std::string("Supplier of ") + day;
        p.purchaseDate = day;
        p.items.push_back({item, 2, 10, 0});
        devserver::purchases::recordPurchase(m_server->db(), shop.tenant, {}, p);
    }
    const Answer page =
        call("GET", "/api/v1/purchases?from=2026-06-01&to=2026-06-10&limit=2", shop.owner);
    QCOMPARE(page.status, 200);
    QCOMPARE(page.parsed["pagination"]["total"].get<int>(), 3);
    QCOMPARE(page.data().size(), size_t(2));
    QCOMPARE(qs(page.data()[0]["purchase_date"]), QStringLiteral("2026-06-10"));
    QCOMPARE(qs(page.data()[1]["purchase_date"]), QStringLiteral("2026-06-05"));
    QCOMPARE(page.data()[0]["items"].size(), size_t(1));
    // Each listed purchase carries its own lines; here one line of quantity 2.
    QCOMPARE(page.data()[0]["items"][0]["quantity"].get<double>(), 2.0);

    const Answer rest =
        call("GET", "/api/v1/purchases?from=2026-06-01&to=2026-06-10&limit=2&offset=2", shop.owner);
    QCOMPARE(rest.data().size(), size_t(1));
    QCOMPARE(qs(rest.data()[0]["purchase_date"]), QStringLiteral("2026-06-01"));
    // An impossible date in from is refused with 400.
    QCOMPARE(call("GET", "/api/v1/purchases?from=2026-06-31", shop.owner).status, 400);
}

void TestDevServerBuying::purchaseCallsAreScopedAndGuarded_data() {
    QTest::addColumn<QString>("caller"); // neighbour, staff
    QTest::addColumn<QString>("method");
    // PURCHASE is replaced by the id of the purchase the shop's owner makes in the test slot.
    QTest::addColumn<QString>("path"); // PURCHASE: the shop's purchase
    QTest::addColumn<int>("status");

    // The neighbour's list answers 200 but must be empty: the shop's purchase is not visible to
    // it.
    QTest::newRow("list, neighbour") << "neighbour"
                                     << "GET"
                                     << "/api/v1/purchases" << 200;
    QTest::newRow("details, neighbour") << "neighbour"
                                        << "GET"
                                        << "/api/v1/purchases/PURCHASE" << 404;
    // The neighbour's POST names the shop's product and supplier, which its tenant cannot find, so
    // it fails as bad input (400), not as forbidden.
    QTest::newRow("post, neighbour") << "neighbour"
                                     << "POST"
                                     << "/api/v1/purchases" << 400;
    QTest::newRow("list, staff") << "staff"
                                 << "GET"
                                 << "/api/v1/purchases" << 403;
    QTest::newRow("details, staff") << "staff"
                                    << "GET"
                                    << "/api/v1/purchases/PURCHASE" << 403;
    QTest::newRow("post, staff") << "staff"
                                 << "POST"
                                 << "/api/v1/purchases" << 403;
}

void TestDevServerBuying::purchaseCallsAreScopedAndGuarded() {
    QFETCH(QString, caller);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(int, status);

    // The neighbour comes first, so that its ids are lower than the shop's.
    const Shop neighbour = newShop();
    const Shop shop = newShop();
    // Stock starts at 4; the owner's purchase below adds 1, making 5.
    const auto item = product(shop.tenant, 10, 0, 4);
    const Answer supplier =
        call("POST", "/api/v1/suppliers", shop.owner, json{{"name", "Shop's Supplier"}});
    const Answer made =
        call("POST", "/api/v1/purchases", shop.owner,
             purchase(json::array({{{"product_id", item}, {"quantity", 1}, {"unit_price", 10}}})));
    QCOMPARE(made.status, 201);
    // qs turns the purchase id into a QString so it can be put into the path.
    path.replace("PURCHASE", qs(made.data()["id"]));

    const std::string token = caller == "staff" ? shop.staff : neighbour.owner;
    // The neighbour tries the shop's product with the shop's supplier.
    const json body =
        purchase(json::array({{{"product_id", item}, {"quantity", 5}, {"unit_price", 1}}}),
                 {{"supplier_id", supplier.data()["id"]}});
    const Answer a = call(method.toStdString(), path.toStdString(), token,
                          method == "POST" ? std::optional<json>(body) : std::nullopt);
    QCOMPARE(a.status, status);
    if (status == 200)
        QCOMPARE(a.data().size(), size_t(0));
    else
        QVERIFY(a.parsed["success"] == json(false));
    // 5 shows the refused call added nothing; had its 5 units been applied, stock would be 10.
    // Cost 10 shows its unit price of 1 was not taken either.
    QCOMPARE(column("SELECT current_stock AS v FROM products WHERE id = ?", item, "v"), 5.0);
    QCOMPARE(column(kCostPrice, item, "v"), 10.0);
}

// Makes a main with no GUI application object. The .moc include after it supplies Q_OBJECT's code
// for a class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDevServerBuying)
#include "tst_devserver_buying.moc"
