// The local back end's stock side: the product list's latest movement and the sheets of barcode
// labels, called over HTTP on a free loopback port in this process. The label tests read the bars
// back out of the PDF and decode them, so a wrong table or a drawing slip shows as a wrong code.

#include "devserver/Accounts.h"
#include "devserver/Db.h"
#include "devserver/Demo.h"
#include "devserver/DemoAccounts.h"
#include "devserver/DemoCatalogue.h"
#include "devserver/Server.h"
#include "devserver/routes/Stock.h"

#include "HttpCall.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <regex>
#include <set>

using devtest::Answer;
using nlohmann::json;

namespace {

struct Bar {
    double x;
    double y;
    double width;
};

/// The filled rectangles of a PDF's content streams, in the order drawn.
std::vector<Bar> barsOf(const std::string &pdf) {
    static const std::regex box(R"(([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) re f)");
    std::vector<Bar> bars;
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), box); it != std::sregex_iterator();
         ++it)
        bars.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3])});
    return bars;
}

/// The modules of the bars at the height of the first bar: '1' under a bar, '0' between bars,
/// each bar's edges read in units of the narrowest bar.
std::string modulesOf(std::vector<Bar> bars) {
    if (bars.empty())
        return {};
    const double row = bars.front().y;
    std::erase_if(bars, [&](const Bar &b) { return std::abs(b.y - row) > 0.01; });
    std::sort(bars.begin(), bars.end(), [](const Bar &a, const Bar &b) { return a.x < b.x; });
    const double module =
        std::min_element(bars.begin(), bars.end(), [](const Bar &a, const Bar &b) {
            return a.width < b.width;
        })->width;
    std::string modules;
    for (const Bar &b : bars) {
        const auto start = std::size_t(std::lround((b.x - bars.front().x) / module));
        const auto length = std::size_t(std::lround(b.width / module));
        modules.resize(start, '0');
        modules.append(length, '1');
    }
    return modules;
}

/// Reads EAN-13 modules back into the thirteen digits, or "" when they are not a valid symbol.
std::string decodeEan13(const std::string &m) {
    static const char *const odd[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                        "0110001", "0101111", "0111011", "0110111", "0001011"};
    static const char *const parities[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "GLLGGL",
                                             "GGLLGL", "GGGLLL", "GLGLGL", "GLGGLG", "GGLGLL"};
    if (m.size() != 95 || m.compare(0, 3, "101") || m.compare(45, 5, "01010") ||
        m.compare(92, 3, "101"))
        return {};
    const auto invert = [](std::string s) {
        for (char &c : s)
            c = c == '1' ? '0' : '1';
        return s;
    };
    std::string digits;
    std::string parity;
    for (int i = 0; i < 12; ++i) {
        const std::string chunk = m.substr(i < 6 ? 3 + 7 * i : 50 + 7 * (i - 6), 7);
        int found = -1;
        for (int d = 0; d < 10 && found < 0; ++d) {
            const std::string r = invert(odd[d]);
            if (i >= 6) {
                if (chunk == r)
                    found = d;
            } else if (chunk == odd[d]) {
                found = d, parity += 'L';
            } else if (chunk == std::string(r.rbegin(), r.rend())) {
                found = d, parity += 'G';
            }
        }
        if (found < 0)
            return {};
        digits += char('0' + found);
    }
    for (int first = 0; first < 10; ++first)
        if (parity == parities[first])
            return char('0' + first) + digits;
    return {};
}

} // namespace

class TestDevServerStock : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void productListCarriesTheLatestMovement();
    void eanLabelBarsDecodeToTheBarcode();
    void labelCountFollowsTheQuantity();
    void code128LabelsOfBarcodeOrSku_data();
    void code128LabelsOfBarcodeOrSku();
    void labelRefusals_data();
    void labelRefusals();
    void largeDemoCatalogueIsBelievableAndGrownOnce();

private:
    Answer call(const std::string &method, const std::string &path, const std::string &token,
                const std::optional<json> &body = std::nullopt);
    std::int64_t product(std::int64_t tenant, std::optional<std::string> barcode, double stock = 0,
                         std::string sku = {});
    Answer labels(const json &items, const std::string &token = {});

    std::unique_ptr<devserver::Server> m_server;
    std::int64_t m_shop = 0;
    std::int64_t m_other = 0;
    std::string m_token;
    int m_nextSku = 0;
};

Answer TestDevServerStock::call(const std::string &method, const std::string &path,
                                const std::string &token, const std::optional<json> &body) {
    return devtest::call(m_server->port(), method, path, token, body);
}

std::int64_t TestDevServerStock::product(std::int64_t tenant, std::optional<std::string> barcode,
                                         double stock, std::string sku) {
    devserver::stock::NewProduct p;
    p.sku = sku.empty() ? "LBL-" + std::to_string(++m_nextSku) : std::move(sku);
    p.name = "Label product " + p.sku;
    p.barcode = std::move(barcode);
    p.sellingPrice = 58;
    p.openingStock = stock;
    return devserver::stock::createProduct(m_server->db(), tenant, p);
}

