// The local back end's warehouses, transfers and batches, called over HTTP on a free loopback
// port in this process: the life of a transfer and the stock it moves, the refusals, one
// business never reaching another's records, and the batches' expiry in Indian days.

#include "devserver/BusinessDay.h"
#include "devserver/Db.h"
#include "devserver/Options.h"
#include "devserver/Server.h"
#include "devserver/routes/Stock.h"
#include "devserver/routes/Warehouses.h"

#include "HttpCall.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QTest>

#include <map>
#include <memory>

using devtest::Answer;
using nlohmann::json;

namespace {

std::string day(int offset) {
    return devserver::businessday::text(devserver::businessday::today() +
                                        std::chrono::days(offset));
}

/// A text field of an answer, for comparing (null and other kinds read as "<none>").
QString text(const json &value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>())
                             : QStringLiteral("<none>");
}

} // namespace

class TestDevServerWarehouses : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void transferStateMachine_data();
    void transferStateMachine();
    void transferMovesStockExactlyOnce();
    void shortReceiptLeavesTheBusiness();
    void dispatchRefusesAShortfall();
    void receiveRefusals_data();
    void receiveRefusals();
    void warehouseCodesAreUpperCaseAndUnique();
    void warehouseRefusals_data();
    void warehouseRefusals();
    void transferRefusals_data();
    void transferRefusals();
    void changesNeedTheSettingsRight();
    void tenantsNeverMeet();
    void batchesAreFirstExpiryFirstOut();
    void expiryAlertsCountIndianDays();
    void batchRefusals_data();
    void batchRefusals();

private:
    Answer call(const std::string &method, const std::string &path,
                const std::optional<json> &body = std::nullopt, std::string token = {});
    std::int64_t product(std::int64_t tenant, double stock);
    std::string warehouse(const std::string &code, std::string token = {});
    double stockIn(const std::string &warehouseId, std::int64_t productId);
    std::string transfer(const std::string &from, const std::string &to, std::int64_t productId,
                         double quantity);
    /// A transfer of 2 units into `state`, through the calls a user would make.
    std::string transferIn(const std::string &state);
    json details(const std::string &id);
    Answer command(const std::string &id, const std::string &name);

    std::unique_ptr<devserver::Server> m_server;
    std::int64_t m_shop = 0;
    std::int64_t m_other = 0;
    std::string m_token;
    std::string m_managerToken;
    std::string m_otherToken;
    std::string m_main;
    std::string m_godown;
    std::int64_t m_product = 0;
    int m_next = 0;
};

Answer TestDevServerWarehouses::call(const std::string &method, const std::string &path,
                                     const std::optional<json> &body, std::string token) {
    return devtest::call(m_server->port(), method, path, token.empty() ? m_token : token, body);
}

std::int64_t TestDevServerWarehouses::product(std::int64_t tenant, double stock) {
    devserver::stock::NewProduct p;
    p.sku = "WH-" + std::to_string(++m_next);
    p.name = "Transfer product " + p.sku;
    p.openingStock = stock;
    return devserver::stock::createProduct(m_server->db(), tenant, p);
}

std::string TestDevServerWarehouses::warehouse(const std::string &code, std::string token) {
    const Answer made = call("POST", "/api/v1/warehouses",
                             json{{"name", "Store " + code}, {"code", code}}, std::move(token));
    if (made.status != 201)
        return {};
    return made.parsed["data"]["id"].get<std::string>();
}

double TestDevServerWarehouses::stockIn(const std::string &warehouseId, std::int64_t productId) {
    const Answer rows = call("GET", "/api/v1/warehouses/" + warehouseId + "/stock");
    if (rows.status != 200)
        return -1;
    for (const json &row : rows.parsed["data"])
        if (row["product_id"] == std::to_string(productId))
            return row["quantity"].get<double>();
    return 0;
}

std::string TestDevServerWarehouses::transfer(const std::string &from, const std::string &to,
                                              std::int64_t productId, double quantity) {
    const Answer made =
        call("POST", "/api/v1/warehouses/transfers",
             json{{"from_warehouse_id", from},
                  {"to_warehouse_id", to},
                  {"notes", ""},
                  {"items", json::array({{{"product_id", std::to_string(productId)},
                                          {"quantity", quantity}}})}});
    if (made.status != 201)
        return {};
    return made.parsed["data"]["id"].get<std::string>();
}

