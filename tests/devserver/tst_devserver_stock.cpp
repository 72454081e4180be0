// The local back end's stock side: the product list's latest movement and the sheets of barcode
// labels, called over HTTP on a free loopback port in this process. The label sheets are drawn
// by poppler at 300 dpi and read by zbar, as a shop's scanner would read the printed labels.

#include "devserver/Accounts.h"
#include "devserver/Db.h"
#include "devserver/Demo.h"
#include "devserver/DemoAccounts.h"
#include "devserver/DemoCatalogue.h"
#include "devserver/Server.h"
#include "devserver/routes/Stock.h"

#include "HttpCall.h"
#include "support/OutsideReaders.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QRegularExpression>
#include <QTemporaryDir>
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

/// The filled rectangles' widths in a PDF's content streams: the bars of its barcodes.
std::vector<double> barWidths(const std::string &pdf) {
    // Matches the PDF operator sequence "x y w h re f", a rectangle filled as soon as it is drawn;
    // group 1 captures the third operand, the width in points. The pattern reads the raw bytes, so
    // it finds rectangles only where the content stream text is readable as is.
    static const std::regex box(R"([-0-9.]+ [-0-9.]+ ([-0-9.]+) [-0-9.]+ re f)");
    std::vector<double> widths;
    // One width is added per match, in the order the rectangles appear. A PDF with no such
    // rectangles gives an empty vector, and the caller checks for that before taking a minimum.
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), box); it != std::sregex_iterator();
         ++it)
        widths.push_back(std::stod((*it)[1]));
    return widths;
}

// The label stock the two sizes are drawn for, in millimetres: 3 by 8 and 2 by 5 on A4.
const tavel::testing::LabelGrid kSmallStock{3, 8, (210 - 3 * 63.5) / 2, (297 - 8 * 33.9) / 2,
                                            63.5, 33.9};
// The margins centre each grid on a 210 by 297 mm A4 sheet: for the large stock, (210 − 2 × 99.1)
// / 2 = 5.9 mm at the side and (297 − 5 × 57.0) / 2 = 6 mm at the top; the small stock's come to
// 9.75 and 12.9 mm.
const tavel::testing::LabelGrid kLargeStock{2, 5, (210 - 2 * 99.1) / 2, (297 - 5 * 57.0) / 2,
                                            99.1, 57.0};

// Any size other than exactly "large" gets the small stock, so the sizes in the data tables must
// be spelled as the route expects.
const tavel::testing::LabelGrid &stockFor(const QString &size) {
    return size == u"large" ? kLargeStock : kSmallStock;
}

} // namespace

// The slots share one server, started in initTestCase, except the two demo slots, which build
// their own. Products made by one slot stay in the database for the slots after it, so each slot
// picks SKUs that do not clash.
class TestDevServerStock : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void productListCarriesTheLatestMovement();
    void labelsScanAsTheirCodes_data();
    void labelsScanAsTheirCodes();
    void demoShopSheetsScanLabelByLabel_data();
    void demoShopSheetsScanLabelByLabel();
    void labelCountFollowsTheQuantity();
    void labelRefusals_data();
    void labelRefusals();
    void largeDemoCatalogueIsBelievableAndGrownOnce();

private:
    Answer call(const std::string &method, const std::string &path, const std::string &token,
                const std::optional<json> &body = std::nullopt);
    // Inserts straight into the database through createProduct rather than over HTTP. An empty sku
    // draws a fresh one from m_nextSku, giving LBL-1, LBL-2 and so on.
    std::int64_t product(std::int64_t tenant, std::optional<std::string> barcode, double stock = 0,
                         std::string sku = {});
    // Posts to the label route. An empty token stands for the shop owner's token, and size
    // defaults to the small stock.
    Answer labels(const json &items, const std::string &token = {},
                  const std::string &size = "small");

    std::unique_ptr<devserver::Server> m_server;
    // Tenant that owns the test user and every product printed.
    std::int64_t m_shop = 0;
    // Second tenant with no user of its own; its product is only ever asked for with m_shop's
    // token.
    std::int64_t m_other = 0;
    std::string m_token;
    // Only ever incremented, so the generated SKUs never repeat within one run.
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
    // The label tests look for this price written as "Rs. 58.00".
    p.sellingPrice = 58;
    p.openingStock = stock;
    return devserver::stock::createProduct(m_server->db(), tenant, p);
}

