// GST on the local back end: the GSTIN check, states, invoice numbers that fit the 16 characters
// GST allows, and the tax heads of a supply.

#include "devserver/Accounts.h"
#include "devserver/BusinessDay.h"
#include "devserver/Db.h"
#include "devserver/Server.h"
#include "devserver/Settings.h"
#include "devserver/gst/DocumentNumber.h"
#include "devserver/gst/Gstin.h"
#include "devserver/gst/Gstr1.h"
#include "devserver/gst/Supply.h"
#include "devserver/routes/Customers.h"
#include "devserver/routes/Payments.h"
#include "devserver/routes/Purchases.h"
#include "devserver/routes/Returns.h"
#include "devserver/routes/Sales.h"
#include "devserver/routes/Stock.h"

#include "HttpCall.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace gst = devserver::gst;
namespace bd = devserver::businessday;
using devtest::Answer;
using nlohmann::json;

namespace {

QString qs(const std::string &text) {
    return QString::fromStdString(text);
}

// Answers the Unix time of the given hour on a day written as text, using the back end's own day
// helpers. Noon by default keeps the moment well inside the day. The text must be a day bd::parse
// accepts, because its result is dereferenced without a check.
std::int64_t indiaTime(const char *day, int hour = 12) {
    return bd::unixAt(*bd::parse(day), hour, 0);
}

/// A shop of its own, signed in as its owner.
struct Shop {
    // Tenant the shop's rows are stored under. It stays 0 until newShop or the demo lookup sets
    // it.
    std::int64_t tenant = 0;
    // Owner token that get() sends with every request.
    std::string token;
    // get() sends to this port when it is non-zero and to m_server's port otherwise. Only the demo
    // test sets it.
    int port = 0; // of another server than the test's own, when not 0
};

/// `total` less `returned`, rupees exact to the paisa.
double rupeesNet(const json &total, const json &returned) {
    // Works in whole paise: each amount is multiplied by 100 and rounded before the subtraction,
    // so float error in the rupee values cannot leak into the difference. Example: 100.10 less
    // 33.37 is 10010 − 3337 = 6673 paise, 66.73 rupees. Both values must be numbers, since
    // get<double> throws otherwise.
    return static_cast<double>(std::llround(total.get<double>() * 100) -
                               std::llround(returned.get<double>() * 100)) /
           100.0;
}

} // namespace

// QTest runs initTestCase before every other slot, whatever the declaration order. The first five
// data-driven slots only call gst functions. The rest share the one server started there, and each
// makes its own shop through newShop so their sales never mix.
class TestDevServerGst : public QObject {
    Q_OBJECT

private slots:
    // Each _data slot defines rows that QTest feeds, one at a time, to the slot of the same name
    // without the suffix.
    void gstinCheck_data();
    void gstinCheck();
    void statesAreReadByCodeNameOrBoth_data();
    void statesAreReadByCodeNameOrBoth();
    void invoiceNumbersFitSixteenCharacters_data();
    void invoiceNumbersFitSixteenCharacters();
    void prefixRules_data();
    void prefixRules();
    void supplyAndTaxHeads_data();
    void supplyAndTaxHeads();

    void initTestCase();
    void filesCarryTheTaxTheSummaryGives_data();
    void filesCarryTheTaxTheSummaryGives();
    void tablesOfTheReturn();
    void b2cLargeFollowsTheLimitOfTheInvoiceDate();
    void quarterlyFilerGetsQuarters();
    void sumsPast64BitsAreRefusedNotWrapped();
    void nonLatinTextSurvivesTheRoundTrip();
    void filesAreRefusedUntilEveryLineHasAnHsnCode();
    void rangeNamesTheWholePeriodsItTouches();
    void demoShopsFilesOfThisAndLastMonth();
    void tallyFileNamesNoLedgerItDoesNotCreate();

private:
    Shop newShop(const std::string &gstin = "27AAPFS4821K1ZP");
    std::int64_t product(const Shop &shop, double price, double rate,
                         const std::string &hsn = "1905", const std::string &unit = "pcs",
                         const std::string &name = {});
    std::int64_t saleAt(const Shop &shop, std::int64_t at, std::vector<devserver::sales::Line> lines,
                        devserver::sales::Buyer buyer = {});
    std::int64_t returnAt(const Shop &shop, std::int64_t saleId, std::size_t line, double quantity,
                          std::int64_t at);
    Answer get(const Shop &shop, const std::string &path);
    json portal(const Shop &shop, const std::string &fp);
    /// Writes the period's JSON and CSVs and has the independent reader check them against the
    /// tax summary of the same days; fails the test with the reader's words.
    void checkFiles(const Shop &shop, const std::string &fp, const std::string &from,
                    const std::string &to);
    /// The Tally XML of the days read back by an XML parser: every ledger a voucher names has
    /// its master, each voucher sums to zero, no line is zero. Answers the file.
    std::string checkTally(const Shop &shop, const std::string &type, const std::string &from,
                           const std::string &to, const json &expected = json::object());

    // One server for the whole run, started in initTestCase. The demo test starts a second one of
    // its own.
    std::unique_ptr<devserver::Server> m_server;
    // Counter shared by newShop, product and the B2B sale's idempotency key. Each use
    // pre-increments it, so shop names, emails, SKUs and keys do not repeat within a run.
    int m_next = 0;
};

// The rows show how normalisation behaves: it upper-cases and strips spaces and hyphens, and
// otherwise leaves a bad string as typed, so the check sees exactly what would be stored.
void TestDevServerGst::gstinCheck_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");    // after normalising
    QTest::addColumn<QString>("problem"); // a part of the message; "" when valid
    QTest::addColumn<QString>("state");   // the state code of a valid one

    QTest::newRow("Sharma General Store") << "27AAPFS4821K1ZP" << "27AAPFS4821K1ZP" << ""
                                          << "27";
    QTest::newRow("Kaveri Traders") << "29AAKFK7316M1ZQ" << "29AAKFK7316M1ZQ" << "" << "29";
    QTest::newRow("lower case, spaces around") << " 29aakfk7316m1zq " << "29AAKFK7316M1ZQ" << ""
                                               << "29";
    QTest::newRow("grouped with spaces and hyphens")
        << "29-AAKFK-7316M-1ZQ" << "29AAKFK7316M1ZQ" << "" << "29";
    // A check character of 0 is valid, so a digit in the last place must not be treated as a fault
    // by itself.
    QTest::newRow("check character zero") << "24AAMFP6620K1Z0" << "24AAMFP6620K1Z0" << ""
                                          << "24";
    // The same first 14 characters as the first row with another last character: only the checksum
    // can refuse it.
    QTest::newRow("old check character of the demo shop")
        << "27AAPFS4821K1Z3" << "27AAPFS4821K1Z3" << "mistyped" << "";
    // Swapping two digits of the PAN keeps the length and every character class, so only the check
    // character catches it.
    QTest::newRow("two characters swapped") << "27AAPFS4812K1ZP" << "27AAPFS4812K1ZP"
                                            << "mistyped" << "";
    // Codes 00 and 39 both fall outside the state codes gstinProblem accepts, and the message
    // names the state code.
    QTest::newRow("state 00") << "00AAPFS4821K1ZP" << "00AAPFS4821K1ZP" << "state code" << "";
    QTest::newRow("state 39") << "39AAPFS4821K1ZP" << "39AAPFS4821K1ZP" << "state code" << "";
    QTest::newRow("too short") << "27AAPFS4821K1Z" << "27AAPFS4821K1Z" << "15 characters" << "";
    QTest::newRow("too long") << "27AAPFS4821K1ZPP" << "27AAPFS4821K1ZPP" << "15 characters"
                              << "";
    QTest::newRow("digit in the PAN's letters") << "27AAP1S4821K1ZP" << "27AAP1S4821K1ZP" << "PAN"
                                                << "";
    QTest::newRow("letter in the PAN's digits") << "27AAPFS48O1K1ZP" << "27AAPFS48O1K1ZP" << "PAN"
                                                << "";
    QTest::newRow("entity number 0") << "27AAPFS4821K0ZP" << "27AAPFS4821K0ZP" << "never 0" << "";
    QTest::newRow("a dot") << "27AAPFS4821K1Z." << "27AAPFS4821K1Z." << "letters and digits"
                           << "";
    // The first character is a Devanagari digit, not ASCII. Normalisation keeps it as it is, and
    // the check must refuse it instead of reading it as a digit.
    QTest::newRow("Devanagari digit") << "२7AAPFS4821K1ZP"
                                      << QString::fromUtf8("२7AAPFS4821K1ZP")
                                      << "letters and digits" << "";
}

