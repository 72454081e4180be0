// The inventory: its filter and search rules and the adjustment payload as tables, the controller
// over a fake service (scans, dialogs, submissions), and adjustments and labels against the local
// back end, online and offline.

#include "core/ApiClient.h"
#include "core/ApiError.h"
#include "core/AppStore.h"
#include "core/MemorySecretStore.h"
#include "core/MutationBus.h"
#include "core/Session.h"
#include "devserver/Db.h"
#include "devserver/routes/Stock.h"
#include "offline/NetworkFlag.h"
#include "offline/OfflineQueued.h"
#include "products/ProductCatalogue.h"
#include "offline/OfflineServices.h"
#include "offline/QueueStore.h"
#include "stock/InventoryController.h"
#include "stock/InventoryRecords.h"
#include "stock/InventoryService.h"
#include "support/LocalBackEnd.h"
#include "ui/Format.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tavel::stock;
using tavel::products::ProductRecord;
using tavel::products::StockHistoryEntry;
using Toasts = QList<std::pair<QString, QString>>;

namespace {

// Builds a product record the way the list answer would carry it, with unit "pcs" and cost "40.00"
// fixed for every product. The stock comes in as a JSON value so a row can be given an integer, a
// fraction or a negative number, and the table then formats each one as it would come from the
// back end.
ProductRecord product(const QString &id, const QString &name, const QString &sku,
                      const QJsonValue &stock, const QString &barcode = {}) {
    QJsonObject json{{"id", id},      {"name", name},
                     {"sku", sku},    {"current_stock", stock},
                     {"unit", "pcs"}, {"cost_price", "40.00"}};
    // A barcode is inserted only when one is given, so a product built without one has no barcode
    // field at all. The table shows "-" for it, and a search for barcode digits never matches it.
    if (!barcode.isEmpty())
        json.insert("barcode", barcode);
    return ProductRecord::fromJson(json);
}

// Finishes at once with the value it was given, so the fake's answers reach the controller through
// an awaited task, just as a request's would.
template <typename T> QCoro::Task<T> answered(T value) {
    co_return value;
}

// The unreachable co_return makes this a coroutine, so the ApiError (status 500, no details) is
// thrown inside the coroutine body and reaches the caller through the returned task, not out of
// the call itself. An empty message lets the tests check that the controller falls back to its own
// wording.
template <typename T> QCoro::Task<T> failing(QString message) {
    throw tavel::core::ApiError(message, 500, std::nullopt);
    co_return T();
}

// Ends the way a submission ends when it has been put in the offline queue: with an OfflineQueued
// exception carrying a record id. The controller answers that with an info toast and no reload,
// not with an error.
QCoro::Task<QJsonValue> queuedAnswer() {
    throw tavel::offline::OfflineQueued(QStringLiteral("record-1"));
    co_return QJsonValue();
}

/// The inventory's back end: lists answer at once with what the test put in; each adjustment
/// ends the way `adjustmentAnswer` says.
class FakeInventoryService final : public InventoryService {
public:
    // The three ways a submitted adjustment can end: applied, saved in the queue, or refused with
    // `refusal` as the message.
    enum class Ends { Applied, Queued, Refused };

    // What listProducts answers with; each Screen fills it before the first load.
    QList<ProductRecord> products;
    // When set, every later list load fails, so the rows already shown must stay as they were.
    bool listFails = false;
    // Counts every listProducts call, failed ones included, so a test can tell whether a
    // submission triggered a reload.
    int listLoads = 0;
    QList<StockHistoryEntry> history;
    // Makes stockHistory fail with an empty message.
    bool historyFails = false;
    Ends adjustmentAnswer = Ends::Applied;
    QString refusal;
    // Every payload passed to submitAdjustment, in order, including refused and queued ones.
    QList<QJsonObject> adjustments;

    // The count goes up before the answer is chosen, so a failing load is counted as well.
    QCoro::Task<QList<ProductRecord>> listProducts() override {
        ++listLoads;
        return listFails ? failing<QList<ProductRecord>>(QStringLiteral("Request failed"))
                         : answered(products);
    }
    // The product id is ignored: every row gets the same history.
    QCoro::Task<QList<StockHistoryEntry>> stockHistory(QString) override {
        return historyFails ? failing<QList<StockHistoryEntry>>(QString()) : answered(history);
    }
    // Always answers with no product. Any scan that finds a product here is therefore not resolved
    // by this call, and an unknown code ends in the new-product form.
    QCoro::Task<std::optional<ProductRecord>> findByBarcode(QString) override {
        return answered(std::optional<ProductRecord>());
    }
    // The payload is recorded before the outcome is chosen. In eachSubmissionCarriesANewKey, two
    // refusals and one success therefore leave three entries whose keys can be compared.
    QCoro::Task<QJsonValue> submitAdjustment(QJsonObject payload) override {
        adjustments.append(payload);
        switch (adjustmentAnswer) {
        case Ends::Queued:
            return queuedAnswer();
        case Ends::Refused:
            return failing<QJsonValue>(refusal);
        case Ends::Applied:
            break;
        }
        // The applied answer, reached only through the Applied case.
        return answered(QJsonValue(QJsonObject{{"success", true}}));
    }
    // Always fails. Labels are exercised against the local back end instead.
    QCoro::Task<QString> downloadLabels(QString, QString) override {
        return failing<QString>(QString());
    }
};

/// A controller over a fake service in a bare session, its toasts collected.
struct Screen {
    // Five products chosen to fall on the filter edges under the default line of 10: stock 0,
    // exactly 10, 10.5, -2 and 4. Product 2 has no barcode, and product 5's barcode contains
    // letters so that case-insensitive barcode search can be checked.
    Screen()
        : Screen({product("1", "Basmati Rice 5 kg", "RICE-5", 0, "8901234567890"),
                  product("2", "Toor Dal 1 kg", "DAL-1", 10),
                  product("3", "Sunflower Oil 1 l", "OIL-1", 10.5, "8909876543210"),
                  product("4", "Loose Sugar", "SUGAR-L", -2),
                  product("5", "Chandanvan Sandal Soap", "SOAP-75", 4, "89ABCd")}) {}
    // The order matters. The fake is added to the session before setSession, and notify is
    // connected before load, so any toast raised by the first load is already collected. The
    // session owns the fake; `service` is only a pointer into it.
    explicit Screen(const QList<ProductRecord> &products)
        : session(std::make_unique<tavel::core::MemorySecretStore>(), QStringLiteral("http://x"),
                  true) {
        auto fake = std::make_unique<FakeInventoryService>();
        service = fake.get();
        service->products = products;
        session.addService(std::move(fake));
        QObject::connect(&controller, &InventoryController::notify,
                         [this](const QString &message, const QString &kind) {
                             toasts.append({message, kind});
                         });
        controller.setSession(&session);
        controller.load();
    }