json TestDevServerWarehouses::details(const std::string &id) {
    return call("GET", "/api/v1/warehouses/transfers/" + id).parsed["data"];
}

Answer TestDevServerWarehouses::command(const std::string &id, const std::string &name) {
    std::optional<json> body;
    if (name == "receive") {
        json items = json::array();
        const json shown = details(id);
        for (const json &item : shown["items"])
            items.push_back({{"item_id", item["id"]}, {"received_quantity", item["quantity"]}});
        body = json{{"items", items}};
    }
    return call("POST", "/api/v1/warehouses/transfers/" + id + "/" + name, body);
}

std::string TestDevServerWarehouses::transferIn(const std::string &state) {
    const std::string id = transfer(m_main, m_godown, m_product, 2);
    if (state == "in_transit" || state == "received")
        command(id, "dispatch");
    if (state == "received")
        command(id, "receive");
    if (state == "cancelled")
        command(id, "cancel");
    return id;
}

void TestDevServerWarehouses::initTestCase() {
    devserver::Options options;
    options.fastPasswordHashing = true;
    m_server = std::make_unique<devserver::Server>(options);
    QVERIFY(m_server->start() > 0);
    m_shop = m_server->createTenant("Shop");
    m_other = m_server->createTenant("Other Shop");
    m_token = m_server->issueToken(m_server->createUser(m_shop, "owner@shop.test", "pw", "owner"));
    m_managerToken =
        m_server->issueToken(m_server->createUser(m_shop, "manager@shop.test", "pw", "manager"));
    m_otherToken =
        m_server->issueToken(m_server->createUser(m_other, "owner@other.test", "pw", "owner"));

    const Answer list = call("GET", "/api/v1/warehouses");
    QCOMPARE(list.status, 200);
    QCOMPARE(list.parsed["data"].size(), std::size_t(1));
    QCOMPARE(text(list.parsed["data"][0]["code"]), QStringLiteral("MAIN"));
    QVERIFY(list.parsed["data"][0]["is_default"] == true);
    m_main = list.parsed["data"][0]["id"].get<std::string>();
    m_godown = warehouse("GODOWN");
    QVERIFY(!m_godown.empty());
}

void TestDevServerWarehouses::init() {
    // Every test starts with a fresh product of 100 units, all of them in MAIN.
    m_product = product(m_shop, 100);
}

void TestDevServerWarehouses::transferStateMachine_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("after");
    const struct {
        const char *state;
        const char *command;
        int status;
        const char *after;
    } cases[] = {
        {"draft", "dispatch", 200, "in_transit"},   {"draft", "cancel", 200, "cancelled"},
        {"draft", "receive", 409, "draft"},         {"in_transit", "dispatch", 409, "in_transit"},
        {"in_transit", "cancel", 409, "in_transit"}, {"in_transit", "receive", 200, "received"},
        {"received", "dispatch", 409, "received"},  {"received", "cancel", 409, "received"},
        {"received", "receive", 409, "received"},   {"cancelled", "dispatch", 409, "cancelled"},
        {"cancelled", "cancel", 409, "cancelled"},  {"cancelled", "receive", 409, "cancelled"},
    };
    for (const auto &c : cases)
        QTest::addRow("%s x %s", c.command, c.state)
            << c.state << c.command << c.status << c.after;
}

void TestDevServerWarehouses::transferStateMachine() {
    QFETCH(QString, state);
    QFETCH(QString, command);
    QFETCH(int, status);
    QFETCH(QString, after);
    const std::string id = transferIn(state.toStdString());
    QCOMPARE(details(id)["transfer"]["status"].get<std::string>(), state.toStdString());
    const double mainBefore = stockIn(m_main, m_product);
    const double godownBefore = stockIn(m_godown, m_product);

    const Answer answer = this->command(id, command.toStdString());
    QCOMPARE(answer.status, status);
    QCOMPARE(details(id)["transfer"]["status"].get<std::string>(), after.toStdString());
    if (status == 409) {
        QCOMPARE(text(answer.parsed["code"]), QStringLiteral("INVALID_STATE"));
        QCOMPARE(stockIn(m_main, m_product), mainBefore);
        QCOMPARE(stockIn(m_godown, m_product), godownBefore);
    }
}