// Normalises first and checks the normal form, the way a stored value would be checked. For a
// valid GSTIN it also recomputes the check character from the first 14 characters and expects the
// 15th, so checkCharacter and gstinProblem must agree. For an invalid one, stateOfGstin must
// answer nothing even when the first two digits name a real state.
void TestDevServerGst::gstinCheck() {
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QString, problem);
    QFETCH(QString, state);

    const std::string normal = gst::normalisedGstin(typed.toStdString());
    QCOMPARE(qs(normal), kept);
    const auto found = gst::gstinProblem(normal);
    if (problem.isEmpty()) {
        // The conditional builds the failure text only when an optional is present, so an empty
        // one is never dereferenced.
        QVERIFY2(!found, found ? found->c_str() : "");
        QCOMPARE(qs(std::string(gst::stateOfGstin(normal)->code)), state);
        QCOMPARE(gst::checkCharacter(normal.substr(0, 14)), normal.back());
    } else {
        QVERIFY(found);
        QVERIFY2(qs(*found).contains(problem), found->c_str());
        QVERIFY(!gst::stateOfGstin(normal));
    }
}

// The rows show stateOf accepting a bare code, a name in any case, or an older spelling. It takes
// the code-name form only when both halves name the same state; anything else, empty text
// included, yields nothing.
void TestDevServerGst::statesAreReadByCodeNameOrBoth_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code"); // "" for none

    QTest::newRow("code") << "29" << "29";
    QTest::newRow("name in any case") << "karnataka" << "29";
    QTest::newRow("as the files write it") << "29-Karnataka" << "29";
    // Code 29 and this name disagree, so the combined form is refused instead of taking either
    // half.
    QTest::newRow("code and a name that disagree") << "29-Kerala" << "";
    QTest::newRow("older spelling") << "Orissa" << "21";
    QTest::newRow("no such code") << "41" << "";
    QTest::newRow("no such place") << "Atlantis" << "";
    QTest::newRow("empty") << "" << "";
}

void TestDevServerGst::statesAreReadByCodeNameOrBoth() {
    QFETCH(QString, text);
    QFETCH(QString, code);
    const auto state = gst::stateOf(text.toStdString());
    QCOMPARE(state ? qs(std::string(state->code)) : QString(), code);
}

// Worked cases of the 16-character limit: each row's expected string shows which parts are dropped
// or shortened once the full form no longer fits.
void TestDevServerGst::invoiceNumbersFitSixteenCharacters_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<qint64>("serial");
    QTest::addColumn<QString>("number");

    // The year text becomes 2627 and the serial is padded to five digits: 3 + 1 + 4 + 1 + 5 = 14
    // characters.
    QTest::newRow("first of the year") << "SGS" << qint64(1) << "SGS/2627/00001";
    // 5 + 1 + 4 + 1 + 5 = 16, exactly the limit, so the slashes stay.
    QTest::newRow("longest prefix allowed") << "ABCDE" << qint64(42) << "ABCDE/2627/00042";
    QTest::newRow("serial past 99999") << "SGS" << qint64(123456) << "SGS/2627/123456";
    // With slashes this would be 5 + 1 + 4 + 1 + 6 = 17 characters, so the expected number drops
    // both slashes and comes out at 15.
    QTest::newRow("longest prefix, serial past 99999")
        << "ABCDE" << qint64(123456) << "ABCDE2627123456";
    // Even without slashes, 11 + 4 + 5 = 20 characters, so the prefix is cut to its first 7 to
    // reach exactly 16.
    QTest::newRow("prefix kept from before the limit")
        << "SHARMASTORE" << qint64(7) << "SHARMAS262700007";
    // Ten serial digits plus the 4 of the year leave 2 characters for the prefix.
    QTest::newRow("a serial of ten digits") << "ABCDE" << qint64(1234567890)
                                            << "AB26271234567890";
}

void TestDevServerGst::invoiceNumbersFitSixteenCharacters() {
    QFETCH(QString, prefix);
    QFETCH(qint64, serial);
    QFETCH(QString, number);
    // Every row passes the same year text, so only the prefix and the serial vary. The size check
    // also holds the expected strings themselves to the limit.
    const std::string made = gst::documentNumber(prefix.toStdString(), "2026-27", serial);
    QCOMPARE(qs(made), number);
    QVERIFY(made.size() <= gst::kMaxDocumentNumber);
}

// An empty prefix passes. A hyphen is allowed, six characters fail on length, and a space or rupee
// sign fails on the character set.
void TestDevServerGst::prefixRules_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("problem");
    QTest::newRow("three letters") << "SGS" << "";
    QTest::newRow("five with a hyphen") << "SG-26" << "";
    QTest::newRow("empty: the default") << "" << "";
    QTest::newRow("six") << "SHARMA" << "at most 5 characters";
    QTest::newRow("a space") << "S G" << "only letters, digits";
    QTest::newRow("a rupee sign") << "₹S" << "only letters, digits";
}

void TestDevServerGst::prefixRules() {
    QFETCH(QString, prefix);
    QFETCH(QString, problem);
    const auto found = gst::prefixProblem(prefix.toStdString());
    // has_value must match exactly whether a problem is expected, so a valid prefix must produce
    // no message at all.
    QCOMPARE(found.has_value(), !problem.isEmpty());
    if (found)
        QVERIFY2(qs(*found).contains(problem), found->c_str());
}