Answer TestDevServerStock::labels(const json &items, const std::string &token,
                                  const std::string &size) {
    return call("POST", "/api/v1/barcodes/from-products", token.empty() ? m_token : token,
                json{{"items", items}, {"size", size}});
}

void TestDevServerStock::initTestCase() {
    devserver::Options options;
    options.fastPasswordHashing = true;
    m_server = std::make_unique<devserver::Server>(options);
    // start returns the listening port; zero or less means the server could not start and the
    // whole suite stops here.
    QVERIFY(m_server->start() > 0);
    m_shop = m_server->createTenant("Shop");
    m_other = m_server->createTenant("Other Shop");
    m_token = m_server->issueToken(m_server->createUser(m_shop, "owner@shop.test", "pw", "owner"));
}

void TestDevServerStock::productListCarriesTheLatestMovement() {
    // Opening stock 0 is expected to leave no movement, so its last_movement must come back null,
    // while the opening stock of 5 gives the other product a movement before the adjustment.
    const auto still = product(m_shop, std::nullopt, 0);
    const auto moved = product(m_shop, std::nullopt, 5);
    const Answer adjusted = call("POST", "/api/v1/adjustments", m_token,
                                 json{{"idempotency_key", "adj-latest"},
                                      {"product_id", std::to_string(moved)},
                                      {"quantity", -1.5},
                                      {"reason", "DAMAGE"}});
    QCOMPARE(adjusted.status, 201);
    // Reads the newest movement by highest id. The list must report exactly this text, so the
    // comparison does not depend on how timestamps are formatted.
    const std::string latest =
        m_server->db()
            .queryOne("SELECT created_at FROM stock_movements WHERE product_id = ? ORDER BY id "
                      "DESC LIMIT 1",
                      {moved})
            ->text("created_at");

    const Answer list = call("GET", "/api/products", m_token);
    QCOMPARE(list.status, 200);
    std::map<std::string, json> byId;
    // Products are indexed by their id string, since the list returns ids as strings; at() then
    // fails loudly if a product is missing.
    for (const json &p : list.parsed["products"])
        byId[p["id"].get<std::string>()] = p;
    QVERIFY(byId.at(std::to_string(still))["last_movement"].is_null());
    QCOMPARE(byId.at(std::to_string(moved))["last_movement"].get<std::string>(), latest);
    // 5 opening minus 1.5 written off as damage leaves 3.5.
    QCOMPARE(byId.at(std::to_string(moved))["current_stock"].get<double>(), 3.5);
}

void TestDevServerStock::labelCountFollowsTheQuantity() {
    const auto a = product(m_shop, "8901234567890", 0, "COUNT-A");
    const auto b = product(m_shop, std::nullopt, 0, "COUNT-B");
    // 26 labels run onto a second sheet of 24.
    const Answer pdf =
        labels(json::array({{{"product_id", std::to_string(a)}, {"quantity", 25}},
                            {{"product_id", std::to_string(b)}, {"quantity", "1"}}}));
    QCOMPARE(pdf.status, 200);
    // Counts every occurrence, starting the next search one byte past the last hit.
    const auto count = [&](const std::string &needle) {
        std::size_t n = 0;
        for (auto at = pdf.body.find(needle); at != std::string::npos;
             at = pdf.body.find(needle, at + 1))
            ++n;
        return n;
    };
    // "(COUNT-A) Tj" is the PDF text-show operator drawing the SKU. A has a barcode, so its SKU
    // appears once on each of its 25 labels.
    QCOMPARE(count("(COUNT-A) Tj"), std::size_t(25));
    QCOMPARE(count("(COUNT-B) Tj"), std::size_t(2)); // under its bars and in its corner
    // 25 + 1 = 26 labels; with 24 to a small sheet, that makes two page objects.
    QCOMPARE(count("/Type /Page /Parent"), std::size_t(2));
}