void TestDevServerWarehouses::transferMovesStockExactlyOnce() {
    const std::string id = transfer(m_main, m_godown, m_product, 40);
    QCOMPARE(stockIn(m_main, m_product), 100.0);

    QCOMPARE(command(id, "dispatch").status, 200);
    QCOMPARE(command(id, "dispatch").status, 409); // a double click
    QCOMPARE(stockIn(m_main, m_product), 60.0);
    QCOMPARE(stockIn(m_godown, m_product), 0.0);

    QCOMPARE(command(id, "receive").status, 200);
    QCOMPARE(command(id, "receive").status, 409);
    QCOMPARE(stockIn(m_main, m_product), 60.0);
    QCOMPARE(stockIn(m_godown, m_product), 40.0);
    QCOMPARE(details(id)["items"][0]["received_quantity"].get<double>(), 40.0);

    // And back again: into MAIN lowers the other warehouse's own row.
    const std::string back = transfer(m_godown, m_main, m_product, 15);
    QCOMPARE(command(back, "dispatch").status, 200);
    QCOMPARE(stockIn(m_godown, m_product), 25.0);
    QCOMPARE(command(back, "receive").status, 200);
    QCOMPARE(stockIn(m_main, m_product), 75.0);
    QCOMPARE(stockIn(m_godown, m_product), 25.0);
    QCOMPARE(*devserver::stock::stockOf(m_server->db(), m_shop, m_product), 100.0);
}

void TestDevServerWarehouses::shortReceiptLeavesTheBusiness() {
    const std::string id = transfer(m_main, m_godown, m_product, 10);
    QCOMPARE(command(id, "dispatch").status, 200);
    const json item = details(id)["items"][0];
    const Answer received =
        call("POST", "/api/v1/warehouses/transfers/" + id + "/receive",
             json{{"items", json::array({{{"item_id", item["id"]}, {"received_quantity", 7.5}}})}});
    QCOMPARE(received.status, 200);
    QCOMPARE(stockIn(m_godown, m_product), 7.5);
    QCOMPARE(stockIn(m_main, m_product), 90.0);
    QCOMPARE(*devserver::stock::stockOf(m_server->db(), m_shop, m_product), 97.5);
    const auto movement = m_server->db().queryOne(
        "SELECT delta_qty, event_type FROM stock_movements WHERE product_id = ? ORDER BY id DESC",
        {m_product});
    QCOMPARE(movement->real("delta_qty"), -2.5);
    QCOMPARE(QString::fromStdString(movement->text("event_type")), QStringLiteral("transfer"));
}

void TestDevServerWarehouses::dispatchRefusesAShortfall() {
    // Two lines of the same product: the source must hold their sum.
    const Answer made =
        call("POST", "/api/v1/warehouses/transfers",
             json{{"from_warehouse_id", m_main},
                  {"to_warehouse_id", m_godown},
                  {"notes", "two lines"},
                  {"items", json::array({{{"product_id", std::to_string(m_product)}, {"quantity", 60}},
                                         {{"product_id", std::to_string(m_product)}, {"quantity", 41}}})}});
    QCOMPARE(made.status, 201);
    const std::string id = made.parsed["data"]["id"].get<std::string>();
    const Answer refused = command(id, "dispatch");
    QCOMPARE(refused.status, 400);
    QCOMPARE(text(refused.parsed["code"]), QStringLiteral("INSUFFICIENT_STOCK"));
    QCOMPARE(text(details(id)["transfer"]["status"]), QStringLiteral("draft"));
    QCOMPARE(stockIn(m_main, m_product), 100.0);

    // From a warehouse that holds none of it.
    const std::string empty = transfer(m_godown, m_main, m_product, 1);
    QCOMPARE(command(empty, "dispatch").status, 400);
}