// Tax amounts are whole integers. The rows show that an intra-state amount is split into two
// halves with any odd unit going to SGST, and that an inter-state amount goes whole to IGST.
void TestDevServerGst::supplyAndTaxHeads_data() {
    QTest::addColumn<QString>("shop");        // state code or ""
    QTest::addColumn<QString>("buyerGstin");  // "" for none
    QTest::addColumn<QString>("buyerState");  // "" for none
    QTest::addColumn<QString>("place");       // "" for none
    QTest::addColumn<bool>("interState");
    QTest::addColumn<qint64>("gst");
    QTest::addColumn<qint64>("cgst");
    QTest::addColumn<qint64>("sgst");
    QTest::addColumn<qint64>("igst");

    QTest::newRow("registered in the shop's state")
        << "27" << "27ABKPJ5521M1ZD" << "" << "27" << false << qint64(1526) << qint64(763)
        << qint64(763) << qint64(0);
    // The buyer's GSTIN starts with 29, and that wins over the stated state: the place is 29 and
    // the supply is inter-state from a shop in 27.
    QTest::newRow("registered elsewhere: the GSTIN beats the stated state")
        << "27" << "29AAGCA3391H1ZI" << "Maharashtra" << "29" << true << qint64(1526)
        << qint64(0) << qint64(0) << qint64(1526);
    QTest::newRow("unregistered from Goa") << "27" << "" << "Goa" << "30" << true << qint64(740)
                                           << qint64(0) << qint64(0) << qint64(740);
    // With no buyer data the place is the shop's own state. 741 then splits as 370 CGST and 371
    // SGST.
    QTest::newRow("unregistered, no state: the shop's, odd paisa to SGST")
        << "27" << "" << "" << "27" << false << qint64(741) << qint64(370) << qint64(371)
        << qint64(0);
    // With no shop state the supply counts as intra-state even though the place is 29, so 100
    // splits 50 and 50.
    QTest::newRow("shop's state unknown") << "" << "29AAGCA3391H1ZI" << "" << "29" << false
                                          << qint64(100) << qint64(50) << qint64(50) << qint64(0);
}

void TestDevServerGst::supplyAndTaxHeads() {
    QFETCH(QString, shop);
    QFETCH(QString, buyerGstin);
    QFETCH(QString, buyerState);
    QFETCH(QString, place);
    QFETCH(bool, interState);
    QFETCH(qint64, gst);
    QFETCH(qint64, cgst);
    QFETCH(qint64, sgst);
    QFETCH(qint64, igst);

    // Empty columns become nullopt, so saleSupply sees absent values rather than empty strings.
    const auto shopState = shop.isEmpty() ? std::nullopt : gst::stateByCode(shop.toStdString());
    const gst::Supply s = gst::saleSupply(
        shopState,
        buyerGstin.isEmpty() ? std::nullopt : std::optional(buyerGstin.toStdString()),
        buyerState.isEmpty() ? std::nullopt : gst::stateOf(buyerState.toStdString()));
    QCOMPARE(s.place ? qs(std::string(s.place->code)) : QString(), place);
    QCOMPARE(s.interState, interState);
    // splitTax gets only the amount and the interState flag, so the heads follow entirely from the
    // supply decided above.
    const gst::TaxSplit split = gst::splitTax(gst, s.interState);
    QCOMPARE(split.cgst, cgst);
    QCOMPARE(split.sgst, sgst);
    QCOMPARE(split.igst, igst);
}

// start() answers the port it listens on. A value of 0 or below means the server did not start,
// and every HTTP test would fail.
void TestDevServerGst::initTestCase() {
    devserver::Options options;
    options.fastPasswordHashing = true;
    m_server = std::make_unique<devserver::Server>(options);
    QVERIFY(m_server->start() > 0);
}

// Each shop gets its own tenant, a GSTIN setting, the GS invoice prefix that the document checks
// expect (GS/2627/00001), and an owner user. The token is issued directly, so the fixed password
// is never used to sign in. An empty GSTIN makes an unregistered shop.
Shop TestDevServerGst::newShop(const std::string &gstin) {
    Shop shop;
    const std::string n = std::to_string(++m_next);
    shop.tenant = m_server->createTenant("GST Shop " + n);
    devserver::settings::save(m_server->db(), shop.tenant,
                              {{"gstin", gstin}, {"invoice_prefix", "GS"}});
    shop.token =
        m_server->issueToken(m_server->createUser(shop.tenant, "owner" + n + "@gst.test", "pw",
                                                  "owner"));
    return shop;
}

std::int64_t TestDevServerGst::product(const Shop &shop, double price, double rate,
                                       const std::string &hsn, const std::string &unit,
                                       const std::string &name) {
    // The cost is set to 70 % of the price and the opening stock to 1000, so no test's sales run
    // short. An empty hsn leaves hsnCode unset, which is how the HSN test makes a product the
    // return refuses. The name defaults to a unique one built from m_next.
    devserver::stock::NewProduct p;
    p.sku = "G-" + std::to_string(++m_next);
    p.name = name.empty() ? "Goods " + std::to_string(m_next) : name;
    p.gstRate = rate;
    p.sellingPrice = price;
    p.costPrice = price * 0.7;
    p.openingStock = 1000;
    p.unit = unit;
    if (!hsn.empty())
        p.hsnCode = hsn;
    return devserver::stock::createProduct(m_server->db(), shop.tenant, p);
}

std::int64_t TestDevServerGst::saleAt(const Shop &shop, std::int64_t at,
                                      std::vector<devserver::sales::Line> lines,
                                      devserver::sales::Buyer buyer) {
    // Goes straight to sales::recordSale with the given time rather than over HTTP, so bills can
    // be dated in any period. The lines and buyer are moved in. Answers the new sale's id.
    devserver::sales::NewSale sale;
    sale.items = std::move(lines);
    sale.customer = std::move(buyer);
    return devserver::sales::recordSale(m_server->db(), shop.tenant, std::nullopt, sale, {}, at);
}

std::int64_t TestDevServerGst::returnAt(const Shop &shop, std::int64_t saleId, std::size_t line,
                                        double quantity, std::int64_t at) {
    // line is an index into the sale's items ordered by id. The reason and condition are fixed;
    // only the quantity and time vary between tests.
    const auto items = m_server->db().query(
        "SELECT id FROM sale_items WHERE sale_id = ? ORDER BY id", {saleId});
    devserver::returns::NewReturn r;
    r.saleId = saleId;
    r.saleItemId = items.at(line).integer("id");
    r.quantity = quantity;
    r.reason = "CUSTOMER_REQUEST";
    r.condition = "restockable";
    return devserver::returns::recordReturn(m_server->db(), shop.tenant, std::nullopt, r, {}, at);
}

Answer TestDevServerGst::get(const Shop &shop, const std::string &path) {
    // A shop with a port of its own talks to that server, which is how the demo shops are reached.
    return devtest::call(shop.port ? shop.port : m_server->port(), "GET", path, shop.token);
}

// Logs the status and body but still returns the parsed body. A failed request then shows up as
// missing keys in the caller's checks, with the server's message already in the log.
json TestDevServerGst::portal(const Shop &shop, const std::string &fp) {
    const Answer a = get(shop, "/api/v1/reports/tax/gstr1/portal?period=" + fp);
    if (a.status != 200)
        qWarning("portal JSON: %d %s", a.status, a.body.c_str());
    return a.parsed;
}