void TestDevServerStock::labelsScanAsTheirCodes_data() {
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("sku");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("scanned");
    // EAN-13: the first digit is carried only by the pattern of the left half, so every first
    // digit is here. Codes published as examples, and made-up ones with their check digits.
    const char *const eans[] = {"0012345678905", "1234567890128", "2900012345671",
                                "3500001234567", "4006381333931", "4901234567894",
                                "5901234123457", "6198765432106", "7612345678900",
                                "8901030865275", "8901234567890", "9780306406157"};
    // 12 codes in two sizes give 24 rows. Each SKU is "EAN-" plus the code, so it is unique per
    // code, and the expected text follows zbarimg's "symbology:data" form.
    for (const char *code : eans)
        for (const char *size : {"small", "large"})
            QTest::addRow("EAN-13 %s %s", code, size)
                << code << QStringLiteral("EAN-%1").arg(QString::fromLatin1(code)) << size
                << QStringLiteral("EAN-13:") + QString::fromLatin1(code);
    // Code 128: codes that are no EAN-13, and the SKU when there is no barcode to draw.
    const struct {
        const char *name;
        const char *barcode;
        const char *sku;
        const char *scanned;
    } code128[] = {
        {"short code", "ABC-123", "C128-A", "ABC-123"},
        {"13 digits, wrong check digit", "8901234567891", "C128-B", "8901234567891"},
        {"digits only, odd count", "12345", "C128-C", "12345"},
        {"two digits", "42", "C128-D", "42"},
        {"no barcode: the SKU", "", "RICE 5KG/BAG", "RICE 5KG/BAG"},
        {"unprintable barcode: the SKU", "caf\u00e9", "CAFE-1", "CAFE-1"},
        {"spaces and brackets", "", "A&B (500 g)", "A&B (500 g)"},
        {"punctuation", "", "SKU#12,34-56.7", "SKU#12,34-56.7"},
        {"quote, backslash, colon", "", "CHAI:\"250\\g\"", "CHAI:\"250\\g\""},
        {"letters then a long number", "", "SGS-DAL-100042", "SGS-DAL-100042"},
        {"longest the small label holds", "", "SGS-BASMT-1000421", "SGS-BASMT-1000421"},
    };
    // "café" cannot be drawn in Code 128, so that row expects the SKU instead; 11 cases in two
    // sizes give 22 rows.
    for (const auto &c : code128)
        for (const char *size : {"small", "large"})
            QTest::addRow("Code 128 %s %s", c.name, size)
                << QString::fromUtf8(c.barcode) << QString::fromUtf8(c.sku) << size
                << QStringLiteral("CODE-128:") + QString::fromUtf8(c.scanned);
}