void TestDevServerWarehouses::receiveRefusals_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("more than sent") << "more";
    QTest::newRow("negative") << "negative";
    QTest::newRow("not a number") << "text";
    QTest::newRow("item left out") << "missing";
    QTest::newRow("item named twice") << "twice";
    QTest::newRow("item of another transfer") << "foreign";
}

void TestDevServerWarehouses::receiveRefusals() {
    QFETCH(QString, kind);
    const std::string id = transfer(m_main, m_godown, m_product, 5);
    QCOMPARE(command(id, "dispatch").status, 200);
    const json item = details(id)["items"][0];
    json items = json::array({{{"item_id", item["id"]}, {"received_quantity", 5}}});
    if (kind == "more")
        items[0]["received_quantity"] = 5.5;
    else if (kind == "negative")
        items[0]["received_quantity"] = -1;
    else if (kind == "text")
        items[0]["received_quantity"] = "NaN";
    else if (kind == "missing")
        items = json::array();
    else if (kind == "twice")
        items.push_back(items[0]);
    else if (kind == "foreign")
        items[0]["item_id"] = details(transferIn("in_transit"))["items"][0]["id"];
    const Answer refused = call("POST", "/api/v1/warehouses/transfers/" + id + "/receive",
                                json{{"items", items}});
    QCOMPARE(refused.status, 400);
    QCOMPARE(text(details(id)["transfer"]["status"]), QStringLiteral("in_transit"));
    QCOMPARE(stockIn(m_godown, m_product), 0.0);
}

void TestDevServerWarehouses::warehouseCodesAreUpperCaseAndUnique() {
    const Answer made = call("POST", "/api/v1/warehouses",
                             json{{"name", "  Baner Branch "},
                                  {"code", " baner "},
                                  {"address", ""},
                                  {"city", "Pune"},
                                  {"state", ""},
                                  {"pincode", ""},
                                  {"gstin", ""}});
    QCOMPARE(made.status, 201);
    QCOMPARE(text(made.parsed["data"]["code"]), QStringLiteral("BANER"));
    QCOMPARE(text(made.parsed["data"]["name"]), QStringLiteral("Baner Branch"));
    QVERIFY(made.parsed["data"]["is_default"] == false);
    const Answer again =
        call("POST", "/api/v1/warehouses", json{{"name", "Another"}, {"code", "Baner"}});
    QCOMPARE(again.status, 409);
}

void TestDevServerWarehouses::warehouseRefusals_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("blank name") << QByteArray(R"({"name":"   ","code":"X1"})");
    QTest::newRow("no code") << QByteArray(R"({"name":"Store"})");
    QTest::newRow("code of spaces") << QByteArray(R"({"name":"Store","code":"  "})");
    QTest::newRow("name not a text") << QByteArray(R"({"name":5,"code":"X2"})");
    QTest::newRow("main taken") << QByteArray(R"({"name":"Second main","code":"main"})");
}

void TestDevServerWarehouses::warehouseRefusals() {
    QFETCH(QByteArray, body);
    const Answer refused = call("POST", "/api/v1/warehouses", json::parse(body.toStdString()));
    QVERIFY2(refused.status == 400 || refused.status == 409, body.constData());
}

void TestDevServerWarehouses::transferRefusals_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("same warehouse") << "same";
    QTest::newRow("another business's warehouse") << "foreign warehouse";
    QTest::newRow("another business's product") << "foreign product";
    QTest::newRow("quantity 0") << "zero";
    QTest::newRow("negative quantity") << "negative";
    QTest::newRow("quantity not a number") << "text";
    QTest::newRow("no items") << "empty";
}