void TestDevServerGst::checkFiles(const Shop &shop, const std::string &fp,
                                  const std::string &from, const std::string &to) {
    // The JSON and all nine CSV tables go into one temporary directory that is removed when dir
    // leaves scope, after the reader has run.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto write = [&](const QString &name, const std::string &bytes) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
    };
    const Answer file = get(shop, "/api/v1/reports/tax/gstr1/portal?period=" + fp);
    QCOMPARE(file.status, 200);
    QVERIFY(file.contentType.starts_with("application/json"));
    write("gstr1.json", file.body);
    QVERIFY(QDir(dir.path()).mkdir("csv"));
    // Each table is fetched on its own. A non-200 answer for any of them ends the check before the
    // reader runs.
    for (const char *table : {"b2b", "b2cl", "b2cs", "cdnr", "cdnur", "exemp", "hsnb2b",
                              "hsnb2c", "docs"}) {
        const Answer csv =
            get(shop, "/api/v1/reports/tax/gstr1/csv?period=" + fp + "&table=" + table);
        QCOMPARE(csv.status, 200);
        write(QStringLiteral("csv/%1.csv").arg(table), csv.body);
    }

    // What the files must add up to: the tax summary of the same days, net of returns, and
    // the number of bills and returns the report counts.
    const std::string days = "?from=" + from + "&to=" + to;
    const json tax = get(shop, "/api/v1/reports/tax/summary" + days).parsed;
    const json report = get(shop, "/api/v1/reports/tax/gstr1" + days).data();
    // Pairs total_X with returns_X from the summary and subtracts in paise, e.g. total_cgst less
    // returns_cgst.
    const auto net = [&](const char *head) {
        return rupeesNet(tax["total_" + std::string(head)], tax["returns_" + std::string(head)]);
    };
    // The invoice count adds B2B and B2C bills. The credit notes are taken as the report counts
    // them. get<int> throws if the summary lacks a count.
    const json expected{
        {"taxable", net("taxable")},
        {"cgst", net("cgst")},
        {"sgst", net("sgst")},
        {"igst", net("igst")},
        {"invoices", report["summary"]["b2b_count"].get<int>() +
                         report["summary"]["b2c_count"].get<int>()},
        {"credit_notes", report["summary"]["credit_note_count"]},
    };
    write("expected.json", expected.dump());

    // Merged channels put the reader's error output into the same text, which becomes the failure
    // message. The slot waits up to 60 seconds, and either a crash or a non-zero exit fails the
    // test.
    QProcess reader;
    reader.setProcessChannelMode(QProcess::MergedChannels);
    reader.start("python3", {QFINDTESTDATA("files/check_files.py"), "gstr1",
                             dir.filePath("gstr1.json"), dir.filePath("expected.json"),
                             dir.filePath("csv")});
    QVERIFY2(reader.waitForFinished(60000), "the file reader did not finish");
    const QByteArray said = reader.readAll();
    QVERIFY2(reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 0,
             said.constData());
}

// Unlike checkFiles it fails nothing itself. Each failure logs a warning and answers an empty
// string, and callers fail the test on emptiness. On success the raw XML comes back for the
// caller's own counts.
std::string TestDevServerGst::checkTally(const Shop &shop, const std::string &type,
                                        const std::string &from, const std::string &to,
                                        const json &expected) {
    const Answer file =
        get(shop, "/api/v1/export/tally?type=" + type + "&from=" + from + "&to=" + to);
    if (file.status != 200) {
        qWarning("Tally XML: %d %s", file.status, file.body.c_str());
        return {};
    }
    QTemporaryDir dir;
    const auto write = [&](const QString &name, const std::string &bytes) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes.data(), qint64(bytes.size()));
    };
    write("tally.xml", file.body);
    write("expected.json", expected.dump());
    QProcess reader;
    reader.setProcessChannelMode(QProcess::MergedChannels);
    reader.start("python3", {QFINDTESTDATA("files/check_files.py"), "tally",
                             dir.filePath("tally.xml"), dir.filePath("expected.json")});
    // A timeout and a non-zero exit both give the empty answer, with the reader's output sent to
    // the log.
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        qWarning("%s", reader.readAll().constData());
        return {};
    }
    return file.body;
}

// Status is 201 when the typed GSTIN normalises to a valid one and 400 otherwise. A bad check
// character or an unknown state code refuses the whole sale.
void TestDevServerGst::filesCarryTheTaxTheSummaryGives_data() {
    QTest::addColumn<QString>("gstin");    // as the cashier typed it
    QTest::addColumn<int>("status");       // of the sale
    QTest::addColumn<QString>("ctin");     // the recipient in the file, "" when none
    QTest::addColumn<bool>("interState");

    // Sharma General Store is in Maharashtra (27).
    QTest::newRow("valid, intra-state") << "27ABKPJ5521M1ZD" << 201 << "27ABKPJ5521M1ZD" << false;
    QTest::newRow("valid, inter-state") << "29AAKFK7316M1ZQ" << 201 << "29AAKFK7316M1ZQ" << true;
    QTest::newRow("lower case, intra-state") << "27abkpj5521m1zd" << 201 << "27ABKPJ5521M1ZD"
                                             << false;
    QTest::newRow("lower case, inter-state") << "29aakfk7316m1zq" << 201 << "29AAKFK7316M1ZQ"
                                             << true;
    QTest::newRow("bad check character, intra-state") << "27ABKPJ5521M1ZX" << 400 << "" << false;
    QTest::newRow("bad check character, inter-state") << "29aakfk7316m1z8" << 400 << "" << true;
    // The first two digits are swapped, giving codes that no state has.
    QTest::newRow("wrong state, intra-state") << "72ABKPJ5521M1ZD" << 400 << "" << false;
    QTest::newRow("wrong state, inter-state") << "92AAKFK7316M1ZQ" << 400 << "" << true;
}

void TestDevServerGst::filesCarryTheTaxTheSummaryGives() {
    QFETCH(QString, gstin);
    QFETCH(int, status);
    QFETCH(QString, ctin);
    QFETCH(bool, interState);

    const Shop shop = newShop();
    // 84.75 at 18 %, 25 at 0 % and 580 at 12 %. The 0 % milk is what lands in the nil table.
    const auto biscuits = product(shop, 84.75, 18, "1905");
    const auto milk = product(shop, 25, 0, "0401");
    const auto ghee = product(shop, 580, 12, "0405");
    // A walk-in's bill at the counter, so that every file has something beside the B2B one.
    saleAt(shop, bd::nowUnix() - 60, {{biscuits, 3, {}}, {milk, 2, {}}});

    // Sent over HTTP, unlike saleAt, so the route's own GSTIN normalisation and check run. The
    // idempotency key is unique per row through m_next.
    const Answer sale = devtest::call(
        m_server->port(), "POST", "/api/v1/sales", shop.token,
        json{{"idempotency_key", "b2b-" + std::to_string(++m_next)},
             {"customer", {{"name", "Kaveri Traders"}, {"gstin", gstin.toStdString()}}},
             {"items",
              json::array({{{"product_id", std::to_string(biscuits)}, {"quantity", 2}},
                           {{"product_id", std::to_string(ghee)}, {"quantity", 1}},
                           {{"product_id", std::to_string(milk)}, {"quantity", 4}}})},
             {"payment_method", "credit"}});
    QCOMPARE(sale.status, status);

    // from is the first day of the current month, and to is the end of the period containing
    // today, so the range covers everything this test records.
    const bd::Day today = bd::today();
    const std::string from = bd::text(std::chrono::sys_days(
        std::chrono::year_month_day(today).year() / std::chrono::year_month_day(today).month() /
        1));
    const auto period = gst::taxPeriods(today, today, false).front();
    const std::string to = bd::text(period.to);
    if (status == 201) {
        // Part of the B2B bill comes back: a credit note to the same recipient.
        const auto saleId = std::stoll(sale.data()["sale_id"].get<std::string>());
        returnAt(shop, saleId, 0, 1, bd::nowUnix() - 30);
    }
    // This runs for refused rows too, where only the walk-in's bill is in the files.
    checkFiles(shop, period.fp, from, to);

    const json file = portal(shop, period.fp);
    // When the B2B sale was refused, neither key may appear at all, not even as an empty table.
    if (ctin.isEmpty()) {
        QVERIFY(!file.contains("b2b"));
        QVERIFY(!file.contains("cdnr"));
        return;
    }
    QCOMPARE(qs(file["b2b"][0]["ctin"]), ctin);
    const json &invoice = file["b2b"][0]["inv"][0];
    // pos is the first two characters of the recipient's GSTIN: the buyer's registration fixes the
    // place of supply.
    QCOMPARE(qs(invoice["pos"]), ctin.left(2));
    // The 0 % milk is not a taxed item of the invoice: it is in the nil table, registered.
    QCOMPARE(invoice["itms"].size(), std::size_t(2));
    for (const json &item : invoice["itms"]) {
        const json &d = item["itm_det"];
        QCOMPARE(d.contains("iamt"), interState);
        QCOMPARE(d.contains("camt") && d.contains("samt"), !interState);
    }
    const json &nil = file["nil"]["inv"];
    // The nil rows are read by index, with inter-state B2B expected at 0 and intra-state B2B at 1.
    // Four milk at 25 make the 100.
    QCOMPARE(qs(nil[interState ? 0 : 1]["sply_ty"]), interState ? "INTRB2B" : "INTRAB2B");
    QCOMPARE(nil[interState ? 0 : 1]["nil_amt"].get<double>(), 100.0);
    QCOMPARE(qs(file["cdnr"][0]["ctin"]), ctin);
    // The credit note's heads follow the same inter-state choice as the invoice it reduces.
    QCOMPARE(file["cdnr"][0]["nt"][0]["itms"][0]["itm_det"].contains("iamt"), interState);
}

