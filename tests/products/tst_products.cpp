// The catalogue: product records, the product form's rules and call, the scanner and the scan
// look-up, against the in-process local back end where the back end matters.

#include "core/ApiError.h"
#include "core/MemorySecretStore.h"
#include "core/Session.h"
#include "devserver/Db.h"
#include "devserver/routes/Stock.h"
#include "host/QmlConfinement.h"
#include "products/ProductApi.h"
#include "products/ProductFormController.h"
#include "products/ProductListModel.h"
#include "products/ProductSearchIndex.h"
#include "products/ScanBuffer.h"
#include "products/ScanLookup.h"
#include "support/LocalBackEnd.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tavel_ProductsPlugin)
Q_IMPORT_QML_PLUGIN(Tavel_UiPlugin)

using namespace tavel;
using products::ProductFormMode;
using products::ProductFormRecord;
using products::ProductRecord;
using products::ScanBuffer;

namespace {

QJsonObject json(const char *text) {
    return QJsonDocument::fromJson(text).object();
}

/// JSON written with ' for ", which keeps the fixtures readable without raw strings.
QByteArray quoted(const char *text) {
    return QByteArray(text).replace('\'', '"');
}

/// A key press fed to a scan buffer at a given time; `key` 0 means the character's own key.
struct Key {
    QString text;
    qint64 at;
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

Key enter(qint64 at) {
    return {{}, at, Qt::Key_Return};
}

/// Characters typed `gap` ms apart from `start`.
QList<Key> typed(const QString &text, qint64 start, qint64 gap) {
    QList<Key> keys;
    for (qsizetype i = 0; i < text.size(); ++i)
        keys.append({text.mid(i, 1), start + i * gap});
    return keys;
}

/// Whether the text field of the named Input holds the focus.
QQuickItem *findItem(QQuickItem *item, QLatin1String name) {
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

/// Whether the text field of the named Input holds the focus (dialogs live in the overlay, so
/// the search follows the item tree).
bool hasFocus(QQuickWindow *window, const char *input) {
    auto *item = findItem(window->contentItem(), QLatin1String(input));
    auto *field = item ? item->property("field").value<QQuickItem *>() : nullptr;
    return field && field->hasActiveFocus();
}

} // namespace

Q_DECLARE_METATYPE(Key)

class TestCatalogue : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::LocalBackEnd> m_backEnd;
    std::int64_t m_tenant = 0;
    std::string m_token;

    /// A shop of its own for the purchase-date cases, whose opening purchases they count.
    std::int64_t m_datesTenant = 0;
    std::string m_datesToken;

    std::unique_ptr<core::Session> signedInSession(const std::string &token = {}) {
        auto session = std::make_unique<core::Session>(std::make_unique<core::MemorySecretStore>(),
                                                       m_backEnd->baseUrl(), true);
        QCoro::waitFor(
            session->tokens().setToken(QString::fromStdString(token.empty() ? m_token : token)));
        return session;
    }

    devserver::stock::NewProduct product(std::string sku, std::optional<std::string> barcode) {
        devserver::stock::NewProduct p;
        p.sku = sku;
        p.name = "Product " + sku;
        p.barcode = std::move(barcode);
        p.gstRate = 18;
        p.sellingPrice = 100;
        p.openingStock = 5;
        return p;
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        m_backEnd = std::make_unique<testing::LocalBackEnd>();
        auto &server = m_backEnd->server();
        m_tenant = server.createTenant("Catalogue Shop");
        m_token = server.issueToken(server.createUser(m_tenant, "owner@cat.test", "Pw@1", "owner"));
        m_datesTenant = server.createTenant("Dates Shop");
        m_datesToken = server.issueToken(
            server.createUser(m_datesTenant, "owner@dates.test", "Pw@1", "owner"));
        devserver::stock::createProduct(server.db(), m_tenant, product("LIST-1", "8901234567897"));
        devserver::stock::createProduct(server.db(), m_tenant, product("ODD-1", "AB/12 x"));
    }

    // --- records -------------------------------------------------------------------------------