void TestDevServerWarehouses::transferRefusals() {
    QFETCH(QString, kind);
    json body{{"from_warehouse_id", m_main},
              {"to_warehouse_id", m_godown},
              {"notes", ""},
              {"items", json::array({{{"product_id", std::to_string(m_product)}, {"quantity", 1}}})}};
    if (kind == "same")
        body["to_warehouse_id"] = m_main;
    else if (kind == "foreign warehouse")
        body["to_warehouse_id"] = call("GET", "/api/v1/warehouses", std::nullopt,
                                       m_otherToken).parsed["data"][0]["id"];
    else if (kind == "foreign product")
        body["items"][0]["product_id"] = std::to_string(product(m_other, 10));
    else if (kind == "zero")
        body["items"][0]["quantity"] = 0;
    else if (kind == "negative")
        body["items"][0]["quantity"] = -3;
    else if (kind == "text")
        body["items"][0]["quantity"] = "NaN";
    else if (kind == "empty")
        body["items"] = json::array();
    const auto before =
        call("GET", "/api/v1/warehouses/transfers").parsed["data"].size();
    QCOMPARE(call("POST", "/api/v1/warehouses/transfers", body).status, 400);
    QCOMPARE(call("GET", "/api/v1/warehouses/transfers").parsed["data"].size(), before);
}

void TestDevServerWarehouses::changesNeedTheSettingsRight() {
    const std::string id = transfer(m_main, m_godown, m_product, 1);
    QCOMPARE(call("GET", "/api/v1/warehouses", std::nullopt, m_managerToken).status, 200);
    QCOMPARE(call("POST", "/api/v1/warehouses/transfers/" + id + "/dispatch", std::nullopt,
                  m_managerToken)
                 .status,
             403);
    QCOMPARE(call("POST", "/api/v1/warehouses", json{{"name", "M"}, {"code", "MGR"}},
                  m_managerToken)
                 .status,
             403);
    QCOMPARE(text(details(id)["transfer"]["status"]), QStringLiteral("draft"));
}

void TestDevServerWarehouses::tenantsNeverMeet() {
    const std::string id = transfer(m_main, m_godown, m_product, 1);
    const json batch{{"product_id", std::to_string(m_product)}, {"batch_number", "ISO-1"}};
    QCOMPARE(call("POST", "/api/v1/batches", batch).status, 201);

    const auto other = [&](const std::string &method, const std::string &path,
                           std::optional<json> body = std::nullopt) {
        return call(method, path, std::move(body), m_otherToken);
    };
    QCOMPARE(other("GET", "/api/v1/warehouses/transfers/" + id).status, 404);
    QCOMPARE(other("POST", "/api/v1/warehouses/transfers/" + id + "/dispatch").status, 404);
    QCOMPARE(other("POST", "/api/v1/warehouses/transfers/" + id + "/cancel").status, 404);
    QCOMPARE(other("GET", "/api/v1/warehouses/" + m_godown + "/stock").status, 404);
    QCOMPARE(other("GET", "/api/v1/warehouses/transfers").parsed["data"].size(), std::size_t(0));
    const json theirs = other("GET", "/api/v1/warehouses").parsed["data"];
    QCOMPARE(theirs.size(), std::size_t(1));
    QVERIFY(theirs[0]["id"] != m_main);
    QCOMPARE(other("GET", "/api/v1/batches?include_expired=true").parsed["data"].size(),
             std::size_t(0));
    // Their own batch for our product is refused, not filed under it.
    QCOMPARE(other("POST", "/api/v1/batches", batch).status, 400);
    QCOMPARE(text(details(id)["transfer"]["status"]), QStringLiteral("draft"));
}

void TestDevServerWarehouses::batchesAreFirstExpiryFirstOut() {
    const std::string p = std::to_string(m_product);
    const auto add = [&](const std::string &number, std::optional<std::string> expiry,
                         std::optional<std::string> where = std::nullopt) {
        json body{{"product_id", p}, {"batch_number", number}};
        if (expiry)
            body["expiry_date"] = *expiry;
        if (where)
            body["warehouse_id"] = *where;
        return call("POST", "/api/v1/batches", body).status;
    };
    QCOMPARE(add("UNDATED", std::nullopt), 201);
    QCOMPARE(add("LATE", day(90)), 201);
    QCOMPARE(add("SOON", day(3)), 201);
    QCOMPARE(add("GONE", day(-2)), 201);
    QCOMPARE(add("TODAY", day(0)), 201);
    QCOMPARE(add(" SOON ", day(5)), 409);            // trimmed, then a duplicate
    QCOMPARE(add("SOON", day(5), m_godown), 201);    // the same number elsewhere is another lot

    const auto numbers = [&](const std::string &query) {
        QStringList list;
        const Answer answer = call("GET", "/api/v1/batches?product_id=" + p + query);
        for (const json &b : answer.parsed["data"])
            list << QString::fromStdString(b["batch_number"].get<std::string>() +
                                           (b["warehouse_id"].is_null() ? "" : "@"));
        return list;
    };
    QCOMPARE(numbers("&include_expired=false&limit=500"),
             QStringList({"SOON", "SOON@", "LATE", "UNDATED"}));
    QCOMPARE(numbers("&include_expired=true"),
             QStringList({"GONE", "TODAY", "SOON", "SOON@", "LATE", "UNDATED"}));
    QCOMPARE(numbers("&include_expired=true&warehouse_id=" + m_godown), QStringList({"SOON@"}));
}