void TestDevServerGst::tablesOfTheReturn() {
    const Shop shop = newShop();
    const auto atta = product(shop, 52.4, 5, "1101", "kg", "Chakki Atta (loose)");
    const auto milk = product(shop, 25, 0, "0401", "pcs", "Toned Milk 500 ml");
    const auto paneer = product(shop, 320, 0, "0406", "kg", "Paneer (loose)");
    const auto cheese = product(shop, 118, 12, "0406", "pcs", "Cheese Slices");
    const auto at = indiaTime("2026-11-10");
    devserver::sales::Buyer goa;
    goa.name = "Tourist from Goa";
    goa.state = "Goa";
    // Loose goods by the kilogram next to packs of the same code at another rate.
    saleAt(shop, at, {{atta, 0.125, {}}, {paneer, 0.25, {}}, {cheese, 2, {}}});
    // The Goa buyer gives a state but no GSTIN, so the bill is unregistered with place 30 and
    // inter-state from 27.
    saleAt(shop, at, {{atta, 2.5, {}}, {milk, 3, {}}, {cheese, 1, {}}}, goa);
    const auto later = saleAt(shop, indiaTime("2026-11-12"), {{cheese, 4, {}}});
    returnAt(shop, later, 0, 1, indiaTime("2026-11-20"));
    checkFiles(shop, "112026", "2026-11-01", "2026-11-30");

    const json file = portal(shop, "112026");
    // B2C small supplies by place and rate, net of the cheese that came back.
    std::map<std::string, json> small;
    // Keyed by place and rate, e.g. 27@12. rt is dumped as JSON text, so a rate of 12 becomes the
    // text 12.
    for (const json &row : file["b2cs"])
        small[row["pos"].get<std::string>() + "@" + row["rt"].dump()] = row;
    // Four rows: atta at 5 % and cheese at 12 %, each once in 27 and once in 30. The 0 % milk and
    // paneer do not appear here.
    QCOMPARE(small.size(), std::size_t(4));
    QCOMPARE(qs(small["27@12"]["sply_ty"]), QStringLiteral("INTRA"));
    // Cheese at 118, intra-state only: 2 on the first bill, then 4 less 1 returned on the later
    // one, 236 + 354 = 590.
    QCOMPARE(small["27@12"]["txval"].get<double>(), 118.0 * 2 + 118.0 * 3);
    QCOMPARE(qs(small["30@12"]["sply_ty"]), QStringLiteral("INTER"));
    QVERIFY(small["30@12"].contains("iamt") && !small["30@12"].contains("camt"));
    // 2.5 kg of atta at 52.4 is 131.
    QCOMPARE(small["30@5"]["txval"].get<double>(), 131.0);
    QVERIFY(!file.contains("cdnur"));

    // HSN 0406 twice: the paneer at 0 % by the kilogram, the cheese at 12 % by the piece.
    std::map<std::string, json> hsn;
    for (const json &row : file["hsn"]["hsn_b2c"])
        hsn[row["hsn_sc"].get<std::string>() + "@" + row["rt"].dump()] = row;
    QCOMPARE(qs(hsn["0406@0"]["uqc"]), QStringLiteral("KGS"));
    QCOMPARE(hsn["0406@0"]["qty"].get<double>(), 0.25);
    QCOMPARE(qs(hsn["0406@12"]["uqc"]), QStringLiteral("PCS"));
    // Cheese pieces across both places: 2 + 1 + 4 − 1 returned = 6.
    QCOMPARE(hsn["0406@12"]["qty"].get<double>(), 6.0);
    QCOMPARE(qs(hsn["1101@5"]["uqc"]), QStringLiteral("KGS"));
    QCOMPARE(hsn["1101@5"]["qty"].get<double>(), 2.63); // 2.625 kg to two decimals
    QVERIFY(file["hsn"]["hsn_b2b"].empty());

    // The nil table: milk to the traveller from Goa is inter-state, the paneer intra-state.
    QCOMPARE(file["nil"]["inv"][2]["nil_amt"].get<double>(), 75.0);
    QCOMPARE(file["nil"]["inv"][3]["nil_amt"].get<double>(), 80.0);

    // Documents issued: three invoices in one series, one credit note.
    const json &docs = file["doc_issue"]["doc_det"];
    // One series from 00001 to 00003 under the shop's GS prefix. Returns are numbered in their own
    // RET series.
    QVERIFY(docs[0]["docs"][0]["from"] == json("GS/2627/00001"));
    QVERIFY(docs[0]["docs"][0]["to"] == json("GS/2627/00003"));
    QVERIFY(docs[0]["docs"][0]["net_issue"] == json(3));
    QVERIFY(docs[1]["doc_typ"] == json("Credit Note"));
    QVERIFY(docs[1]["docs"][0]["from"] == json("RET/2627/00001"));

    // The traveller from Goa brings the atta back in December, when nothing else went to Goa:
    // Table 7 of December is net of it, below zero, and still adds up with the tax summary.
    const auto goaBill = m_server->db().queryOne(
        "SELECT id FROM sales WHERE tenant_id = ? AND place_of_supply = '30'", {shop.tenant});
    returnAt(shop, goaBill->integer("id"), 0, 1, indiaTime("2026-12-02"));
    checkFiles(shop, "122026", "2026-12-01", "2026-12-31");
    const json december = portal(shop, "122026");
    QCOMPARE(december["b2cs"].size(), std::size_t(1));
    QVERIFY(december["b2cs"][0]["txval"].get<double>() < 0);
}