void TestDevServerStock::labelsScanAsTheirCodes() {
    // Both command-line tools are needed to render and decode the sheet; without them the row is
    // skipped rather than failed.
    if (!tavel::testing::haveProgram(QStringLiteral("zbarimg")) ||
        !tavel::testing::haveProgram(QStringLiteral("pdftoppm")))
        QSKIP("zbarimg or pdftoppm is missing; tools/setup.sh installs them");
    QFETCH(QString, barcode);
    QFETCH(QString, sku);
    QFETCH(QString, size);
    QFETCH(QString, scanned);
    // Both sizes print the same product.
    const auto made = m_server->db().queryOne(
        "SELECT id FROM products WHERE tenant_id = ? AND sku = ?", {m_shop, sku.toStdString()});
    // The small and large rows share a SKU, so the second row finds the product the first made and
    // does not insert a second copy.
    const auto id = made ? made->integer("id")
                         : product(m_shop,
                                   barcode.isEmpty() ? std::nullopt
                                                     : std::optional(barcode.toStdString()),
                                   0, sku.toStdString());
    const Answer pdf = labels(json::array({{{"product_id", std::to_string(id)}, {"quantity", 1}}}),
                              {}, size.toStdString());
    QCOMPARE(pdf.status, 200);
    QCOMPARE(QString::fromStdString(pdf.contentType), QStringLiteral("application/pdf"));

    // One label was asked for, so the scan must return exactly one decode, in the symbology and
    // text expected.
    QCOMPARE(tavel::testing::scanLabels(QByteArray::fromStdString(pdf.body), stockFor(size), 1),
             QStringList{scanned});

    // At least three dots of a 300 dpi printer to a module.
    const auto widths = barWidths(pdf.body);
    QVERIFY(!widths.empty());
    // Three dots at 300 dpi are 3 / 300 inch = 0.01 inch = 2.16 pt. The 0.005 pt allowance lets a
    // bar as thin as 2.155 pt pass, for rounding in the PDF's numbers.
    QVERIFY2(*std::min_element(widths.begin(), widths.end()) >= 3 * 72.0 / 300 - 0.005,
             qPrintable(QString::number(*std::min_element(widths.begin(), widths.end()))));

    // The code is written under the bars for the eye (an EAN-13 in its usual groups), and the
    // price with it.
    const QString text = tavel::testing::pdfText(QByteArray::fromStdString(pdf.body));
    // Takes the text between the first and second colons, so "EAN-13:8901234567890" gives the 13
    // digits.
    const QString code = scanned.section(u':', 1);
    // An EAN-13 is written 1 + 6 + 6, so 8901234567890 must read as "8 901234 567890", with any
    // whitespace between the groups. Other codes are escaped so that brackets, dots and the like
    // match literally.
    const QString written = scanned.startsWith(u'E')
                                ? QStringLiteral("%1\\s+%2\\s+%3")
                                      .arg(code.left(1), code.mid(1, 6), code.mid(7))
                                : QRegularExpression::escape(code);
    QVERIFY2(text.contains(QRegularExpression(written)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Rs. 58.00")), qPrintable(text));
}

// The demo shop's whole catalogue on sheets of both sizes: every label on every page reads as
// its product's barcode, or its SKU when it has none, with its neighbours on the same sheet.
void TestDevServerStock::demoShopSheetsScanLabelByLabel_data() {
    QTest::addColumn<QString>("size");
    QTest::newRow("small, 24 a sheet") << "small";
    QTest::newRow("large, 10 a sheet") << "large";
}

// Needs the same two tools as the single-label test.
void TestDevServerStock::demoShopSheetsScanLabelByLabel() {
    if (!tavel::testing::haveProgram(QStringLiteral("zbarimg")) ||
        !tavel::testing::haveProgram(QStringLiteral("pdftoppm")))
        QSKIP("zbarimg or pdftoppm is missing; tools/setup.sh installs them");
    QFETCH(QString, size);
    devserver::Options options;
    options.fastPasswordHashing = true;
    options.demo = true;
    // This server lives only for this slot and has its own demo-seeded database, separate from
    // m_server's.
    devserver::Server demo(options);
    QVERIFY(demo.start() > 0);
    const auto tenant = *demo.accounts().findTenant(devserver::demo::kShopTenant);
    const auto owner = demo.db().queryOne(
        "SELECT id FROM users WHERE tenant_id = ? AND role = 'owner' LIMIT 1", {tenant});
    QVERIFY(owner);
    const std::string token = demo.issueToken(owner->integer("id"));

    json items = json::array();
    QStringList expected;
    // Ordering by id keeps expected in the same order as items, and the scan compares label by
    // label in that order.
    for (const devserver::Row &row :
         demo.db().query("SELECT id, sku, barcode FROM products WHERE tenant_id = ? ORDER BY id",
                         {tenant})) {
        items.push_back({{"product_id", std::to_string(row.integer("id"))}, {"quantity", 1}});
        const std::string code = row.optText("barcode").value_or("");
        // A null or empty barcode means the label carries the SKU in Code 128; any other barcode
        // is expected to scan as an EAN-13.
        expected << (code.empty() ? QStringLiteral("CODE-128:") + QString::fromStdString(row.text("sku"))
                                  : QStringLiteral("EAN-13:") + QString::fromStdString(code));
    }
    // More than 10 products means even the large stock, 10 to a sheet, needs a second page.
    QVERIFY(expected.size() > 10);
    const Answer pdf = devtest::call(demo.port(), "POST", "/api/v1/barcodes/from-products", token,
                                     json{{"items", items}, {"size", size.toStdString()}}, 60);
    QCOMPARE(pdf.status, 200);
    // Label by label, in the order asked for: each reads as its own product's code.
    QCOMPARE(tavel::testing::scanLabels(QByteArray::fromStdString(pdf.body), stockFor(size),
                                        int(expected.size())),
             expected);
}

void TestDevServerStock::labelRefusals_data() {
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<int>("status");
    // Most rows name a special case rather than JSON: "OTHER" asks for the other tenant's product,
    // and "OWN:" followed by JSON asks for one of the shop's own with that quantity; everything
    // else is sent as it stands.
    QTest::newRow("no items") << QByteArray("[]") << 400;
    QTest::newRow("unknown product")
        << QByteArray(R"([{"product_id":"999999","quantity":1}])") << 400;
    QTest::newRow("another tenant's product") << QByteArray("OTHER") << 400;
    QTest::newRow("quantity 0") << QByteArray("OWN:0") << 400;
    QTest::newRow("negative quantity") << QByteArray("OWN:-2") << 400;
    QTest::newRow("fraction") << QByteArray("OWN:1.5") << 400;
    QTest::newRow("quantity as words") << QByteArray("OWN:\"two\"") << 400;
    QTest::newRow("too many labels") << QByteArray("OWN:1001") << 400;
    // 1000 labels are accepted and 1001 refused, which pins the limit between them.
    QTest::newRow("most labels allowed") << QByteArray("OWN:1000") << 200;
}

void TestDevServerStock::labelRefusals() {
    QFETCH(QByteArray, items);
    QFETCH(int, status);
    // Each row creates two fresh products, one in each tenant, with the same barcode.
    const auto own = product(m_shop, "8901234567890");
    const auto theirs = product(m_other, "8901234567890");
    json body;
    // json::parse keeps the quantity's JSON type, so 1.5 arrives as a number and "two" as a
    // string.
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

// Runs every private slot in declaration order without a GUI application.
QTEST_GUILESS_MAIN(TestDevServerStock)
// A large shop's demo: every SKU and barcode its own, each barcode a valid EAN-13, every product
// named, priced and given an HSN code; starting again grows nothing.
void TestDevServerStock::largeDemoCatalogueIsBelievableAndGrownOnce() {
    devserver::Options options;
    options.fastPasswordHashing = true;
    options.demo = true;
    // Asks the demo seeding for 2000 products in the shop tenant.
    options.demoProducts = 2000;
    auto demo = std::make_unique<devserver::Server>(options);
    // start is never called here: the count below shows the demo catalogue is already in the
    // database once the Server is constructed.
    const auto tenant = *demo->accounts().findTenant(devserver::demo::kShopTenant);
    const auto count = [&] {
        return demo->db()
            .queryOne("SELECT COUNT(*) AS n FROM products WHERE tenant_id = ?", {tenant})
            ->integer("n");
    };
    QCOMPARE(count(), 2000);
    const auto other = *demo->accounts().findTenant(devserver::demo::kSecondTenant);
    // Only the shop tenant gets the large catalogue; the second tenant stays smaller.
    QVERIFY(demo->db()
                .queryOne("SELECT COUNT(*) AS n FROM products WHERE tenant_id = ?", {other})
                ->integer("n") < 2000);

    std::set<std::string> skus;
    std::set<std::string> barcodes;
    for (const devserver::Row &row : demo->db().query(
             "SELECT sku, barcode, name, hsn_code, selling_price_paise, unit FROM products "
             "WHERE tenant_id = ?",
             {tenant})) {
        // insert(...).second is false for a value already in the set, so each of these checks
        // fails on a duplicate SKU or barcode.
        QVERIFY(skus.insert(row.text("sku")).second);
        QVERIFY(!row.text("name").empty());
        QVERIFY(!row.text("hsn_code").empty());
        QVERIFY(row.integer("selling_price_paise") > 0);
        const std::string code = row.text("barcode");
        if (code.empty()) // loose goods, and a few packed ones
            continue;
        QVERIFY2(barcodes.insert(code).second, code.c_str());
        // ean13 recomputes the check digit from the first 12 digits; it must come out as the
        // stored 13-digit code.
        QCOMPARE(devserver::demo::ean13(code.substr(0, 12)), code);
    }
    // More than 1500 of the 2000 products carry a barcode.
    QVERIFY(barcodes.size() > 1500);

    // Started again on the same database (here: seeded again), nothing more is added.
    devserver::seedLargeCatalogue(demo->db(), demo->accounts(), 2000);
    QCOMPARE(count(), 2000);
    devserver::seedLargeCatalogue(demo->db(), demo->accounts(), 2100);
    QCOMPARE(count(), 2100);
}

#include "tst_devserver_stock.moc"