void TestDevServerWarehouses::expiryAlertsCountIndianDays() {
    const std::string p = std::to_string(m_product);
    for (const int offset : {-1, 0, 1, 29, 30, 31})
        QCOMPARE(call("POST", "/api/v1/batches",
                      json{{"product_id", p},
                           {"batch_number", "D" + std::to_string(offset)},
                           {"expiry_date", day(offset)},
                           {"quantity", 4}})
                     .status,
                 201);
    // Used up: no longer worth an alert.
    QCOMPARE(call("POST", "/api/v1/batches",
                  json{{"product_id", p}, {"batch_number", "EMPTY"}, {"expiry_date", day(2)},
                       {"quantity", 0}})
                 .status,
             201);
    std::map<std::string, std::int64_t> days;
    const Answer alerts = call("GET", "/api/v1/batches/expiry-alert?days=30");
    for (const json &a : alerts.parsed["data"])
        if (a["product_id"] == p)
            days[a["batch_number"].get<std::string>()] = a["days_until_expiry"].get<std::int64_t>();
    const std::map<std::string, std::int64_t> expected{
        {"D-1", -1}, {"D0", 0}, {"D1", 1}, {"D29", 29}, {"D30", 30}};
    QCOMPARE(days, expected);
    QCOMPARE(call("GET", "/api/v1/batches/expiry-alert?days=0").status, 400);
}

void TestDevServerWarehouses::batchRefusals_data() {
    QTest::addColumn<QByteArray>("fields");
    QTest::newRow("blank number") << QByteArray(R"({"batch_number":"  "})");
    QTest::newRow("no number") << QByteArray(R"({})");
    QTest::newRow("not a date") << QByteArray(R"({"expiry_date":"31/12/2026"})");
    QTest::newRow("no such day") << QByteArray(R"({"expiry_date":"2026-02-30"})");
    QTest::newRow("expires before made")
        << QByteArray(R"({"manufacturing_date":"2026-05-01","expiry_date":"2026-04-30"})");
    QTest::newRow("negative quantity") << QByteArray(R"({"quantity":-1})");
    QTest::newRow("quantity NaN") << QByteArray(R"({"quantity":"NaN"})");
    QTest::newRow("negative cost") << QByteArray(R"({"cost_price":-0.5})");
    QTest::newRow("mrp text") << QByteArray(R"({"mrp":"twelve"})");
    QTest::newRow("unknown warehouse") << QByteArray(R"({"warehouse_id":"999999"})");
}

void TestDevServerWarehouses::batchRefusals() {
    QFETCH(QByteArray, fields);
    json body{{"product_id", std::to_string(m_product)}, {"batch_number", "R-1"}};
    body.update(json::parse(fields.toStdString()));
    if (!fields.contains("batch_number") && fields == "{}")
        body.erase("batch_number");
    QCOMPARE(call("POST", "/api/v1/batches", body).status, 400);
    QCOMPARE(call("GET", "/api/v1/batches?include_expired=true&product_id=" +
                             std::to_string(m_product))
                 .parsed["data"]
                 .size(),
             std::size_t(0));
}

QTEST_GUILESS_MAIN(TestDevServerWarehouses)
#include "tst_devserver_warehouses.moc"