void TestDevServerGst::b2cLargeFollowsTheLimitOfTheInvoiceDate() {
    const Shop shop = newShop();
    const auto fridge = product(shop, 50000, 18, "8418");
    const auto salt = product(shop, 20, 0, "2501");
    devserver::sales::Buyer karnataka;
    karnataka.name = "Hotel in Mysuru";
    karnataka.state = "29";
    // ₹1.77 lakh: above the ₹1 lakh limit in force from August 2024, not the ₹2.5 lakh before.
    const auto large = saleAt(shop, indiaTime("2026-11-05"),
                              {{fridge, 3, {}}, {salt, 5, {}}}, karnataka);
    // The same three fridges on a bill dated under the earlier limit. At 177000 it stays below
    // that limit, so it is filed as B2C small.
    saleAt(shop, indiaTime("2024-07-15"), {{fridge, 3, {}}}, karnataka);
    returnAt(shop, large, 0, 1, indiaTime("2026-11-25"));
    checkFiles(shop, "112026", "2026-11-01", "2026-11-30");
    checkFiles(shop, "072024", "2024-07-01", "2024-07-31");

    const json november = portal(shop, "112026");
    QCOMPARE(qs(november["b2cl"][0]["pos"]), QStringLiteral("29"));
    const json &invoice = november["b2cl"][0]["inv"][0];
    // 3 × 50000 = 150000, plus 27000 IGST at 18 %, plus five salt at 20 = 100 nil-rated, gives
    // 177100. The salt is left out of itms, so there is one item.
    QCOMPARE(invoice["val"].get<double>(), 177100.0);
    QCOMPARE(invoice["itms"].size(), std::size_t(1));
    QCOMPARE(invoice["itms"][0]["itm_det"]["iamt"].get<double>(), 27000.0);
    QCOMPARE(qs(november["cdnur"][0]["typ"]), QStringLiteral("B2CL"));
    // One fridge comes back: a credit note of 50000 taxable, typed B2CL because it reduces a large
    // invoice.
    QCOMPARE(november["cdnur"][0]["itms"][0]["itm_det"]["txval"].get<double>(), 50000.0);
    QCOMPARE(qs(november["nil"]["inv"][2]["sply_ty"]), QStringLiteral("INTRB2C"));
    // The only B2C bill of this month is the large one, so the b2cs key is absent.
    QVERIFY(!november.contains("b2cs"));

    const json july = portal(shop, "072024");
    QVERIFY(!july.contains("b2cl"));
    QCOMPARE(qs(july["b2cs"][0]["sply_ty"]), QStringLiteral("INTER"));
}

// Stored figures that no sale takes today (written by an older back end or by hand) add up past
// 64 bits of paise: the return is refused with the reason instead of carrying wrapped sums.
void TestDevServerGst::sumsPast64BitsAreRefusedNotWrapped() {
    const Shop shop = newShop();
    const auto soap = product(shop, 34, 18, "3401");
    const auto first = saleAt(shop, indiaTime("2026-10-02"), {{soap, 1, {}}});
    const auto second = saleAt(shop, indiaTime("2026-10-03"), {{soap, 1, {}}});
    // 8 × 10^18 is below the signed 64-bit maximum of about 9.22 × 10^18; the two bills together
    // reach 1.6 × 10^19.
    for (const auto id : {first, second}) {
        // Each alone is 8 × 10^18 paise, inside 64 bits; the two together are not.
        m_server->db().execute("UPDATE sales SET subtotal_paise = 8000000000000000000, "
                               "total_paise = 8000000000000000000 WHERE id = ?",
                               {id});
        m_server->db().execute(
            "UPDATE sale_items SET subtotal_paise = 8000000000000000000 WHERE sale_id = ?", {id});
    }
    // The portal file and the report must both refuse with 422 and the same message.
    for (const std::string path : {"/api/v1/reports/tax/gstr1/portal?period=102026",
                                   "/api/v1/reports/tax/gstr1?from=2026-10-01&to=2026-10-31"}) {
        const Answer answer = get(shop, path);
        QCOMPARE(answer.status, 422);
        QCOMPARE(answer.message(), QStringLiteral("Amounts too large to add up"));
    }
    // A figure past 64 bits by itself is refused alike.
    m_server->db().execute("UPDATE sale_items SET quantity = 1e300 WHERE sale_id = ?", {first});
    QCOMPARE(get(shop, "/api/v1/reports/tax/gstr1/portal?period=102026").status, 422);
}

void TestDevServerGst::quarterlyFilerGetsQuarters() {
    const Shop shop = newShop();
    // With quarterly filing, fp 122026 names the quarter that ends in that month.
    devserver::settings::save(m_server->db(), shop.tenant,
                              {{"gst_return_frequency", "quarterly"}});
    const auto soap = product(shop, 34, 18, "3401");
    saleAt(shop, indiaTime("2026-10-02"), {{soap, 1, {}}});
    saleAt(shop, indiaTime("2026-12-30"), {{soap, 2, {}}});
    // from and to span all three months of the quarter.
    checkFiles(shop, "122026", "2026-10-01", "2026-12-31");
    const json file = portal(shop, "122026");
    QCOMPARE(qs(file["fp"]), QStringLiteral("122026"));
    // 34 × 1 + 34 × 2 = 102. Both bills share one b2cs row, as they have the same place and rate.
    QCOMPARE(file["b2cs"][0]["txval"].get<double>(), 102.0);

    // A month inside the quarter is not a period for this shop, so the answer is 400 and the
    // message mentions quarterly.
    const Answer month = get(shop, "/api/v1/reports/tax/gstr1/portal?period=112026");
    QCOMPARE(month.status, 400);
    QVERIFY2(month.message().contains("quarterly"), qPrintable(month.message()));
    // A range crossing the year end touches two quarters. The second is named by its last month,
    // 032027.
    const json report = get(shop, "/api/v1/reports/tax/gstr1?from=2026-11-15&to=2027-01-10").data();
    QCOMPARE(report["periods"].size(), std::size_t(2));
    QCOMPARE(qs(report["periods"][0]["label"]), QString::fromUtf8("Oct–Dec 2026"));
    QCOMPARE(qs(report["periods"][1]["period"]), QStringLiteral("032027"));
}

void TestDevServerGst::nonLatinTextSurvivesTheRoundTrip() {
    const Shop shop = newShop();
    // Devanagari with combining marks, plus an emoji outside the basic plane, in both the product
    // name and the buyer name.
    const std::string name = "गेहूं का आटा 🌾 चक्की फ्रेश, पाँच किलो का थैला";
    const auto atta = product(shop, 245, 5, "1101", "pack", name);
    devserver::sales::Buyer buyer;
    buyer.name = "श्री गणेश भोजनालय 🍛";
    saleAt(shop, indiaTime("2026-11-03"), {{atta, 2, {}}}, buyer);

    const Answer file = get(shop, "/api/v1/reports/tax/gstr1/portal?period=112026");
    QCOMPARE(file.status, 200);
    // Characters outside the basic plane are written as themselves, never as escaped halves.
    QVERIFY(file.body.find("\\ud83c") == std::string::npos);
    QJsonParseError error;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromStdString(file.body), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    // The HSN description is cut to at most 30 code points, counted with toUcs4. The expected text
    // is compared only over the length actually kept, and the emoji must survive whole rather than
    // as half a pair.
    const QString desc = doc["hsn"]["hsn_b2c"][0]["desc"].toString();
    QCOMPARE(desc, QString::fromUtf8("गेहूं का आटा 🌾 चक्की फ्रेश, पाँच").left(desc.size()));
    QVERIFY(desc.contains(QString::fromUtf8("🌾")));
    QVERIFY(desc.toUcs4().size() <= 30);

    // The report carries the buyer's name in full, with no shortening.
    const Answer report = get(shop, "/api/v1/reports/tax/gstr1?from=2026-11-01&to=2026-11-30");
    const QJsonDocument read = QJsonDocument::fromJson(QByteArray::fromStdString(report.body));
    QCOMPARE(read["data"]["b2c"][0]["customer_name"].toString(),
             QString::fromUtf8("श्री गणेश भोजनालय 🍛"));
    checkFiles(shop, "112026", "2026-11-01", "2026-11-30");
}