    void mappingFollowsTheRecordRules_data() {
        QTest::addColumn<QJsonObject>("product");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        const QVariant absent;
        QTest::newRow("gst_rate 0") << json(R"({"gst_rate":0})") << "gst_percent" << QVariant("0");
        QTest::newRow("gst_rate missing") << json("{}") << "gst_percent" << QVariant("0");
        QTest::newRow("gst_rate text")
            << json(R"({"gst_rate":"12.5"})") << "gst_percent" << QVariant("12.5");
        QTest::newRow("gst_rate number")
            << json(R"({"gst_rate":18})") << "gst_percent" << QVariant(18.0);
        QTest::newRow("current_stock null")
            << json(R"({"current_stock":null})") << "available_qty" << QVariant("0");
        QTest::newRow("current_stock kept")
            << json(R"({"current_stock":"7.500"})") << "available_qty" << QVariant("7.500");
        QTest::newRow("cost_price empty")
            << json(R"({"cost_price":""})") << "cost_basis" << QVariant("0");
        // Left out for a user who may not see costs: nothing, never a cost of 0.
        QTest::newRow("cost_price left out") << json("{}") << "cost_basis" << absent;
        QTest::newRow("selling_price 0")
            << json(R"({"selling_price":0})") << "selling_price" << QVariant("0");
        QTest::newRow("reserved_qty ignored")
            << json(R"({"reserved_qty":9})") << "reserved_qty" << QVariant("0");
        QTest::newRow("barcode empty") << json(R"({"barcode":""})") << "barcode" << absent;
        QTest::newRow("barcode null") << json(R"({"barcode":null})") << "barcode" << absent;
        // Values that are no text at all read as the empty text, and so as no barcode.
        QTest::newRow("barcode an object") << json(R"({"barcode":{}})") << "barcode" << absent;
        QTest::newRow("barcode an array") << json(R"({"barcode":["8"]})") << "barcode" << absent;
        QTest::newRow("barcode true") << json(R"({"barcode":true})") << "barcode" << absent;
        QTest::newRow("barcode kept")
            << json(R"({"barcode":"890123"})") << "barcode" << QVariant("890123");
        QTest::newRow("numeric id as text") << json(R"({"id":42})") << "id" << QVariant("42");
    }

    void mappingFollowsTheRecordRules() {
        QFETCH(QJsonObject, product);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        const QVariantMap map = ProductRecord::fromJson(product).toVariantMap();
        QCOMPARE(map.contains(field), expected.isValid());
        if (expected.isValid())
            QCOMPARE(map.value(field), expected);
    }

    void barcodeMatchIgnoresCaseAndSkipsProductsWithout() {
        products::ProductListModel model;
        model.setProducts({ProductRecord::fromJson(json(R"({"id":"1","barcode":""})")),
                           ProductRecord::fromJson(json(R"({"id":"2","barcode":"abc-123"})")),
                           ProductRecord::fromJson(json(R"({"id":"3","barcode":"ABC-123"})"))});
        QCOMPARE(model.findByBarcode(u"ABC-123")->id, QStringLiteral("2"));
        QVERIFY(!model.findByBarcode(u""));
    }

    // Read straight from the bytes, a list answer gives the very records the QJsonDocument
    // reading gives, value types included.
    void listBytesMapAsTheParsedAnswer_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("a product as the back end sends it")
            << quoted("{'success':true,'products':[{'id':'7','tenant_id':'1','sku':'TS-1',"
                      "'barcode':'8901030865278','name':'Samudrika Salt 1 kg','description':null,"
                      "'unit':'pcs','hsn_code':'2501','gst_rate':'5.00','cost_price':'20.00',"
                      "'selling_price':'25.00','mrp':'28.00','current_stock':40,"
                      "'is_active':true,'created_at':'2026-12-01T10:00:00.000Z',"
                      "'updated_at':'2026-12-02T10:00:00.000Z',"
                      "'last_movement':'2026-12-03T10:00:00.000Z','category':'Grocery'}]}");
        QTest::newRow("falsy amounts and barcodes")
            << quoted("{'products':[{'gst_rate':0,'current_stock':null,'cost_price':'',"
                      "'selling_price':false,'barcode':''},{'barcode':null},"
                      "{'barcode':0},{'barcode':true},{'barcode':{}},{'barcode':['8']}]}");
        QTest::newRow("numbers where texts are usual")
            << quoted("{'products':[{'id':42,'tenant_id':1.5,'sku':-0,'barcode':890123,"
                      "'gst_rate':18,'current_stock':2.5e1,'cost_price':-3,'mrp':99.95,"
                      "'selling_price':18446744073709551615,'hsn_code':1006,"
                      "'name':123456789012345678901234567890,'is_active':1}]}");
        QTest::newRow("nested values in copied fields")
            << quoted("{'products':[{'description':{'en':'Salt','n':[1,'2',null]},"
                      "'mrp':[1,2],'hsn_code':{},'name':['x'],'unit':{'a':1}}]}");
        QTest::newRow("escapes, Unicode and escaped keys")
            << quoted("{'products':[{'name':'\\u0939\\u093f\\u0902 \\'q\\' \\\\ \\/ \\n é ₹ 😀',"
                      "'\\u0073ku':'A\\u0042','desc\\u0072iption':'x'}]}");
        QTest::newRow("items that are no object") << quoted("{'products':[1,'a',null,[],{}]}");
        QTest::newRow("products not an array") << quoted("{'products':{'id':'1'}}");
        QTest::newRow("no products") << quoted("{'success':true}");
        QTest::newRow("an array answer") << quoted("[{'products':[{'id':'1'}]}]");
        QTest::newRow("a repeated key")
            << quoted("{'products':[{'id':'1','id':'2','gst_rate':5,'gst_rate':''}]}");
        QTest::newRow("white space") << quoted(" \n{ 'products' : [ { 'id' : 1 } ] }\n ");
    }