Answer TestDevServerStock::labels(const json &items, const std::string &token) {
    return call("POST", "/api/v1/barcodes/from-products", token.empty() ? m_token : token,
                json{{"items", items}, {"size", "small"}});
}

void TestDevServerStock::initTestCase() {
    devserver::Options options;
    options.fastPasswordHashing = true;
    m_server = std::make_unique<devserver::Server>(options);
    QVERIFY(m_server->start() > 0);
    m_shop = m_server->createTenant("Shop");
    m_other = m_server->createTenant("Other Shop");
    m_token = m_server->issueToken(m_server->createUser(m_shop, "owner@shop.test", "pw", "owner"));
}

void TestDevServerStock::productListCarriesTheLatestMovement() {
    const auto still = product(m_shop, std::nullopt, 0);
    const auto moved = product(m_shop, std::nullopt, 5);
    const Answer adjusted = call("POST", "/api/v1/adjustments", m_token,
                                 json{{"idempotency_key", "adj-latest"},
                                      {"product_id", std::to_string(moved)},
                                      {"quantity", -1.5},
                                      {"reason", "DAMAGE"}});
    QCOMPARE(adjusted.status, 201);
    const std::string latest =
        m_server->db()
            .queryOne("SELECT created_at FROM stock_movements WHERE product_id = ? ORDER BY id "
                      "DESC LIMIT 1",
                      {moved})
            ->text("created_at");

    const Answer list = call("GET", "/api/products", m_token);
    QCOMPARE(list.status, 200);
    std::map<std::string, json> byId;
    for (const json &p : list.parsed["products"])
        byId[p["id"].get<std::string>()] = p;
    QVERIFY(byId.at(std::to_string(still))["last_movement"].is_null());
    QCOMPARE(byId.at(std::to_string(moved))["last_movement"].get<std::string>(), latest);
    QCOMPARE(byId.at(std::to_string(moved))["current_stock"].get<double>(), 3.5);
}

void TestDevServerStock::eanLabelBarsDecodeToTheBarcode() {
    for (const std::string code : {"8901234567890", "4006381333931", "0012345678905"}) {
        const auto id = product(m_shop, code);
        const Answer pdf =
            labels(json::array({{{"product_id", std::to_string(id)}, {"quantity", 1}}}));
        QCOMPARE(pdf.status, 200);
        QCOMPARE(QString::fromStdString(pdf.contentType), QStringLiteral("application/pdf"));
        QVERIFY(pdf.body.starts_with("%PDF-1."));
        const std::string modules = modulesOf(barsOf(pdf.body));
        QCOMPARE(QString::fromStdString(decodeEan13(modules)), QString::fromStdString(code));
        QVERIFY(pdf.body.find("(" + code + ") Tj") != std::string::npos);
        QVERIFY(pdf.body.find("(Rs. 58.00) Tj") != std::string::npos);
    }
}

void TestDevServerStock::labelCountFollowsTheQuantity() {
    const auto a = product(m_shop, "8901234567890", 0, "COUNT-A");
    const auto b = product(m_shop, std::nullopt, 0, "COUNT-B");
    // 26 labels run onto a second sheet of 24.
    const Answer pdf =
        labels(json::array({{{"product_id", std::to_string(a)}, {"quantity", 25}},
                            {{"product_id", std::to_string(b)}, {"quantity", "1"}}}));
    QCOMPARE(pdf.status, 200);
    const auto count = [&](const std::string &needle) {
        std::size_t n = 0;
        for (auto at = pdf.body.find(needle); at != std::string::npos;
             at = pdf.body.find(needle, at + 1))
            ++n;
        return n;
    };
    QCOMPARE(count("(COUNT-A) Tj"), std::size_t(25));
    QCOMPARE(count("(COUNT-B) Tj"), std::size_t(2)); // under its bars and in its corner
    QCOMPARE(count("/Type /Page /Parent"), std::size_t(2));
}

void TestDevServerStock::code128LabelsOfBarcodeOrSku_data() {
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("sku");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("short code") << "ABC-123"
                                << "C128-A"
                                << "ABC-123";
    QTest::newRow("13 digits, wrong check digit") << "8901234567891"
                                                  << "C128-B"
                                                  << "8901234567891";
    QTest::newRow("no barcode: the SKU") << ""
                                         << "RICE-5KG"
                                         << "RICE-5KG";
    QTest::newRow("unprintable barcode: the SKU") << "caf\u00e9"
                                                  << "CAFE-1"
                                                  << "CAFE-1";
}