void TestDevServerGst::filesAreRefusedUntilEveryLineHasAnHsnCode() {
    const Shop shop = newShop();
    // An empty hsn gives a product with no code, sold by the kilogram.
    const auto loose = product(shop, 40, 5, "", "kg", "Loose Jaggery");
    saleAt(shop, indiaTime("2026-11-08"), {{loose, 1.5, {}}});
    const Answer refused = get(shop, "/api/v1/reports/tax/gstr1/portal?period=112026");
    // 409 with the code GSTR1_NOT_READY and the product's name, so the shop can see which product
    // needs a code. The report lists the same single problem.
    QCOMPARE(refused.status, 409);
    QCOMPARE(qs(refused.parsed["code"]), QStringLiteral("GSTR1_NOT_READY"));
    QVERIFY2(refused.message().contains("Loose Jaggery"), qPrintable(refused.message()));
    const json report = get(shop, "/api/v1/reports/tax/gstr1?from=2026-11-01&to=2026-11-30").data();
    QCOMPARE(report["problems"].size(), std::size_t(1));

    // Once the product has its code, the line sold before is filed under it.
    m_server->db().execute("UPDATE products SET hsn_code = '1701' WHERE id = ?", {loose});
    checkFiles(shop, "112026", "2026-11-01", "2026-11-30");

    // A shop with an empty GSTIN gets a 409 that names GSTIN, even with no sales.
    const Shop unregistered = newShop("");
    const Answer noGstin = get(unregistered, "/api/v1/reports/tax/gstr1/portal?period=112026");
    QCOMPARE(noGstin.status, 409);
    QVERIFY(noGstin.message().contains("GSTIN"));
    // gstr3b is not a table the CSV route serves, and month 13 is not a period; both answer 400.
    QCOMPARE(get(shop, "/api/v1/reports/tax/gstr1/csv?period=112026&table=gstr3b").status, 400);
    QCOMPARE(get(shop, "/api/v1/reports/tax/gstr1/portal?period=132026").status, 400);
}

void TestDevServerGst::rangeNamesTheWholePeriodsItTouches() {
    const Shop shop = newShop();
    // A range from the middle of one month to the middle of the next is widened to the whole
    // months it touches, and whole_periods reports that it was not aligned.
    const json half = get(shop, "/api/v1/reports/tax/gstr1?from=2026-11-15&to=2026-12-14").data();
    QCOMPARE(half["periods"].size(), std::size_t(2));
    QCOMPARE(qs(half["periods"][0]["period"]), QStringLiteral("112026"));
    QCOMPARE(qs(half["periods"][0]["from"]), QStringLiteral("2026-11-01"));
    QCOMPARE(qs(half["periods"][1]["to"]), QStringLiteral("2026-12-31"));
    QVERIFY(half["whole_periods"] == json(false));
    // A full April-to-March year gives 12 monthly periods ending at 032027, with whole_periods
    // true.
    const json year = get(shop, "/api/v1/reports/tax/gstr1?from=2026-04-01&to=2027-03-31").data();
    QCOMPARE(year["periods"].size(), std::size_t(12));
    QCOMPARE(qs(year["periods"][11]["period"]), QStringLiteral("032027"));
    QVERIFY(year["whole_periods"] == json(true));
}

void TestDevServerGst::demoShopsFilesOfThisAndLastMonth() {
    devserver::Options options;
    options.fastPasswordHashing = true;
    options.demo = true;
    // A second server with demo data on its own port. Setting shop.port sends get() there.
    devserver::Server demo(options);
    const int port = demo.start();
    QVERIFY(port > 0);
    const bd::Day today = bd::today();
    const auto thisMonth = gst::taxPeriods(today, today, false).front();
    // The day before this month's first day lies in the previous month, so the period found for it
    // is last month's.
    const auto lastMonth =
        gst::taxPeriods(thisMonth.from - std::chrono::days(1), thisMonth.from - std::chrono::days(1),
                        false)
            .front();
    for (const char *name : {"Sharma General Store", "Kaveri Traders"}) {
        Shop shop;
        shop.port = port;
        // findTenant answers an optional that is dereferenced, so the demo must have created both
        // shops.
        shop.tenant = *demo.accounts().findTenant(name);
        // The owner is found by role, and a token is issued for that user directly.
        shop.token = demo.issueToken(demo.db()
                                         .queryOne("SELECT id FROM users WHERE tenant_id = ? AND "
                                                   "role = 'owner'",
                                                   {shop.tenant})
                                         ->integer("id"));
        for (const gst::TaxPeriod &p : {lastMonth, thisMonth}) {
            qInfo("%s, %s", name, p.label.c_str());
            checkFiles(shop, p.fp, bd::text(p.from), bd::text(p.to));
        }
        // One Tally file spanning both months must pass the reader.
        QVERIFY(!checkTally(shop, "all", bd::text(lastMonth.from), bd::text(thisMonth.to)).empty());
        if (std::string_view(name) == "Sharma General Store") {
            // The demo shows what the return has to carry: a credit note to a registered buyer,
            // travellers' bills placed in their own states, nil-rated milk and vegetables.
            const json now = portal(shop, thisMonth.fp);
            QVERIFY(now.contains("cdnr"));
            QVERIFY(now.contains("nil"));
            const json last = portal(shop, lastMonth.fp);
            // At least one of the two months must carry an INTER row in b2cs. value() gives an
            // empty array when a month has no b2cs.
            bool inter = false;
            for (const json &f : {now, last})
                for (const json &row : f.value("b2cs", json::array()))
                    inter = inter || row["sply_ty"] == "INTER";
            QVERIFY(inter);
        }
    }
}