    void listBytesMapAsTheParsedAnswer() {
        QFETCH(QByteArray, answer);
        const QList<ProductRecord> expected =
            products::productapi::productsFromAnswer(QJsonDocument::fromJson(answer).object());
        const QList<ProductRecord> read = products::productapi::productsFromBytes(answer);
        QCOMPARE(read.size(), expected.size());
        for (qsizetype i = 0; i < read.size(); ++i) {
            const QVariantMap got = read.at(i).toVariantMap();
            const QVariantMap want = expected.at(i).toVariantMap();
            QCOMPARE(got.keys(), want.keys());
            for (auto it = want.cbegin(); it != want.cend(); ++it) {
                QCOMPARE(got.value(it.key()).metaType(), it.value().metaType());
                QCOMPARE(got.value(it.key()), it.value());
            }
            QCOMPARE(read.at(i), expected.at(i));
        }
    }

    void unreadableListBytesFailWithAMessage_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("an HTML page") << QByteArray("<html><body>Bad Gateway</body></html>");
        QTest::newRow("cut short") << quoted("{'products':[{'id':'1','name':'Sa");
        QTest::newRow("trailing text") << quoted("{'products':[]} x");
        QTest::newRow("a bare number") << QByteArray("42");
        QTest::newRow("broken UTF-8") << quoted("{'products':[{'name':'\xff\xfe'}]}");
    }

    void unreadableListBytesFailWithAMessage() {
        QFETCH(QByteArray, answer);
        QJsonParseError error{};
        QJsonDocument::fromJson(answer, &error);
        QVERIFY(error.error != QJsonParseError::NoError);
        try {
            products::productapi::productsFromBytes(answer);
            QFAIL("an unreadable answer was read");
        } catch (const core::ClientError &failure) {
            QVERIFY(failure.message().startsWith(
                QStringLiteral("The server sent an answer that could not be read")));
        }
    }

    // The one-buffer search finds what comparing product by product finds, in the same order:
    // never a match that runs from one product into the next, and the tail of the buffer
    // searched as well as its start.
    void searchIndexFindsWhatEachProductsTextHolds_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("limit");
        for (const char *query :
             {"ri",    "RICE",        "rice 5", "salt", "kg",       "ce\x1f",   "\x1fsk",
              "sku-9", "89000000000", "zq",     "e ta", "ट न",      "नामा",     "😀",
              "aé",    "é",           "s",      "",     "1 kgnama", "sku-1\x1f"})
            QTest::addRow("%s", query) << QString::fromUtf8(query) << 10;
        QTest::newRow("limit 1") << QStringLiteral("sku") << 1;
        QTest::newRow("no limit") << QStringLiteral("sku") << 1000;
    }

    void searchIndexFindsWhatEachProductsTextHolds() {
        QFETCH(QString, query);
        QFETCH(int, limit);
        QList<ProductRecord> products;
        // Names of every length, so that matches fall on every vector lane and in the tail.
        const QStringList names{QStringLiteral("Basmati Rice 5 kg"), QStringLiteral("Nama"),
                                QStringLiteral("SALT 1 KG"),         QStringLiteral("नामा नमक"),
                                QStringLiteral("Café 😀 aÉ"),         QString()};
        for (int i = 0; i < 300; ++i) {
            ProductRecord p;
            p.name = names.at(i % names.size()) + QString(i % 37, u'x');
            p.sku = QStringLiteral("SKU-%1").arg(i);
            if (i % 4)
                p.barcode = QStringLiteral("89%1").arg(i, 11, 10, QChar('0'));
            products.append(p);
        }
        products::ProductSearchIndex index;
        index.build(products);
        QList<qsizetype> expected;
        const QString lowered = query.toLower();
        for (qsizetype row = 0; row < products.size() && expected.size() < limit; ++row)
            if (products::ProductSearchIndex::haystack(products.at(row)).contains(lowered))
                expected.append(row);
        QCOMPARE(index.find(query, limit), expected);
    }

    // --- the product form ----------------------------------------------------------------------

    void createBodyPerMode_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<ProductFormRecord>("record");
        QTest::addColumn<QJsonObject>("expected");

        ProductFormRecord full = ProductFormRecord::blank(QStringLiteral(" 890 "), {2026, 12, 16});
        full.sku = QStringLiteral("  PRD-001 ");
        full.name = QStringLiteral(" Toor Dal 1 kg ");
        full.unit = QStringLiteral("kg");
        full.hsnCode = QStringLiteral(" 0713 ");
        full.costPrice = QStringLiteral("100");
        full.sellingPrice = QStringLiteral("120.5");
        full.gstRate = QStringLiteral("5");
        full.initialStock = QStringLiteral("10");
        full.openingInvoiceNo = QStringLiteral(" INV-7 ");

        ProductFormRecord claimed = full;
        claimed.claimItc = true;
        QTest::newRow("full, claim on")
            << int(ProductFormMode::Full) << claimed
            << json(R"({"sku":"PRD-001","barcode":"890","name":"Toor Dal 1 kg","gst_rate":5,
                        "selling_price":120.5,"initial_stock":10,"unit":"kg","hsn_code":"0713",
                        "cost_price":100,"claim_itc":true,"opening_stock_date":"2026-12-16",
                        "opening_invoice_no":"INV-7"})");
        QTest::newRow("full, claim off")
            << int(ProductFormMode::Full) << full
            << json(R"({"sku":"PRD-001","barcode":"890","name":"Toor Dal 1 kg","gst_rate":5,
                        "selling_price":120.5,"initial_stock":10,"unit":"kg","hsn_code":"0713",
                        "cost_price":100,"claim_itc":false})");
        QTest::newRow("quick sends none of the full fields")
            << int(ProductFormMode::Quick) << claimed
            << json(R"({"sku":"PRD-001","barcode":"890","name":"Toor Dal 1 kg","gst_rate":5,
                        "selling_price":120.5,"initial_stock":10})");

        ProductFormRecord sparse = ProductFormRecord::blank({}, {2026, 12, 16});
        sparse.sku = QStringLiteral("S");
        sparse.name = QStringLiteral("N");
        QTest::newRow("empty stock is 0, empty prices and barcode absent")
            << int(ProductFormMode::Full) << sparse
            << json(R"({"sku":"S","name":"N","gst_rate":18,"initial_stock":0,"unit":"pcs",
                        "claim_itc":false})");
    }

    void createBodyPerMode() {
        QFETCH(int, mode);
        QFETCH(ProductFormRecord, record);
        QFETCH(QJsonObject, expected);
        QCOMPARE(products::productform::createBody(record, ProductFormMode(mode)), expected);
    }

    void openingCreditPanel_data() {
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("amount");
        QTest::newRow("10 x 100 at 18%") << "10"
                                         << "100"
                                         << "18" << true << "180.00";
        QTest::newRow("GST 0 hides it") << "10"
                                        << "100"
                                        << "0" << false << "0.00";
        QTest::newRow("no cost hides it") << "10"
                                          << ""
                                          << "18" << false << "0.00";
        QTest::newRow("no stock hides it") << ""
                                           << "100"
                                           << "18" << false << "0.00";
        QTest::newRow("paise kept") << "3"
                                    << "33.33"
                                    << "5" << true << "5.00";
    }

    void openingCreditPanel() {
        QFETCH(QString, stock);
        QFETCH(QString, cost);
        QFETCH(QString, rate);
        QFETCH(bool, shown);
        QFETCH(QString, amount);
        products::ProductFormController form;
        form.setInitialStock(stock);
        form.setCostPrice(cost);
        form.setGstRate(rate);
        QCOMPARE(form.creditShown(), shown);
        QCOMPARE(form.creditAmount(), QStringLiteral("₹") + amount);
        // The quick form has no panel at all.
        form.setMode(QStringLiteral("quick"));
        QVERIFY(!form.creditShown());
    }

    void openingStartsBlankAndEditingStockDropsTheClaim() {
        products::ProductFormController form;
        form.setToday([] { return QDate(2026, 12, 16); });
        form.setPrefilledBarcode(QStringLiteral("8901"));
        form.setOpen(true);
        form.setSku(QStringLiteral("X"));
        form.setInitialStock(QStringLiteral("10"));
        form.setClaimItc(true);
        form.setInitialStock(QStringLiteral("12"));
        QVERIFY(!form.claimItc());
        // A purchase date after today becomes today.
        form.setOpeningStockDate(QStringLiteral("2027-01-05"));
        QCOMPARE(form.openingStockDate(), QStringLiteral("2026-12-16"));

        form.setOpen(false);
        form.setPrefilledBarcode({});
        form.setOpen(true);
        ProductFormRecord blank = ProductFormRecord::blank({}, {2026, 12, 16});
        QCOMPARE(form.record(), blank);
    }

    void onlyAWholePurchaseDateIsSent_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("sent"); // the purchase's date at the back end; empty: refused
        const QString today = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
        QTest::newRow("year and month digit") << "2025-1"
                                              << "";
        QTest::newRow("year and month") << "2025-01"
                                        << "";
        QTest::newRow("day digit") << "2025-01-5"
                                   << "";
        QTest::newRow("year only") << "2025"
                                   << "";
        QTest::newRow("no such day") << "2025-02-30"
                                     << "";
        QTest::newRow("no leap day") << "2025-02-29"
                                     << "";
        QTest::newRow("no such month") << "2025-13-01"
                                       << "";
        QTest::newRow("slashes") << "2025/01/05"
                                 << "";
        QTest::newRow("more after the day") << "2025-01-05x"
                                            << "";
        QTest::newRow("whole date") << "2025-01-05"
                                    << "2025-01-05";
        QTest::newRow("leap day") << "2024-02-29"
                                  << "2024-02-29";
        QTest::newRow("today") << today << today;
        QTest::newRow("left empty: the back end's today") << "" << today;
    }

    void onlyAWholePurchaseDateIsSent() {
        QFETCH(QString, date);
        QFETCH(QString, sent);
        auto session = signedInSession(m_datesToken);
        products::ProductFormController form;
        form.setSession(session.get());
        form.setOpen(true);
        form.setSku(QStringLiteral("DATE-") + QString::fromLatin1(QTest::currentDataTag()));
        form.setName(QStringLiteral("Opening stock"));
        form.setCostPrice(QStringLiteral("100"));
        form.setInitialStock(QStringLiteral("10"));
        form.setClaimItc(true);
        form.setOpeningStockDate(date);
        QCOMPARE(form.openingStockDate(), date);
        const QString warning =
            QStringLiteral("Enter the purchase date as YYYY-MM-DD, not later than today");
        QCOMPARE(form.openingStockDateError(), sent.isEmpty() ? warning : QString());

        QSignalSpy notify(&form, &products::ProductFormController::notify);
        QSignalSpy created(&form, &products::ProductFormController::productCreated);
        form.submit();
        if (sent.isEmpty()) {
            QVERIFY(!form.saving());
            QCOMPARE(notify.size(), 1);
            QCOMPARE(notify.first().at(0).toString(), warning);
            QCOMPARE(notify.first().at(1).toString(), QStringLiteral("warning"));
            // Without the claim the date is not sent, so it stands in the way of nothing.
            form.setClaimItc(false);
            QVERIFY(form.openingStockDateError().isEmpty());
            return;
        }
        QVERIFY(form.saving());
        QVERIFY2(created.wait(5000), qPrintable(notify.value(0).value(0).toString()));
        const auto purchase = m_backEnd->server().db().queryOne(
            "SELECT purchase_date FROM purchases WHERE tenant_id = ? AND is_opening_balance = 1 "
            "ORDER BY id DESC LIMIT 1",
            {m_datesTenant});
        QVERIFY(purchase);
        QCOMPARE(QString::fromStdString(purchase->text("purchase_date")), sent);
    }

    void focusGoesToNameWhenPrefilledElseBarcode() {
        for (const QString &prefilled : {QStringLiteral("8901"), QString()}) {
            products::ProductFormController form;
            QSignalSpy focus(&form, &products::ProductFormController::focusRequested);
            form.setPrefilledBarcode(prefilled);
            form.setOpen(true);
            QVERIFY(focus.isEmpty());
            QVERIFY(focus.wait(1000));
            QCOMPARE(focus.first().first().toString(),
                     prefilled.isEmpty() ? QStringLiteral("barcode") : QStringLiteral("name"));
        }
    }

    void missingFieldsWarnBeforeSending_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("sku");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("message");
        QTest::newRow("no sku") << "full"
                                << "  "
                                << ""
                                << "SKU and product name are required";
        QTest::newRow("quick without price") << "quick"
                                             << "Q-1"
                                             << ""
                                             << "Selling price is required";
    }

    void missingFieldsWarnBeforeSending() {
        QFETCH(QString, mode);
        QFETCH(QString, sku);
        QFETCH(QString, price);
        QFETCH(QString, message);
        products::ProductFormController form;
        QSignalSpy notify(&form, &products::ProductFormController::notify);
        form.setMode(mode);
        form.setOpen(true);
        form.setSku(sku);
        form.setName(QStringLiteral("Name"));
        form.setSellingPrice(price);
        form.submit();
        QCOMPARE(notify.size(), 1);
        QCOMPARE(notify.first().at(0).toString(), message);
        QCOMPARE(notify.first().at(1).toString(), QStringLiteral("warning"));
        QVERIFY(!form.saving());
    }

    void createsOnTheBackEndAndReportsItsRefusal() {
        auto session = signedInSession();
        products::ProductFormController form;
        form.setSession(session.get());
        form.setMode(QStringLiteral("quick"));
        form.setPrefilledBarcode(QStringLiteral("8909990001112"));
        form.setOpen(true);
        form.setSku(QStringLiteral("QUICK-1"));
        form.setName(QStringLiteral("Quick product"));
        form.setSellingPrice(QStringLiteral("45"));

        QSignalSpy created(&form, &products::ProductFormController::productCreated);
        QSignalSpy notify(&form, &products::ProductFormController::notify);
        form.submit();
        QVERIFY(form.saving());
        QVERIFY(created.wait(5000));
        QVERIFY(!form.saving());
        const auto product = created.first().first().value<ProductRecord>();
        QCOMPARE(product.barcode, std::optional<QString>(QStringLiteral("8909990001112")));
        QCOMPARE(product.price(), 45.0);

        // The same SKU again: the back end's own message, and the entries stay.
        form.submit();
        QVERIFY(notify.wait(5000));
        QCOMPARE(notify.last().at(1).toString(), QStringLiteral("error"));
        QVERIFY(notify.last().at(0).toString().contains(QStringLiteral("QUICK-1")));
        QCOMPARE(form.sku(), QStringLiteral("QUICK-1"));
        QCOMPARE(created.size(), 1);
    }

    void fullFormClaimsCreditAndTheFormRendersBothModes() {
        auto session = signedInSession();
        QQmlEngine engine;
        host::confineEngine(engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Tavel.Products\n"
                          "Window { width: 720; height: 1800; visible: true\n"
                          "  property alias form: form\n"
                          "  ProductFormController { id: form }\n"
                          "  ProductForm { anchors.fill: parent; controller: form } }",
                          QUrl(QStringLiteral("qrc:/tavel/test-product-form.qml")));
        QScopedPointer<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *form = root->property("form").value<products::ProductFormController *>();
        form->setSession(session.get());
        form->setOpen(true);
        auto *window = qobject_cast<QQuickWindow *>(root.data());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->requestActivate();
        // 120 ms after opening, the barcode field has the focus.
        QTRY_VERIFY(hasFocus(window, "barcodeField"));

        form->setSku(QStringLiteral("FULL-1"));
        form->setName(QStringLiteral("Opening stock product"));
        form->setCostPrice(QStringLiteral("100"));
        form->setSellingPrice(QStringLiteral("130"));
        form->setInitialStock(QStringLiteral("10"));
        form->setClaimItc(true);
        if (const QByteArray out = qgetenv("TAVEL_PRODUCT_FORM_PNG"); !out.isEmpty()) {
            QTest::qWait(300); // the switch's knob slides over
            window->grabWindow().save(QString::fromLocal8Bit(out));
        }

        QSignalSpy created(form, &products::ProductFormController::productCreated);
        form->submit();
        QVERIFY(created.wait(5000));
        const auto product = created.first().first().value<ProductRecord>();
        QCOMPARE(product.stock(), 10.0);
        // The opening stock is on the product's history.
        ProductApiProbe probe;
        const auto history = probe.history(session.get(), product.id);
        QCOMPARE(history.size(), 1);
        QCOMPARE(history.first().eventType, QStringLiteral("opening"));
        // The claim recorded the opening-balance purchase that carries the credit.
        const auto purchases = m_backEnd->server().db().queryOne(
            "SELECT COUNT(*) AS n FROM purchases WHERE tenant_id = ? AND is_opening_balance = 1",
            {m_tenant});
        QCOMPARE(purchases->integer("n"), 1);

        form->setOpen(false);
        form->setMode(QStringLiteral("quick"));
        form->setPrefilledBarcode(QStringLiteral("8901234567897"));
        form->setOpen(true);
        QTRY_VERIFY(hasFocus(window, "nameField"));
        if (const QByteArray out = qgetenv("TAVEL_QUICK_FORM_PNG"); !out.isEmpty())
            window->grabWindow().save(QString::fromLocal8Bit(out));
    }

    // --- the back-end calls ----------------------------------------------------------------------

    void barcodeLookupEncodesTheCodeAndIsSilentOnUnknown() {
        QCOMPARE(products::productapi::barcodePath(QStringLiteral("AB/12 x")),
                 QStringLiteral("/api/products/barcode/AB%2F12%20x"));
        auto session = signedInSession();
        ProductApiProbe probe;
        QCOMPARE(probe.barcode(session.get(), QStringLiteral("ab/12 X"))->sku,
                 QStringLiteral("ODD-1"));
        QVERIFY(!probe.barcode(session.get(), QStringLiteral("0000000000000")));
        QVERIFY(probe.failure.isEmpty());
    }

    void listAsksWithTheGivenKeys() {
        auto session = signedInSession();
        ProductApiProbe probe;
        products::ProductQuery query;
        query.isActive = true;
        query.limit = 1;
        query.offset = 1;
        const auto page = probe.list(session.get(), query);
        QCOMPARE(page.size(), 1);
        QVERIFY(probe.list(session.get(), {}).size() >= 2);
        QVERIFY(probe.failure.isEmpty());

        // The list is read on a worker thread; a page that is not the list still fails the call
        // with the usual message.
        m_backEnd->setFault("/api/products", devserver::FaultMode::Malformed);
        QVERIFY(probe.list(session.get(), {}).isEmpty());
        m_backEnd->clearFaults();
        QVERIFY2(probe.failure.startsWith(
                     QStringLiteral("The server sent an answer that could not be read")),
                 qPrintable(probe.failure));
    }

    // --- the scanner ---------------------------------------------------------------------------

    void scanTiming_data() {
        QTest::addColumn<QList<Key>>("keys");
        QTest::addColumn<QString>("scanned"); // empty: no scan

        QTest::newRow("4 fast keys and Enter") << (typed("8901", 0, 10) << enter(40)) << "8901";
        QTest::newRow("3 are too few") << (typed("890", 0, 10) << enter(30)) << "";
        QTest::newRow("Tab ends a scan too")
            << (typed("8901", 0, 10) << Key{{}, 40, Qt::Key_Tab}) << "8901";
        QTest::newRow("a 60 ms gap restarts the buffer")
            << (typed("89", 0, 10) << typed("01", 70, 10) << enter(90)) << "";
        QTest::newRow("restart then a full burst")
            << (typed("x", 0, 0) << typed("8901", 100, 10) << enter(140)) << "8901";
        QTest::newRow("a late Enter is not a scan") << (typed("8901", 0, 10) << enter(90)) << "";
        QTest::newRow("spaces around two letters") << (typed("  ab  ", 0, 10) << enter(60)) << "";
        QTest::newRow("Ctrl+C and Alt add nothing")
            << (typed("890", 0, 10) << Key{"c", 30, 0, Qt::ControlModifier}
                                    << Key{"x", 35, 0, Qt::AltModifier} << enter(40))
            << "";
        QTest::newRow("Shift inside a burst neither adds nor restarts")
            << (typed("AB", 0, 10) << Key{{}, 20, Qt::Key_Shift, Qt::ShiftModifier}
                                   << typed("CD", 25, 10) << enter(45))
            << "ABCD";
        QTest::newRow("non-printing keys add nothing")
            << (typed("890", 0, 10)
                << Key{{}, 30, Qt::Key_Left} << Key{"\x1b", 35, Qt::Key_Escape} << enter(40))
            << "";
    }

    void scanTiming() {
        QFETCH(QList<Key>, keys);
        QFETCH(QString, scanned);
        ScanBuffer buffer;
        QString got;
        for (const Key &k : keys) {
            const int key = k.key ? k.key : int(k.text.at(0).toUpper().unicode());
            if (auto code = buffer.press(key, k.text, k.modifiers, k.at))
                got = *code;
        }
        QCOMPARE(got, scanned);
    }

    void listenerWithholdsOnlyTheEnterOfAScan() {
        QQmlEngine engine;
        host::confineEngine(engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls.Basic\n"
                          "Window { id: w; width: 300; height: 80; visible: true\n"
                          "  property alias field: field; property int accepted: 0\n"
                          "  TextField { id: field; focus: true; onAccepted: w.accepted++ } }",
                          QUrl(QStringLiteral("qrc:/tavel/test-listener.qml")));
        QScopedPointer<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(root.data());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->requestActivate();
        QTRY_VERIFY(window->activeFocusItem());

        products::ScannerListener listener;
        qint64 now = 0;
        listener.setClock([&now] { return now; });
        QSignalSpy scanned(&listener, &products::ScannerListener::scanned);
        for (const char c : QByteArray("8901")) {
            QTest::keyClick(window, c);
            now += 10;
        }
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(scanned.size(), 1);
        QCOMPARE(scanned.first().first().toString(), QStringLiteral("8901"));
        // The characters reached the focused field; the Enter did not.
        QCOMPARE(root->property("field").value<QObject *>()->property("text").toString(),
                 QStringLiteral("8901"));
        QCOMPARE(root->property("accepted").toInt(), 0);

        // Typed by hand, Enter reaches the field.
        for (const char c : QByteArray("12")) {
            QTest::keyClick(window, c);
            now += 200;
        }
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(scanned.size(), 1);
        QCOMPARE(root->property("accepted").toInt(), 1);

        // Disabled, it hears nothing.
        listener.setEnabled(false);
        for (const char c : QByteArray("5555")) {
            QTest::keyClick(window, c);
            now += 10;
        }
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(scanned.size(), 1);
    }

    void scanLookupLocalFirstThenBackEnd() {
        auto session = signedInSession();
        products::ProductListModel products;
        products.setProducts({ProductRecord::fromJson(
            json(R"({"id":"local","name":"Local","barcode":"abc-555"})"))});
        int remoteCalls = 0;
        core::ApiClient *api = &session->api();
        products::ScanLookup lookup([api, &remoteCalls](QString code) {
            ++remoteCalls;
            return products::productapi::findByBarcode(api, code);
        });
        lookup.setProducts(&products);
        QSignalSpy found(&lookup, &products::ScanLookup::found);
        QSignalSpy notFound(&lookup, &products::ScanLookup::notFound);

        lookup.lookUp(QStringLiteral("ABC-555"));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().first().value<ProductRecord>().id, QStringLiteral("local"));
        QCOMPARE(remoteCalls, 0);
        QCOMPARE(lookup.status(), QStringLiteral("idle"));

        lookup.lookUp(QStringLiteral("8901234567897"));
        QCOMPARE(lookup.status(), QStringLiteral("scanning"));
        QVERIFY(found.wait(5000));
        QCOMPARE(found.last().first().value<ProductRecord>().sku, QStringLiteral("LIST-1"));
        QCOMPARE(remoteCalls, 1);

        // The back end failing counts as not found; two seconds later the status is idle again.
        m_backEnd->setFault("/api/products/barcode/*", devserver::FaultMode::Status, 500);
        lookup.lookUp(QStringLiteral("8901234567897"));
        QVERIFY(notFound.wait(5000));
        m_backEnd->clearFaults();
        QCOMPARE(notFound.first().first().toString(), QStringLiteral("8901234567897"));
        QCOMPARE(lookup.status(), QStringLiteral("not-found"));
        QTest::qWait(1500);
        QCOMPARE(lookup.status(), QStringLiteral("not-found"));
        QTRY_COMPARE_WITH_TIMEOUT(lookup.status(), QStringLiteral("idle"), 1500);
    }

private:
    /// Runs the product calls to completion for tests, keeping any failure's message.
    struct ProductApiProbe {
        QString failure;

        template <typename T> T run(QCoro::Task<T> task) {
            T result{};
            QCoro::waitFor([](QCoro::Task<T> t, T *out, QString *error) -> QCoro::Task<void> {
                try {
                    *out = co_await std::move(t);
                } catch (const core::ApiError &e) {
                    *error = e.message();
                } catch (const core::ClientError &e) {
                    *error = e.message();
                }
            }(std::move(task), &result, &failure));
            return result;
        }
        std::optional<ProductRecord> barcode(core::Session *s, const QString &code) {
            return run(products::productapi::findByBarcode(&s->api(), code));
        }
        QList<ProductRecord> list(core::Session *s, products::ProductQuery query) {
            return run(products::productapi::listProducts(&s->api(), query));
        }
        QList<products::StockHistoryEntry> history(core::Session *s, const QString &id) {
            return run(products::productapi::stockHistory(&s->api(), id));
        }
    };
};

QTEST_MAIN(TestCatalogue)
#include "tst_products.moc"