    // The ids of the rows the controller shows right now, after filter and search, in list order.
    QStringList shownIds() {
        QStringList ids;
        for (const InventoryRow &row : controller.products()->records())
            ids << row.product.id;
        return ids;
    }

    // Members are destroyed in reverse order of declaration. The controller therefore goes before
    // the session it was given, and `service` stays valid for as long as the controller can reach
    // it.
    tavel::core::Session session;
    FakeInventoryService *service = nullptr;
    InventoryController controller;
    Toasts toasts;
};

// The owner account created in initTestCase; signIn logs in with it.
const QString kOwner = QStringLiteral("owner@inventory.test");
const QString kPassword = QStringLiteral("Inventory@Pass1");

// Turns any failure to log in into false. signedIn can then stop the whole run with qFatal instead
// of letting an exception escape from waitFor.
QCoro::Task<bool> signIn(tavel::core::ApiClient *api) {
    try {
        co_await api->login(kOwner, kPassword);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

} // namespace

// A single local back end and tenant serve the whole run. Its one product, loose sugar with an
// opening stock of 20, is what the online tests adjust, and they read its stock straight from the
// database.
class TestInventory : public QObject {
    Q_OBJECT

    std::unique_ptr<tavel::testing::LocalBackEnd> m_backEnd;
    // Holds the queue files. m_queues numbers them (queue-1.sqlite, queue-2.sqlite and so on), so
    // each signed-in session gets a fresh queue and one test's queued records are never replayed
    // in another.
    QTemporaryDir m_dir;
    std::int64_t m_tenant = 0;
    std::int64_t m_product = 0;
    int m_queues = 0;

    devserver::Db &db() { return m_backEnd->server().db(); }

    // Reads the stored stock straight from the database, not through the API, so the checks see
    // what the back end actually applied. Stock changes from one test carry into the next, which
    // is why each test reads `before` first.
    double stock() {
        return db()
            .queryOne("SELECT current_stock FROM products WHERE id = ?", {m_product})
            ->real("current_stock");
    }

    // Counts this tenant's stored adjustments with the given idempotency key. A count of 0 means
    // it has not been applied yet; 1 means it was applied once.
    std::int64_t adjustmentsWithKey(const QString &key) {
        return db()
            .queryOne("SELECT COUNT(*) AS n FROM stock_adjustments WHERE tenant_id = ? AND "
                      "idempotency_key = ?",
                      {m_tenant, key.toStdString()})
            ->integer("n");
    }

    /// A session signed in to the local back end, with its offline services on a queue file.
    std::unique_ptr<tavel::core::Session> signedIn(tavel::offline::ManualNetworkFlag **flag) {
        // The network flag starts up, and the caller gets a raw pointer to it while
        // OfflineServices owns it. The sign-in is awaited to completion here, so a returned
        // session is always logged in.
        auto session = std::make_unique<tavel::core::Session>(
            std::make_unique<tavel::core::MemorySecretStore>(), m_backEnd->baseUrl(), true);
        auto manual = std::make_unique<tavel::offline::ManualNetworkFlag>(true);
        *flag = manual.get();
        session->addService(std::make_unique<tavel::offline::OfflineServices>(
            *session, std::move(manual),
            m_dir.filePath(QStringLiteral("queue-%1.sqlite").arg(++m_queues))));
        session->interfaceReady();
        if (!QCoro::waitFor(signIn(&session->api())))
            qFatal("signing in failed");
        return session;
    }

    /// The row of the back end's product in a loaded controller, or -1.
    static int rowOf(InventoryController &c, std::int64_t id) {
        // Ids are compared as text because record ids are strings while the back end's id is an
        // integer. The result is -1 until the list has loaded, which is what the QTRY waits poll
        // for.
        return int(c.products()->indexWhere(
            [id](const InventoryRow &r) { return r.product.id == QString::number(id); }));
    }

private slots:
    void initTestCase() {
        // Qt's test mode moves the standard locations into test-specific directories. The labels
        // test relies on this when it reads the Download location.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        m_backEnd = std::make_unique<tavel::testing::LocalBackEnd>();
        auto &server = m_backEnd->server();
        m_tenant = server.createTenant("Inventory Shop");
        server.createUser(m_tenant, kOwner.toStdString(), kPassword.toStdString(), "owner");
        devserver::stock::NewProduct sugar;
        sugar.sku = "SUGAR-LOOSE";
        sugar.name = "Loose Sugar";
        sugar.unit = "kg";
        sugar.barcode = "8901234567890";
        sugar.sellingPrice = 44;
        sugar.openingStock = 20;
        m_product = devserver::stock::createProduct(db(), m_tenant, sugar);
    }

    // The back end is shut down at the end of the run, before the member destructors run.
    void cleanupTestCase() { m_backEnd.reset(); }

    // --- the rules ---------------------------------------------------------------------------

    void stockFilterThresholds_data() {
        // At exactly the line, stock counts as low (10 against 10). Zero and anything below count
        // as out and never as low, so in these rows low and out are never both true. The tone is
        // "error" for out, "warning" for low and empty otherwise.
        QTest::addColumn<double>("stock");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<bool>("low");
        QTest::addColumn<bool>("out");
        QTest::addColumn<QString>("tone");
        QTest::newRow("0: out, not low") << 0.0 << 10.0 << false << true << "error";
        QTest::newRow("10: low at the line") << 10.0 << 10.0 << true << false << "warning";
        QTest::newRow("10.5: neither") << 10.5 << 10.0 << false << false << "";
        QTest::newRow("-2: out") << -2.0 << 10.0 << false << true << "error";
        QTest::newRow("0.25 kg: low") << 0.25 << 10.0 << true << false << "warning";
        QTest::newRow("20 under the shop's 25: low") << 20.0 << 25.0 << true << false << "warning";
        QTest::newRow("26 over the shop's 25: neither") << 26.0 << 25.0 << false << false << "";
    }

    void stockFilterThresholds() {
        QFETCH(double, stock);
        QFETCH(double, threshold);
        QFETCH(bool, low);
        QFETCH(bool, out);
        QFETCH(QString, tone);
        // The All filter passes every row, negative stock included.
        QVERIFY(passesStock(stock, StockFilter::All, threshold));
        QCOMPARE(passesStock(stock, StockFilter::LowStock, threshold), low);
        QCOMPARE(passesStock(stock, StockFilter::OutOfStock, threshold), out);
        QCOMPARE(stockTone(stock, threshold), tone);
    }

    void lowStockLineFollowsTheBusinessSetting_data() {
        // The line falls back to 10 when there are no settings, when the field is absent or null,
        // or when it holds words, empty text or a negative number. Numeric text is read as a
        // number, and zero is kept as a valid line.
        QTest::addColumn<QJsonValue>("setting");
        QTest::addColumn<bool>("hasSettings");
        QTest::addColumn<double>("line");
        QTest::newRow("no settings") << QJsonValue() << false << 10.0;
        QTest::newRow("field absent") << QJsonValue(QJsonValue::Undefined) << true << 10.0;
        QTest::newRow("25") << QJsonValue(25) << true << 25.0;
        QTest::newRow("numeric text") << QJsonValue("15") << true << 15.0;
        QTest::newRow("zero") << QJsonValue(0) << true << 0.0;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << true << 10.0;
        QTest::newRow("words") << QJsonValue("ten") << true << 10.0;
        QTest::newRow("empty text") << QJsonValue("") << true << 10.0;
        QTest::newRow("negative") << QJsonValue(-3) << true << 10.0;
    }

    void lowStockLineFollowsTheBusinessSetting() {
        QFETCH(QJsonValue, setting);
        QFETCH(bool, hasSettings);
        QFETCH(double, line);
        std::optional<QJsonObject> settings;
        // No settings leaves the optional empty. An Undefined value keeps the field out of a
        // settings object that does exist, so those two cases are told apart.
        if (hasSettings) {
            settings = QJsonObject{{"business_name", "Shop"}};
            if (!setting.isUndefined())
                settings->insert("low_stock_threshold", setting);
        }
        QCOMPARE(lowStockThreshold(settings), line);
    }

    void searchMatchesNameSkuOrBarcode_data() {
        // Search matches any part of the name, SKU or barcode, regardless of case. "dal" also
        // finds product 5 because its name contains "Sandal". "1 kg" finds only product 2, since
        // product 1's name has "5 kg". An empty search keeps the loaded order.
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("empty: all") << "" << QStringList{"1", "2", "3", "4", "5"};
        QTest::newRow("name, any case") << "TOOR" << QStringList{"2"};
        QTest::newRow("within a word") << "dal" << QStringList{"2", "5"};
        QTest::newRow("sku part") << "oil-" << QStringList{"3"};
        QTest::newRow("barcode only") << "98765" << QStringList{"3"};
        QTest::newRow("barcode letters, any case") << "abcd" << QStringList{"5"};
        QTest::newRow("common to two names") << "1 kg" << QStringList{"2"};
        QTest::newRow("nothing") << "paneer" << QStringList{};
        // Product 2 has no barcode: "890" finds only those with one.
        QTest::newRow("no barcode, no match") << "890" << QStringList{"1", "3"};
    }

    void searchMatchesNameSkuOrBarcode() {
        QFETCH(QString, search);
        QFETCH(QStringList, ids);
        // A fresh Screen for each row, so every search starts from the unfiltered list.
        Screen s;
        s.controller.setSearchText(search);
        QCOMPARE(s.shownIds(), ids);
    }

    void adjustmentPayload_data() {
        // A payload is built only from a positive number written with a dot. Empty text, zero in
        // any form, negatives, words and a comma decimal give no payload at all. The "decrease"
        // type negates the quantity: "0.5" is sent as -0.5, and ".25" as 0.25.
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QJsonValue>("sent"); // null: nothing is sent
        QTest::newRow("increase 5") << "5"
                                    << "increase"
                                    << "" << QJsonValue(5);
        QTest::newRow("decrease half a kg") << "0.5"
                                            << "decrease"
                                            << "" << QJsonValue(-0.5);
        QTest::newRow("fraction .25") << ".25"
                                      << "increase"
                                      << "" << QJsonValue(0.25);
        QTest::newRow("with notes") << "3"
                                    << "decrease"
                                    << "  broken jar " << QJsonValue(-3);
        QTest::newRow("empty") << ""
                               << "increase"
                               << "" << QJsonValue();
        QTest::newRow("zero") << "0"
                              << "decrease"
                              << "" << QJsonValue();
        QTest::newRow("0.000") << "0.000"
                               << "increase"
                               << "" << QJsonValue();
        QTest::newRow("negative") << "-4"
                                  << "increase"
                                  << "" << QJsonValue();
        QTest::newRow("words") << "five"
                               << "increase"
                               << "" << QJsonValue();
        QTest::newRow("comma decimal") << "1,5"
                                       << "increase"
                                       << "" << QJsonValue();
    }

    void adjustmentPayload() {
        QFETCH(QString, quantity);
        QFETCH(QString, type);
        QFETCH(QString, notes);
        QFETCH(QJsonValue, sent);
        AdjustmentForm form;
        form.quantityText = quantity;
        form.type = type;
        form.notes = notes;
        // The reason is fixed, and the product id and key are passed in unchanged, so each row
        // varies only quantity, type and notes.
        form.reason = QStringLiteral("DAMAGE");
        const auto payload = tavel::stock::adjustmentPayload(form, QStringLiteral("42"), "k-1");
        // Rows whose expected value is null are the ones that must produce nothing.
        QCOMPARE(payload.has_value(), !sent.isNull());
        if (!payload)
            return;
        QCOMPARE(payload->value("quantity"), sent);
        QCOMPARE(payload->value("product_id"), QJsonValue("42"));
        QCOMPARE(payload->value("reason"), QJsonValue("DAMAGE"));
        QCOMPARE(payload->value("idempotency_key"), QJsonValue("k-1"));
        // Empty notes leave the field out altogether.
        QCOMPARE(payload->contains("notes"), !notes.trimmed().isEmpty());
        if (payload->contains("notes"))
            QCOMPARE(payload->value("notes"), QJsonValue(notes.trimmed()));
    }

    void historyEntriesAreShownWithSignAndTone_data() {
        // changeText puts "+" before positive changes and leaves zero and negatives as they are.
        // Numeric text is read as a number but shown with two decimals ("2.5" becomes "+2.50"),
        // while the number 3 is shown as "+3". Only positive changes get "success"; zero is
        // "error". eventLabel splits on underscores or spaces and capitalises each word.
        QTest::addColumn<QJsonValue>("delta");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("tone");
        QTest::newRow("+3") << QJsonValue(3) << "+3"
                            << "success";
        QTest::newRow("0") << QJsonValue(0) << "0"
                           << "error";
        QTest::newRow("-1.25") << QJsonValue(-1.25) << "-1.25"
                               << "error";
        QTest::newRow("text 2.5") << QJsonValue("2.5") << "+2.50"
                                  << "success";
    }

    void historyEntriesAreShownWithSignAndTone() {
        QFETCH(QJsonValue, delta);
        QFETCH(QString, shown);
        QFETCH(QString, tone);
        QCOMPARE(changeText(delta), shown);
        QCOMPARE(changeTone(delta), tone);
        QCOMPARE(eventLabel(QStringLiteral("stock_adjustment")),
                 QStringLiteral("Stock Adjustment"));
        QCOMPARE(eventLabel(QStringLiteral("sale return")), QStringLiteral("Sale Return"));
    }

    // --- the controller ----------------------------------------------------------------------

    /// A user the back end gives no cost sees no cost: an empty cell, not ₹0.00; a cost of 0
    /// that was sent is still shown.
    void aCostLeftOutShowsNothing_data() {
        QTest::addColumn<QJsonValue>("cost"); // undefined: the field left out
        QTest::addColumn<QString>("shown");
        // Undefined keeps cost_price out of the JSON. "0.00" is a sent cost and must show as
        // ₹0.00, not as an empty cell.
        QTest::newRow("left out") << QJsonValue(QJsonValue::Undefined) << "";
        QTest::newRow("sent as 0") << QJsonValue("0.00") << "₹0.00";
        QTest::newRow("sent") << QJsonValue("61.50") << "₹61.50";
    }

    void aCostLeftOutShowsNothing() {
        QFETCH(QJsonValue, cost);
        QFETCH(QString, shown);
        QJsonObject json{{"id", "9"}, {"name", "Tea"}, {"sku", "TEA"}, {"current_stock", 3}};
        if (!cost.isUndefined())
            json.insert("cost_price", cost);
        const ProductRecord record = ProductRecord::fromJson(json);
        // Whether the cost is valid follows only from whether the field was sent, not from its
        // value. The same holds for the catalogue built from the record and for row 0 of a Screen
        // holding just this record.
        QCOMPARE(record.costBasis.isValid(), !cost.isUndefined());
        // The catalogue's own reader of the list answer agrees with the record's.
        const auto catalogue = tavel::products::ProductCatalogue::fromRecords({record});
        QCOMPARE(catalogue->costBasis(0).isValid(), !cost.isUndefined());
        Screen s({record});
        QCOMPARE(s.controller.products()->value(0, "costBasis"), QVariant(shown));
    }

    void theTableShowsFiguresAndTones() {
        Screen s;
        auto *rows = s.controller.products();
        // Row 0 has stock 0, shown "0" with the error tone. Row 1 sits at exactly 10 and is low.
        // Row 2 shows 10.5 with two decimals and no tone. Product 2 has no barcode and no recorded
        // movement, so both cells show "-", and its cost of 40.00 shows as ₹40.00.
        QCOMPARE(rows->count(), 5);
        QCOMPARE(rows->value(0, "available"), QVariant("0"));
        QCOMPARE(rows->value(0, "availableTone"), QVariant("error"));
        QCOMPARE(rows->value(1, "availableTone"), QVariant("warning"));
        QCOMPARE(rows->value(2, "available"), QVariant("10.50"));
        QCOMPARE(rows->value(2, "availableTone"), QVariant(""));
        QCOMPARE(rows->value(3, "available"), QVariant("-2"));
        QCOMPARE(rows->value(1, "barcode"), QVariant("-"));
        QCOMPARE(rows->value(1, "costBasis"), QVariant("₹40.00"));
        QCOMPARE(rows->value(1, "lastMovement"), QVariant("-"));

        // Filters are picked by text key. Out of stock keeps 0 and -2 (products 1 and 4); low
        // stock keeps 10 and 4 (products 2 and 5).
        s.controller.setStockFilter("out_of_stock");
        QCOMPARE(s.shownIds(), (QStringList{"1", "4"}));
        s.controller.setStockFilter("low_stock");
        QCOMPARE(s.shownIds(), (QStringList{"2", "5"}));
        // Search narrows within the filter. "soap" under low stock leaves product 5. "oil" finds
        // nothing because 10.5 is above the default line, and nothingFound reports that empty
        // result.
        s.controller.setSearchText("soap");
        QCOMPARE(s.shownIds(), QStringList{"5"});
        s.controller.setSearchText("oil");
        QVERIFY(s.controller.nothingFound());

        // The shop's own line: at 10.5 the oil is low too.
        s.session.store()->setTenantSettings(QJsonObject{{"low_stock_threshold", 12}});
        // Filter and search stay as they were; once the store carries the shop's line of 12, the
        // oil passes the low-stock filter with no further call from the test.
        QCOMPARE(s.shownIds(), QStringList{"3"});
        QCOMPARE(s.controller.products()->value(0, "availableTone"), QVariant("warning"));
    }

    void aFailedLoadKeepsTheListAndSaysSo() {
        // The fake answers at once, so the checks follow refresh without waiting. The five rows
        // from the first load stay, loading is cleared, and an error toast is raised.
        Screen s;
        s.service->listFails = true;
        s.controller.refresh();
        QCOMPARE(s.controller.products()->count(), 5);
        QVERIFY(!s.controller.loading());
        QCOMPARE(s.toasts.last(),
                 (std::pair<QString, QString>{"Failed to load inventory", "error"}));
    }

    void aScanHitShowsEveryProductAndMarksTheRow() {
        Screen s;
        // Filter and search first narrow the list, to product 1 only. The hit must then reset the
        // filter to all and clear the search, so the found row is visible again at index 2 (the
        // third product), marked, scrolled to and announced.
        s.controller.setStockFilter("out_of_stock");
        s.controller.setSearchText("rice");
        QSignalSpy scrolls(&s.controller, &InventoryController::scrollRequested);
        s.controller.lookup()->lookUp(QStringLiteral("8909876543210"));
        QTRY_COMPARE(s.controller.highlightedId(), QStringLiteral("3"));
        QCOMPARE(s.controller.stockFilter(), QStringLiteral("all"));
        QCOMPARE(s.controller.searchText(), QString());
        QCOMPARE(s.controller.products()->count(), 5);
        QCOMPARE(s.controller.products()->value(2, "highlighted"), QVariant(true));
        QCOMPARE(s.controller.products()->value(1, "highlighted"), QVariant(false));
        QCOMPARE(s.toasts.last(),
                 (std::pair<QString, QString>{"Found: Sunflower Oil 1 l", "success"}));
        // The scroll request arrives asynchronously and carries the row index.
        QTRY_COMPARE(scrolls.size(), 1);
        QCOMPARE(scrolls.at(0).at(0).toInt(), 2);
        // The mark goes after a while.
        QTRY_VERIFY_WITH_TIMEOUT(s.controller.highlightedId().isEmpty(), 10000);
        QCOMPARE(s.controller.products()->value(2, "highlighted"), QVariant(false));

        // A product the list does not hold is found, but nothing scrolls.
        scrolls.clear();
        // scanHit is called directly with a product the list does not hold. The 300 ms wait gives
        // any scroll request time to arrive before the count is checked.
        ProductRecord elsewhere = product("99", "Not Listed", "NL-1", 3);
        s.controller.scanHit(elsewhere);
        QTest::qWait(300);
        QCOMPARE(scrolls.size(), 0);
    }

    void aScanMissOpensTheFullFormWithTheCode() {
        // The fake's findByBarcode finds nothing, so the scanned code opens the add form in full
        // mode, prefilled with the code, with an info toast. Scanning is off while the form, the
        // history or the adjust dialog is open, and back on when the form closes.
        Screen s;
        QVERIFY(s.controller.scannerEnabled());
        s.controller.lookup()->lookUp(QStringLiteral("8900000000017"));
        QTRY_VERIFY(s.controller.form()->isOpen());
        QCOMPARE(s.controller.form()->mode(), QStringLiteral("full"));
        QCOMPARE(s.controller.form()->barcode(), QStringLiteral("8900000000017"));
        QCOMPARE(s.toasts.last(),
                 (std::pair<QString, QString>{
                     "Barcode 8900000000017 not found — add it as a new product", "info"}));
        // While a dialog is open the screen does not read scans.
        QVERIFY(!s.controller.scannerEnabled());
        s.controller.form()->setOpen(false);
        QVERIFY(s.controller.scannerEnabled());
        s.controller.openHistory(0);
        QVERIFY(!s.controller.scannerEnabled());
        // History is closed before the adjust dialog opens, so each check sees only one dialog
        // open.
        s.controller.closeHistory();
        s.controller.openAdjust(0);
        QVERIFY(!s.controller.scannerEnabled());
    }

    void historyOpensOnTheRowAndSaysWhenItFails() {
        Screen s;
        // Row 1 is Toor Dal. Empty notes show as "-", the balance comes from stock_after, and the
        // event type becomes a label. The history loads asynchronously, hence the QTRY.
        s.service->history = {StockHistoryEntry::fromJson({{"id", "h1"},
                                                           {"product_id", "2"},
                                                           {"event_type", "stock_adjustment"},
                                                           {"delta_qty", -1.25},
                                                           {"stock_after", 8.75},
                                                           {"created_at", "2026-03-05T09:00:00Z"},
                                                           {"notes", ""}})};
        s.controller.openHistory(1);
        QVERIFY(s.controller.historyOpen());
        QCOMPARE(s.controller.historyTitle(), QStringLiteral("Stock History: Toor Dal 1 kg"));
        QTRY_COMPARE(s.controller.history()->count(), 1);
        QCOMPARE(s.controller.history()->value(0, "change"), QVariant("-1.25"));
        QCOMPARE(s.controller.history()->value(0, "balance"), QVariant("8.75"));
        QCOMPARE(s.controller.history()->value(0, "notes"), QVariant("-"));
        QCOMPARE(s.controller.history()->value(0, "type"), QVariant("Stock Adjustment"));

        // With history failing, a second open keeps the dialog open, clears loading and raises an
        // error toast.
        s.service->historyFails = true;
        s.controller.openHistory(2);
        QVERIFY(!s.controller.historyLoading());
        QVERIFY(s.controller.historyOpen());
        QCOMPARE(s.toasts.last(),
                 (std::pair<QString, QString>{"Failed to load stock history", "error"}));
    }

    void aBadQuantityIsRefusedBeforeAnythingIsSent_data() {
        // The same kinds of bad text the payload rules reject. The controller refuses them before
        // calling the service, keeps the dialog open and shows a warning.
        QTest::addColumn<QString>("quantity");
        QTest::newRow("empty") << "";
        QTest::newRow("zero") << "0";
        QTest::newRow("words") << "two";
    }

    void aBadQuantityIsRefusedBeforeAnythingIsSent() {
        QFETCH(QString, quantity);
        Screen s;
        s.controller.openAdjust(0);
        s.controller.setQuantityText(quantity);
        s.controller.submitAdjustment();
        QVERIFY(s.service->adjustments.isEmpty());
        QVERIFY(s.controller.adjustOpen());
        QCOMPARE(s.toasts.last(),
                 (std::pair<QString, QString>{"Enter a valid quantity", "warning"}));
    }

    void eachSubmissionCarriesANewKey() {
        Screen s;
        s.controller.openAdjust(1);
        QCOMPARE(s.controller.adjustTitle(), QStringLiteral("Adjust Stock: Toor Dal 1 kg"));
        // Integer stock is shown without decimals.
        QCOMPARE(s.controller.currentStock(), QStringLiteral("10"));
        s.controller.setAdjustType("decrease");
        s.controller.setQuantityText("0.5");
        s.controller.setReason("EXPIRED");

        // Refused without a message: the screen's own words, and the entries stay to resubmit.
        s.service->adjustmentAnswer = FakeInventoryService::Ends::Refused;
        s.controller.submitAdjustment();
        QTRY_VERIFY(!s.controller.submitting());
        QCOMPARE(s.toasts.last(),
                 (std::pair<QString, QString>{"Failed to submit adjustment", "error"}));
        QVERIFY(s.controller.adjustOpen());
        QCOMPARE(s.controller.quantityText(), QStringLiteral("0.5"));

        // A refusal that carries a message shows that message as it is, not the screen's own
        // wording.
        s.service->refusal = QStringLiteral("Stock cannot go below zero");
        s.controller.submitAdjustment();
        QTRY_VERIFY(!s.controller.submitting());
        QCOMPARE(s.toasts.last(),
                 (std::pair<QString, QString>{"Stock cannot go below zero", "error"}));

        // Only an applied submission closes the dialog, shows a success toast and reloads the list
        // exactly once.
        s.service->adjustmentAnswer = FakeInventoryService::Ends::Applied;
        const int loads = s.service->listLoads;
        s.controller.submitAdjustment();
        QTRY_VERIFY(!s.controller.adjustOpen());
        QCOMPARE(s.toasts.last(),
                 (std::pair<QString, QString>{"Stock adjustment applied", "success"}));
        QCOMPARE(s.service->listLoads, loads + 1);

        // The three payloads match in every field except the key, and each of them has a new key.
        // Notes were never entered, so the field is absent.
        QCOMPARE(s.service->adjustments.size(), 3);
        QSet<QString> keys;
        for (const QJsonObject &sent : std::as_const(s.service->adjustments)) {
            keys.insert(sent.value("idempotency_key").toString());
            QCOMPARE(sent.value("quantity"), QJsonValue(-0.5));
            QCOMPARE(sent.value("reason"), QJsonValue("EXPIRED"));
            QCOMPARE(sent.value("product_id"), QJsonValue("2"));
            QVERIFY(!sent.contains("notes"));
        }
        QCOMPARE(keys.size(), 3);

        // Opening again starts from a fresh form.
        s.controller.openAdjust(1);
        // The defaults of a fresh form: no quantity, the COUNT_CORRECTION reason and the increase
        // type.
        QCOMPARE(s.controller.quantityText(), QString());
        QCOMPARE(s.controller.reason(), QStringLiteral("COUNT_CORRECTION"));
        QCOMPARE(s.controller.adjustType(), QStringLiteral("increase"));
    }

    void aQueuedAdjustmentClosesTheDialogWithoutReloading() {
        // A queued submission closes the dialog with an info toast and triggers no reload, since
        // the back end has not changed yet.
        Screen s;
        s.service->adjustmentAnswer = FakeInventoryService::Ends::Queued;
        s.controller.openAdjust(0);
        s.controller.setQuantityText("3");
        const int loads = s.service->listLoads;
        s.controller.submitAdjustment();
        QTRY_VERIFY(!s.controller.adjustOpen());
        QCOMPARE(s.toasts.last().second, QStringLiteral("info"));
        QCOMPARE(s.service->listLoads, loads);
    }

    // --- against the local back end ----------------------------------------------------------

    void anAdjustmentOnlineIsAppliedAndAnnounced() {
        // A real controller over a signed-in session. onMutation returns a function that stops the
        // listener; it is called at the end because the lambda captures a local list.
        tavel::offline::ManualNetworkFlag *flag = nullptr;
        auto session = signedIn(&flag);
        QStringList mutations;
        const auto stop = session->mutations()->onMutation(
            [&mutations](const QString &kind) { mutations << kind; });
        InventoryController c;
        c.setSession(session.get());
        c.load();
        QTRY_VERIFY(rowOf(c, m_product) >= 0);
        const double before = stock();
        c.openAdjust(rowOf(c, m_product));
        c.setQuantityText("1.5");
        c.setAdjustType("decrease");
        c.submitAdjustment();
        QTRY_VERIFY(!c.adjustOpen());
        // Decreasing by 1.5 lowers the stored stock by exactly that, and the mutation bus
        // announces a single "adjustment".
        QCOMPARE(stock(), before - 1.5);
        QCOMPARE(mutations, QStringList{"adjustment"});
        // The reload shows the new figure and when it moved.
        QTRY_COMPARE(c.products()->value(rowOf(c, m_product), "available"),
                     QVariant(tavel::ui::format::quantity(before - 1.5)));
        // Once a movement is recorded, the last-movement cell is no longer "-".
        QVERIFY(c.products()->value(rowOf(c, m_product), "lastMovement") != QVariant("-"));
        stop();
    }

    void anOfflineAdjustmentIsQueuedAndReplayedOnce() {
        tavel::offline::ManualNetworkFlag *flag = nullptr;
        // Setting the flag down only takes effect once the store reports offline. The submission
        // is then stored in the queue under the "adjustment" action with its payload and key,
        // while the back end has no row with that key and the stock is unchanged.
        auto session = signedIn(&flag);
        tavel::offline::OfflineServices *offline =
            tavel::offline::OfflineServices::of(session.get());
        InventoryController c;
        Toasts toasts;
        connect(&c, &InventoryController::notify, this,
                [&toasts](const QString &message, const QString &kind) {
                    toasts.append({message, kind});
                });
        c.setSession(session.get());
        c.load();
        QTRY_VERIFY(rowOf(c, m_product) >= 0);

        flag->setUp(false);
        QTRY_VERIFY(!session->store()->isOnline());
        const double before = stock();
        c.openAdjust(rowOf(c, m_product));
        c.setQuantityText("2.25");
        c.submitAdjustment();
        QTRY_VERIFY(!c.adjustOpen());
        QCOMPARE(toasts.last().second, QStringLiteral("info"));
        const QList<tavel::offline::QueueRecord> queued = offline->queue().list();
        QCOMPARE(queued.size(), 1);
        QCOMPARE(queued[0].action, QStringLiteral("adjustment"));
        QCOMPARE(queued[0].payload.value("quantity"), QJsonValue(2.25));
        const QString key = queued[0].payload.value("idempotency_key").toString();
        QCOMPARE(adjustmentsWithKey(key), 0);
        QCOMPARE(stock(), before);

        // Back online, the sync engine sends it once with its key.
        flag->setUp(true);
        // Coming back online lets the queue drain. The test waits up to 15 s for it to empty, then
        // checks that the key was applied exactly once.
        QTRY_VERIFY_WITH_TIMEOUT(offline->queue().list().isEmpty(), 15000);
        QCOMPARE(adjustmentsWithKey(key), 1);
        QCOMPARE(stock(), before + 2.25);

        // Sent again with the same key, it is answered, not applied twice.
        const auto replay = [](tavel::offline::QueueOrSend &sender,
                               QJsonObject payload) -> QCoro::Task<bool> {
            try {
                co_await sender.submitAdjustment(std::move(payload), {true});
                co_return true;
            } catch (...) {
                co_return false;
            }
        };
        QVERIFY(QCoro::waitFor(replay(offline->sender(), queued[0].payload)));
        QCOMPARE(adjustmentsWithKey(key), 1);
        QCOMPARE(stock(), before + 2.25);
    }

    void anAdjustmentOutlivesItsScreen() {
        tavel::offline::ManualNetworkFlag *flag = nullptr;
        auto session = signedIn(&flag);
        QStringList mutations;
        const auto stop = session->mutations()->onMutation(
            [&mutations](const QString &kind) { mutations << kind; });
        auto c = std::make_unique<InventoryController>();
        c->setSession(session.get());
        c->load();
        QTRY_VERIFY(rowOf(*c, m_product) >= 0);
        const double before = stock();

        // The back end takes a while; the user leaves the screen meanwhile.
        devserver::Fault slow;
        // The delay applies only to the next adjustment request (remaining 1) and holds it for 400
        // ms, long enough to destroy the controller while the request is still in flight.
        slow.path = "/api/v1/adjustments";
        slow.mode = devserver::FaultMode::Delay;
        slow.delayMs = 400;
        slow.remaining = 1;
        m_backEnd->server().faults().set(slow);
        c->openAdjust(rowOf(*c, m_product));
        c->setQuantityText("4");
        c->submitAdjustment();
        // The request has started when submitAdjustment returns, and the controller is gone before
        // the answer comes. The increase of 4 (increase is the form's default type) must still be
        // applied once and announced, and the empty queue shows it was not queued instead.
        QVERIFY(c->submitting());
        c.reset();

        // The session's services finish it: applied once and announced.
        QTRY_COMPARE_WITH_TIMEOUT(mutations, QStringList{"adjustment"}, 10000);
        QCOMPARE(stock(), before + 4);
        QVERIFY(tavel::offline::OfflineServices::of(session.get())->queue().list().isEmpty());
        // Clears the fault so later requests run without a delay.
        m_backEnd->clearFaults();
        stop();
    }

    void labelsAreSavedAsAPdfNamedAfterTheSku() {
        tavel::offline::ManualNetworkFlag *flag = nullptr;
        auto session = signedIn(&flag);
        InventoryController c;
        Toasts toasts;
        connect(&c, &InventoryController::notify, this,
                [&toasts](const QString &message, const QString &kind) {
                    toasts.append({message, kind});
                });
        c.setSession(session.get());
        c.load();
        QTRY_VERIFY(rowOf(c, m_product) >= 0);
        c.downloadLabels(rowOf(c, m_product));
        // The first toast is the one from this download. It is a success naming the saved file
        // after the SKU, and the file in the Download location starts with the PDF header.
        QTRY_COMPARE(toasts.size(), 1);
        QCOMPARE(toasts.last().second, QStringLiteral("success"));
        QVERIFY(toasts.last().first.contains("labels_SUGAR-LOOSE"));
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QStringList found = QDir(dir).entryList({"labels_SUGAR-LOOSE*.pdf"});
        QVERIFY(!found.isEmpty());
        QFile file(QDir(dir).filePath(found.last()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5) == "%PDF-");

        // A refusal reaches the user with the back end's words.
        m_backEnd->setFault("/api/v1/barcodes/from-products", devserver::FaultMode::Status, 400,
                            R"({"success":false,"message":"Product not found"})");
        // A 400 answer with a message reaches the user as that message, with the error tone.
        c.downloadLabels(rowOf(c, m_product));
        QTRY_COMPARE(toasts.size(), 2);
        QCOMPARE(toasts.last(), (std::pair<QString, QString>{"Product not found", "error"}));
        // A page that is not a PDF is not saved as one.
        m_backEnd->setFault("/api/v1/barcodes/from-products", devserver::FaultMode::Malformed);
        // Files are counted before and after the malformed answer. An equal count means nothing
        // was saved, and the toast starts with the screen's own failure text.
        const qsizetype files = QDir(dir).entryList({"labels_*"}).size();
        c.downloadLabels(rowOf(c, m_product));
        QTRY_COMPARE(toasts.size(), 3);
        QCOMPARE(toasts.last().second, QStringLiteral("error"));
        QVERIFY(toasts.last().first.startsWith("Failed to generate barcode labels"));
        QCOMPARE(QDir(dir).entryList({"labels_*"}).size(), files);
        // Clears both faults so nothing carries past this test.
        m_backEnd->clearFaults();
    }
};

// Builds the application object and runs every private slot in order. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestInventory)
#include "tst_inventory.moc"