void TestDevServerGst::tallyFileNamesNoLedgerItDoesNotCreate() {
    const Shop shop = newShop();
    auto &db = m_server->db();
    const auto tea = product(shop, 200, 5, "0902");
    const auto soap = product(shop, 40, 18, "3401");
    const auto at = indiaTime("2026-11-10");

    devserver::customers::NewCustomer hotel;
    hotel.name = "Hotel Shreyas";
    hotel.gstin = "27AAFFH2841L1Z8";
    // A customer with a GSTIN, billed on credit below.
    const auto hotelId = devserver::customers::createCustomer(db, shop.tenant, hotel);
    devserver::customers::NewCustomer ravi;
    ravi.name = "Ravi Kumar";
    ravi.addressState = "Karnataka";
    // A copy of the first customer with only the state changed: two customers with the same name.
    devserver::customers::NewCustomer raviToo = ravi;
    raviToo.addressState = "Maharashtra";
    const auto raviId = devserver::customers::createCustomer(db, shop.tenant, ravi);
    const auto raviTooId = devserver::customers::createCustomer(db, shop.tenant, raviToo);

    // Builds a buyer that refers to a stored customer by id only.
    const auto stored = [](std::int64_t id) {
        devserver::sales::Buyer b;
        b.id = id;
        return b;
    };
    // Builds a walk-in buyer with a name and nothing else.
    const auto walkIn = [](const char *name) {
        devserver::sales::Buyer b;
        b.name = name;
        return b;
    };
    devserver::sales::Buyer kaveri;
    kaveri.name = "Kaveri Traders";
    kaveri.gstin = "29AAKFK7316M1ZQ";

    // Walk-ins, named or not, share one ledger; a buyer who gave a GSTIN gets one of their own.
    saleAt(shop, at, {{tea, 1, {}}}, walkIn("Rahul Mehta"));
    saleAt(shop, at, {{soap, 2, {}}}, walkIn("Shruti Nair"));
    saleAt(shop, at, {{soap, 1, {}}});
    saleAt(shop, at, {{tea, 2, {}}, {soap, 3, {}}}, kaveri);
    // A credit bill to a registered hotel with a discount, part paid, and a return from it.
    devserver::sales::NewSale credit;
    credit.customer = stored(hotelId);
    credit.items = {{tea, 5, {}}, {soap, 10, {}}};
    credit.paymentMethod = "credit";
    credit.paidInFull = false;
    credit.discount = 10;
    const auto creditId =
        devserver::sales::recordSale(db, shop.tenant, std::nullopt, credit, {}, at);
    devserver::payments::NewPayment paid;
    paid.referenceType = "sale";
    paid.referenceId = creditId;
    paid.amountPaise = 50000;
    paid.mode = "upi";
    paid.paymentDate = "2026-11-15";
    devserver::payments::recordPayment(db, shop.tenant, std::nullopt, paid);
    returnAt(shop, creditId, 1, 2, indiaTime("2026-11-16"));
    // Two customers of one name, one of them refunded in cash for a return.
    const auto raviSale = saleAt(shop, at, {{tea, 1, {}}}, stored(raviId));
    saleAt(shop, at, {{soap, 1, {}}}, stored(raviTooId));
    returnAt(shop, raviSale, 0, 1, indiaTime("2026-11-12"));

    // Purchases from a supplier in the state and one in Gujarat, one paid later.
    devserver::purchases::NewSupplier local;
    local.name = "Pune Wholesale Grocers";
    local.gstin = "27AAKFP3012D1ZN";
    devserver::purchases::NewSupplier gujarat;
    gujarat.name = "Gujarat Oil Mills";
    // Built from 14 characters plus their computed check character, so the supplier's GSTIN is
    // valid without its last character being written by hand.
    gujarat.gstin = devserver::gst::normalisedGstin("24AACCG7781P1Z") +
                    gst::checkCharacter("24AACCG7781P1Z");
    const auto localId = devserver::purchases::createSupplier(db, shop.tenant, local);
    const auto gujaratId = devserver::purchases::createSupplier(db, shop.tenant, gujarat);
    devserver::purchases::NewPurchase fromPune;
    fromPune.supplierId = localId;
    fromPune.purchaseDate = "2026-11-05";
    fromPune.items = {{tea, 10, 150, 5}};
    devserver::purchases::recordPurchase(db, shop.tenant, std::nullopt, fromPune);
    devserver::purchases::NewPurchase fromGujarat;
    fromGujarat.supplierId = gujaratId;
    fromGujarat.purchaseDate = "2026-11-06";
    fromGujarat.items = {{soap, 20, 30, 18}};
    fromGujarat.paid = false;
    fromGujarat.discount = 5;
    const auto owed =
        devserver::purchases::recordPurchase(db, shop.tenant, std::nullopt, fromGujarat);
    devserver::payments::NewPayment settle;
    settle.referenceType = "purchase";
    settle.referenceId = owed;
    settle.amountPaise = 30000;
    settle.mode = "bank_transfer";
    settle.paymentDate = "2026-11-20";
    devserver::payments::recordPayment(db, shop.tenant, std::nullopt, settle);

    // The expected voucher counts go to the reader. The 7 sales are the four bills above, the
    // credit bill and the two to same-named customers. The 2 credit notes are the two returns, and
    // the 2 purchases are the two recorded below.
    const std::string all = checkTally(
        shop, "all", "2026-11-01", "2026-11-30",
        {{"vouchers",
          {{"Sales", 7}, {"Credit Note", 2}, {"Purchase", 2}, {"Receipt", 7}, {"Payment", 3}}}});
    QVERIFY2(!all.empty(), "the Tally file did not pass the reader");
    // Counts every occurrence of text in the XML, resuming one character after each hit.
    const auto count = [&](const std::string &text) {
        std::size_t n = 0;
        for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++n;
        return n;
    };
    // Named walk-ins share the single walk-in ledger, and none of them gets a ledger of its own.
    QCOMPARE(count("<LEDGER NAME=\"Walk-in Customers\""), std::size_t(1));
    QCOMPARE(count("<LEDGER NAME=\"Rahul Mehta\""), std::size_t(0));
    QCOMPARE(count("<LEDGER NAME=\"Ravi Kumar\""), std::size_t(1));
    // The second customer with the same name gets the suffix (2) rather than sharing the first
    // one's ledger.
    QCOMPARE(count("<LEDGER NAME=\"Ravi Kumar (2)\""), std::size_t(1));
    // The GSTIN of the buyer who gave one appears exactly once in the file.
    QCOMPARE(count("<PARTYGSTIN>29AAKFK7316M1ZQ</PARTYGSTIN>"), std::size_t(1));
    QCOMPARE(count("<LEDSTATENAME>Karnataka</LEDSTATENAME>"), std::size_t(2));
    // Input tax by head, as each purchase was decided: IGST from Gujarat, halves from Pune.
    QCOMPARE(count("<LEDGER NAME=\"Input IGST\""), std::size_t(1));
    QCOMPARE(count("<LEDGER NAME=\"Input CGST\""), std::size_t(1));
    QCOMPARE(count("<LEDGER NAME=\"Output IGST\""), std::size_t(1));
    // The discount on the credit bill and the discount on the Gujarat purchase each produce one
    // ledger.
    QCOMPARE(count("<LEDGER NAME=\"Discount Allowed\""), std::size_t(1));
    QCOMPARE(count("<LEDGER NAME=\"Discount Received\""), std::size_t(1));
    QCOMPARE(count("<LEDGER NAME=\"Cash\""), std::size_t(0)); // Tally's own

    // Each kind on its own carries the masters it names.
    QVERIFY(!checkTally(shop, "sales", "2026-11-01", "2026-11-30").empty());
    QVERIFY(!checkTally(shop, "purchases", "2026-11-01", "2026-11-30").empty());
    // stock is not an export type, so the answer is 400 even with no range given.
    QCOMPARE(get(shop, "/api/v1/export/tally?type=stock").status, 400);
}

QTEST_GUILESS_MAIN(TestDevServerGst)
#include "tst_devserver_gst.moc"