void TestDevServerStock::code128LabelsOfBarcodeOrSku() {
    QFETCH(QString, barcode);
    QFETCH(QString, sku);
    QFETCH(QString, encoded);
    const auto id =
        product(m_shop, barcode.isEmpty() ? std::nullopt : std::optional(barcode.toStdString()), 0,
                sku.toStdString());
    const Answer pdf = labels(json::array({{{"product_id", std::to_string(id)}, {"quantity", 1}}}));
    QCOMPARE(pdf.status, 200);
    const std::string modules = modulesOf(barsOf(pdf.body));
    // Start B, one 11-module symbol per character and the check symbol, the 13-module stop.
    QCOMPARE(modules.size(), std::size_t(11 * (encoded.size() + 2) + 13));
    QCOMPARE(QString::fromStdString(modules.substr(0, 11)), QStringLiteral("11010010000"));
    QCOMPARE(QString::fromStdString(modules.substr(modules.size() - 13)),
             QStringLiteral("1100011101011"));
    QVERIFY(pdf.body.find("(" + encoded.toStdString() + ") Tj") != std::string::npos);
}

void TestDevServerStock::labelRefusals_data() {
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<int>("status");
    QTest::newRow("no items") << QByteArray("[]") << 400;
    QTest::newRow("unknown product")
        << QByteArray(R"([{"product_id":"999999","quantity":1}])") << 400;
    QTest::newRow("another tenant's product") << QByteArray("OTHER") << 400;
    QTest::newRow("quantity 0") << QByteArray("OWN:0") << 400;
    QTest::newRow("negative quantity") << QByteArray("OWN:-2") << 400;
    QTest::newRow("fraction") << QByteArray("OWN:1.5") << 400;
    QTest::newRow("quantity as words") << QByteArray("OWN:\"two\"") << 400;
    QTest::newRow("too many labels") << QByteArray("OWN:1001") << 400;
    QTest::newRow("most labels allowed") << QByteArray("OWN:1000") << 200;
}

void TestDevServerStock::labelRefusals() {
    QFETCH(QByteArray, items);
    QFETCH(int, status);
    const auto own = product(m_shop, "8901234567890");
    const auto theirs = product(m_other, "8901234567890");
    json body;
    if (items == "OTHER")
        body = json::array({{{"product_id", std::to_string(theirs)}, {"quantity", 1}}});
    else if (items.startsWith("OWN:"))
        body = json::array({{{"product_id", std::to_string(own)},
                             {"quantity", json::parse(items.mid(4).toStdString())}}});
    else
        body = json::parse(items.toStdString());
    const Answer answer = labels(body);
    QCOMPARE(answer.status, status);
    if (status == 400)
        QVERIFY(!answer.parsed.value("message", std::string()).empty());
}

QTEST_GUILESS_MAIN(TestDevServerStock)
// A large shop's demo: every SKU and barcode its own, each barcode a valid EAN-13, every product
// named, priced and given an HSN code; starting again grows nothing.
void TestDevServerStock::largeDemoCatalogueIsBelievableAndGrownOnce() {
    devserver::Options options;
    options.fastPasswordHashing = true;
    options.demo = true;
    options.demoProducts = 2000;
    auto demo = std::make_unique<devserver::Server>(options);
    const auto tenant = *demo->accounts().findTenant(devserver::demo::kShopTenant);
    const auto count = [&] {
        return demo->db()
            .queryOne("SELECT COUNT(*) AS n FROM products WHERE tenant_id = ?", {tenant})
            ->integer("n");
    };
    QCOMPARE(count(), 2000);
    const auto other = *demo->accounts().findTenant(devserver::demo::kSecondTenant);
    QVERIFY(demo->db()
                .queryOne("SELECT COUNT(*) AS n FROM products WHERE tenant_id = ?", {other})
                ->integer("n") < 2000);

    std::set<std::string> skus;
    std::set<std::string> barcodes;
    for (const devserver::Row &row :
         demo->db().query("SELECT sku, barcode, name, hsn_code, selling_price, unit FROM products "
                          "WHERE tenant_id = ?",
                          {tenant})) {
        QVERIFY(skus.insert(row.text("sku")).second);
        QVERIFY(!row.text("name").empty());
        QVERIFY(!row.text("hsn_code").empty());
        QVERIFY(row.real("selling_price") > 0);
        const std::string code = row.text("barcode");
        if (code.empty()) // loose goods, and a few packed ones
            continue;
        QVERIFY2(barcodes.insert(code).second, code.c_str());
        QCOMPARE(devserver::demo::ean13(code.substr(0, 12)), code);
    }
    QVERIFY(barcodes.size() > 1500);

    // Started again on the same database (here: seeded again), nothing more is added.
    devserver::seedLargeCatalogue(demo->db(), demo->accounts(), 2000);
    QCOMPARE(count(), 2000);
    devserver::seedLargeCatalogue(demo->db(), demo->accounts(), 2100);
    QCOMPARE(count(), 2100);
}

#include "tst_devserver_stock.moc"
