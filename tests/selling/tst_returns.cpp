// Returns: how a looked-up sale is read, what the review refuses, the refund estimate, the
// payload, the controller over a fake service, and returns made online and offline against the
// local back end, each recorded once, with stock back only for a restockable one.

#include "core/MemorySecretStore.h"
#include "core/MutationBus.h"
#include "core/Session.h"
#include "offline/NetworkFlag.h"
#include "offline/OfflineQueued.h"
#include "offline/OfflineServices.h"
#include "selling/ReturnRecords.h"
#include "selling/ReturnSlip.h"
#include "selling/ReturnsController.h"
#include "selling/ReturnsService.h"

#include "devserver/Db.h"
#include "devserver/routes/Sales.h"
#include "devserver/routes/Stock.h"
#include "support/LocalBackEnd.h"
#include "support/ScreenWindow.h"
#include "support/Steps.h"

#include "AppModules.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tavel::selling;
using tavel::core::Money;

namespace {

QJsonObject objectOf(const char *json) {
    return QJsonDocument::fromJson(json).object();
}

/// A lookup answer's `data` as the back end sends it: three units of rice at ₹500 + 5 % GST, one
/// already returned; a line fully returned; a line with no GST figures at all.
constexpr char lookupData[] = R"({
  "sale":{"id":"41","sale_number":"S-41","sale_date":"2026-03-05T09:00:00.000Z",
          "total_amount":"1650.00","customer_name":"Asha Patil"},
  "invoice":{"invoice_number":"INV/2026-27/0041","invoice_date":"2026-03-05"},
  "items":[
    {"id":"7","product_name":"Basmati Rice 5 kg","product_sku":"RICE-5","quantity":3,
     "unit_price":500,"gst_rate":5,"subtotal":1500,"gst_amount":75,"total":1575,
     "returned_qty":1,"returnable_qty":2},
    {"id":"8","product_name":"Toor Dal 1 kg","product_sku":"DAL-1","quantity":"1",
     "unit_price":"75","gst_rate":0,"total":75,"returned_qty":1,"returnable_qty":0},
    {"id":"9","product_name":"Loose Jaggery","product_sku":"JAG","quantity":4,
     "unit_price":"40.25"}]})";

LookedUpSale fixtureSale() {
    return LookedUpSale::fromJson(objectOf(lookupData));
}

/// A returns service whose answers the test sets, and which keeps what it was asked.
class FakeReturnsService : public ReturnsService {
    Q_OBJECT
public:
    enum class Send { Succeed, Queue, Refuse };

    QCoro::Task<std::optional<LookedUpSale>> lookup(QString invoice) override {
        lookups << invoice;
        return answerLookup(sale);
    }
    QCoro::Task<QJsonValue> submitReturn(QJsonObject payload) override {
        sent << payload;
        return answerSend(send);
    }
    QCoro::Task<QList<ReturnRow>> history(ReturnFilter filter) override {
        filters << filter;
        return answerHistory();
    }

    std::optional<LookedUpSale> sale = fixtureSale();
    Send send = Send::Succeed;
    QStringList lookups;
    QList<QJsonObject> sent;
    QList<ReturnFilter> filters;

private:
    static QCoro::Task<std::optional<LookedUpSale>> answerLookup(std::optional<LookedUpSale> s) {
        co_return s;
    }
    static QCoro::Task<QJsonValue> answerSend(Send send) {
        if (send == Send::Queue)
            throw tavel::offline::OfflineQueued(QStringLiteral("record-1"));
        if (send == Send::Refuse)
            throw tavel::core::ApiError(QStringLiteral("Cannot return more than 1 unit"), 400,
                                        QStringLiteral("RETURN_QUANTITY_EXCEEDED"));
        co_return QJsonValue(QJsonObject{{"success", true}});
    }
    static QCoro::Task<QList<ReturnRow>> answerHistory() {
        co_return QList<ReturnRow>{ReturnRow::fromJson(objectOf(
            R"({"id":"1","return_number":"RET/2026-27/0001","return_date":"2026-03-05",
                "product_name":"Rice","product_sku":"R","quantity_returned":"2",
                "reason":"SPOILT","condition":"restockable","refund_amount":"1050",
                "status":"refunded"})"))};
    }
};

using Toasts = QList<std::pair<QString, QString>>;

/// A returns screen over a fake service.
struct FakeScreen {
    FakeScreen()
        : session(std::make_unique<tavel::core::MemorySecretStore>(), QStringLiteral("http://x"),
                  true) {
        auto fake = std::make_unique<FakeReturnsService>();
        service = fake.get();
        session.addService(std::move(fake));
        controller.setSession(&session);
        QObject::connect(&controller, &ReturnsController::notify, &controller,
                         [this](const QString &message, const QString &kind) {
                             toasts.append({message, kind});
                         });
    }

    /// Looks the fixture sale up and chooses its first line.
    void lookUpAndChoose() {
        controller.setInvoiceText(QStringLiteral("INV/2026-27/0041"));
        controller.search();
        QVERIFY(QTest::qWaitFor([this] { return controller.hasSale(); }));
        controller.chooseLine(0);
    }

    tavel::core::Session session;
    FakeReturnsService *service = nullptr;
    ReturnsController controller;
    Toasts toasts;
};

const QString kOwner = QStringLiteral("owner@returns.test");
const QString kPassword = QStringLiteral("Returns@Pass1");

} // namespace

class TestReturns : public QObject {
    Q_OBJECT

    std::unique_ptr<tavel::testing::LocalBackEnd> m_backEnd;
    // Holds one queue file per session made by counter(), numbered by m_queues, so the sessions of
    // different tests never share a queue and records left by one test cannot be sent during
    // another.
    QTemporaryDir m_dir;
    // Ids filled in by initTestCase; every back-end test sells and returns this one product for
    // this one owner of this one tenant.
    std::int64_t m_tenant = 0;
    std::int64_t m_owner = 0;
    std::int64_t m_product = 0;

    // Reaches the local back end's database directly, past its API, so a test can check what was
    // really stored rather than what the client was told.
    devserver::Db &db() { return m_backEnd->server().db(); }

    /// A new sale of `quantity` units of rice at ₹500 + 5 % GST; its invoice number.
    QString sell(double quantity) {
        // No idempotency key is passed, so each call records a new sale and every test gets its
        // own invoice with all its units still returnable.
        devserver::sales::NewSale sale;
        sale.items = {{m_product, quantity, 500.0}};
        const auto id = devserver::sales::recordSale(db(), m_tenant, m_owner, sale, std::nullopt);
        // The invoice number is read back from the stored sale, since that is the text the
        // controller will later search for.
        return QString::fromStdString(
            (*devserver::sales::saleRecord(db(), m_tenant, id))["invoice_number"]
                .get<std::string>());
    }

    // Read straight from the products table so a test can compare stock just before and just after
    // a return.
    double stock() {
        return db()
            .queryOne("SELECT current_stock FROM products WHERE id = ?", {m_product})
            ->real("current_stock");
    }

    // Counts by tenant and key: 0 while a return still waits in the offline queue, 1 once it is
    // applied, and 2 would mean it was applied twice.
    std::int64_t returnsWithKey(const QString &key) {
        return db()
            .queryOne("SELECT COUNT(*) AS n FROM returns WHERE tenant_id = ? AND "
                      "idempotency_key = ?",
                      {m_tenant, key.toStdString()})
            ->integer("n");
    }

    /// The refund the back end recorded for the newest return of the tenant.
    double lastRefund() {
        // Refunds are stored as whole paise; a stored 105000 reads back as 1050.0, so tests
        // compare against rupees.
        return db().queryOne("SELECT refund_amount_paise FROM returns WHERE tenant_id = ? "
                             "ORDER BY id DESC LIMIT 1",
                             {m_tenant})
                   ->integer("refund_amount_paise") /
               100.0;
    }

    /// A session signed in to the local back end, with its offline services on a queue file.
    std::unique_ptr<tavel::core::Session> counter(tavel::offline::ManualNetworkFlag **flag) {
        // Each call builds a separate signed-in session with its own memory store, the local back
        // end's address, and offline services the test can take offline by hand.
        auto session = std::make_unique<tavel::core::Session>(
            std::make_unique<tavel::core::MemorySecretStore>(), m_backEnd->baseUrl(), true);
        // Starts up; the pointer handed back through `flag` lets a test take the network down and
        // bring it back while the session keeps the flag itself.
        auto manual = std::make_unique<tavel::offline::ManualNetworkFlag>(true);
        *flag = manual.get();
        // A fresh numbered queue file per session keeps records queued by earlier tests out of
        // this one.
        session->addService(std::make_unique<tavel::offline::OfflineServices>(
            *session, std::move(manual),
            m_dir.filePath(QStringLiteral("queue-%1.sqlite").arg(++m_queues))));
        session->interfaceReady();
        // qFatal ends the whole run, since a test holding a session that is not signed in could
        // check nothing meaningful.
        if (!QCoro::waitFor(tavel::testing::signIn(&session->api(), kOwner, kPassword)))
            qFatal("signing in failed");
        return session;
    }
    int m_queues = 0;

private slots:
    void initTestCase() {
        // Test mode points the writable locations, Downloads included, at test directories, so the
        // slips saved below do not land among the user's own files.
        QStandardPaths::setTestModeEnabled(true);
        // The Basic style is set before any QML is loaded, so the keyboard test's screen is built
        // with it.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QVERIFY(m_dir.isValid());
        m_backEnd = std::make_unique<tavel::testing::LocalBackEnd>();
        auto &server = m_backEnd->server();
        // One tenant, one owner and one product with 500 units in stock, shared by all the
        // back-end tests; each test sells afresh, so their returns never draw on the same sale.
        m_tenant = server.createTenant("Returns Shop");
        m_owner =
            server.createUser(m_tenant, kOwner.toStdString(), kPassword.toStdString(), "owner");
        devserver::stock::NewProduct rice;
        rice.sku = "RICE-5";
        rice.name = "Basmati Rice 5 kg";
        rice.gstRate = 5;
        rice.sellingPrice = 500;
        rice.openingStock = 500;
        m_product = devserver::stock::createProduct(db(), m_tenant, rice);
    }

    // The back end is released explicitly here, ahead of the temporary directory that holds the
    // queue files and is destroyed with the test object.
    void cleanupTestCase() { m_backEnd.reset(); }

    // --- reading the lookup ----------------------------------------------------------------

    void theLookupIsReadWithItsFallbacks() {
        const LookedUpSale sale = fixtureSale();
        QCOMPARE(sale.id, QStringLiteral("41"));
        QCOMPARE(sale.invoiceNumber, QStringLiteral("INV/2026-27/0041"));
        QCOMPARE(sale.customerName, QStringLiteral("Asha Patil"));
        QCOMPARE(sale.total, Money::fromPaise(165000));
        QCOMPARE(sale.items.size(), 3);
        QCOMPARE(sale.items[0].sku, QStringLiteral("RICE-5"));
        // Three sold and one already returned: the line's own returnable figure of 2 sets the
        // limit.
        QCOMPARE(sale.items[0].maxUnits(), 2);
        // Returnable 0: the line still appears in the sale but cannot be returned.
        QVERIFY(!sale.items[1].canReturn());
        // No returnable quantity given: the sold quantity may come back.
        QCOMPARE(sale.items[2].maxUnits(), 4);
        // A price given as text is read to the paisa: 40.25 becomes 4025.
        QCOMPARE(sale.items[2].unitPrice, Money::fromPaise(4025));

        // Without `invoice`, the sale's own number; an empty customer is none.
        const LookedUpSale bare = LookedUpSale::fromJson(objectOf(
            R"({"sale":{"id":5,"sale_number":"S-5","customer_name":""},"items":[{"id":1}]})"));
        QCOMPARE(bare.id, QStringLiteral("5"));
        QCOMPARE(bare.invoiceNumber, QStringLiteral("S-5"));
        // customerName is optional; an empty string in the answer reads as no customer at all.
        QVERIFY(!bare.customerName);
        QCOMPARE(bare.items.size(), 1);
        // A line with only an id carries no quantity, so nothing on it can come back.
        QVERIFY(!bare.items[0].canReturn());
        // An empty answer gives a sale with no lines rather than failing.
        QVERIFY(LookedUpSale::fromJson({}).items.isEmpty());
    }

    void aFractionLeftOverCannotComeBackAsAUnit() {
        // Half a unit returnable is below one whole unit, so the line cannot be returned at all
        // even though something remains.
        const ReturnableLine loose = ReturnableLine::fromJson(
            objectOf(R"({"id":"1","quantity":2.5,"returnable_qty":"0.5"})"));
        QVERIFY(!loose.canReturn());
        const ReturnableLine more =
            ReturnableLine::fromJson(objectOf(R"({"id":"1","quantity":2.5,"returnable_qty":2.5})"));
        // 2.5 returnable allows only whole units: the limit is cut down to 2.
        QCOMPARE(more.maxUnits(), 2);
    }

    // --- the estimate ------------------------------------------------------------------------

    void theRefundEstimateIncludesGst_data() {
        // Each row gives a line's JSON, the units being returned now, the expected refund in
        // paise, and whether a GST-inclusive figure should exist at all.
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("units");
        QTest::addColumn<qint64>("paise");
        QTest::addColumn<bool>("withGst");
        // ₹1575 over 3 units, one back already: the back end refunds 1575 × 2/3 - 1575 × 1/3.
        QTest::newRow("shared out of the line total")
            << R"({"quantity":3,"unit_price":500,"gst_rate":5,"total":1575,"returned_qty":1})" << 1
            << qint64(52500) << true;
        // ₹100.01 over 3: a third is 33.337 (33.34 after rounding), two thirds 66.673 (66.67).
        QTest::newRow("a paisa that does not divide")
            << R"({"quantity":3,"unit_price":30,"total":100.01})" << 1 << qint64(3334) << true;
        // Returning the second unit: round(10001 × 2/3) = 6667 less round(10001 × 1/3) = 3334
        // gives 3333, and the last unit then gets 10001 − 6667 = 3334, so the three pieces add up
        // to the whole line.
        QTest::newRow("the rest after a paisa that does not divide")
            << R"({"quantity":3,"unit_price":30,"total":100.01,"returned_qty":1})" << 1
            << qint64(3333) << true;
        // No returned quantity given: 3 sold less 2 returnable means 1 already returned, so this
        // must match the row above.
        QTest::newRow("returned worked out from the returnable quantity")
            << R"({"quantity":3,"unit_price":30,"total":100.01,"returnable_qty":2})" << 1
            << qint64(3333) << true;
        // No total, so the price is grossed up by the rate: ₹84.75 × 1.18 = ₹100.005, which rounds
        // to 10001 paise.
        QTest::newRow("from the rate when no total")
            << R"({"quantity":4,"unit_price":"84.75","gst_rate":18})" << 1 << qint64(10001) << true;
        // A zero rate is still a known rate: two units at ₹40 give ₹80.00 as a GST-inclusive
        // figure, not the excluding fallback.
        QTest::newRow("exempt line")
            << R"({"quantity":2,"unit_price":40,"gst_rate":0})" << 2 << qint64(8000) << true;
        // No total and no rate: there is no GST-inclusive figure, and 3 × ₹40.25 = 12075 paise is
        // the estimate excluding it.
        QTest::newRow("GST unknown: excluding it")
            << R"({"quantity":4,"unit_price":"40.25"})" << 3 << qint64(12075) << false;
    }

    void theRefundEstimateIncludesGst() {
        QFETCH(QString, line);
        QFETCH(int, units);
        QFETCH(qint64, paise);
        QFETCH(bool, withGst);
        const ReturnableLine read =
            ReturnableLine::fromJson(QJsonDocument::fromJson(line.toUtf8()).object());
        // Empty when the line says nothing of its GST; then the excluding figure is compared in
        // its place.
        const std::optional<Money> refund = read.refundWithGst(units);
        QCOMPARE(refund.has_value(), withGst);
        QCOMPARE(refund.value_or(read.refundExclGst(units)).paise(), paise);
    }

    // --- the review --------------------------------------------------------------------------

    void theReviewRefusesWhatCannotBeRecorded_data() {
        // Each row gives the line index (−1 for none chosen), the typed quantity, and the expected
        // toast's message and kind; an empty message means the review passes.
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("kind");
        QTest::newRow("no line") << -1 << "1"
                                 << "Select an item to return"
                                 << "warning";
        QTest::newRow("empty") << 0 << ""
                               << "Enter a valid quantity"
                               << "warning";
        QTest::newRow("zero") << 0 << "0"
                              << "Enter a valid quantity"
                              << "warning";
        QTest::newRow("negative") << 0 << "-1"
                                  << "Enter a valid quantity"
                                  << "warning";
        // Taken as 2 it would be shown as 2.5 and recorded as 2.
        QTest::newRow("a fraction") << 0 << "2.5"
                                    << "Enter a valid quantity"
                                    << "warning";
        QTest::newRow("trailing letters") << 0 << "2abc"
                                          << "Enter a valid quantity"
                                          << "warning";
        QTest::newRow("more than returnable") << 0 << "3"
                                              << "Cannot return more than 2 units"
                                              << "error";
        // Surrounding spaces are trimmed before the number is read, so this passes as 2.
        QTest::newRow("whole and allowed") << 0 << " 2 "
                                           << ""
                                           << "";
        QTest::newRow("leading zeros") << 2 << "004"
                                       << ""
                                       << "";
    }

    void theReviewRefusesWhatCannotBeRecorded() {
        QFETCH(int, line);
        QFETCH(QString, quantity);
        QFETCH(QString, message);
        QFETCH(QString, kind);
        const LookedUpSale sale = fixtureSale();
        ReturnForm form;
        form.quantityText = quantity;
        // A negative index stands for no chosen line and is passed to review as a null pointer.
        const ReviewResult result = review(sale, line < 0 ? nullptr : &sale.items[line], form);
        QCOMPARE(result.message, message);
        QCOMPARE(result.kind, kind);
        // A reviewed return is present exactly when there is no message to show.
        QCOMPARE(result.reviewed.has_value(), message.isEmpty());
    }

    void thePayloadIsWhatWasReviewed() {
        const LookedUpSale sale = fixtureSale();
        ReturnForm form;
        form.quantityText = QStringLiteral("2");
        form.reason = QStringLiteral("DEFECTIVE");
        form.condition = QStringLiteral("damaged");
        const ReviewResult result = review(sale, &sale.items[0], form);
        QVERIFY(result.reviewed);
        // Without notes the payload has no notes key at all; the key, sale and line ids, quantity,
        // reason and condition are the whole object.
        QCOMPARE(result.reviewed->payload(QStringLiteral("k-1")),
                 objectOf(R"({"idempotency_key":"k-1","sale_id":"41","sale_item_id":"7",
                             "quantity":2,"reason":"DEFECTIVE","condition":"damaged"})"));
        QCOMPARE(result.reviewed->refund, Money::fromPaise(105000));

        // Once set, the notes travel in the payload as well.
        form.notes = QStringLiteral("Box torn");
        QCOMPARE(review(sale, &sale.items[0], form)
                     .reviewed->payload(QStringLiteral("k-2"))
                     .value(u"notes")
                     .toString(),
                 QStringLiteral("Box torn"));
    }

    // --- the controller over a fake service --------------------------------------------------

    void theScreenShowsTheSaleTheFormAndTheDialog() {
        FakeScreen screen;
        ReturnsController &c = screen.controller;
        screen.lookUpAndChoose();
        // A found sale is announced with exactly one success toast.
        QCOMPARE(screen.toasts, (Toasts{{"Sale found", "success"}}));
        QCOMPARE(c.saleTitle(), QStringLiteral("Invoice #INV/2026-27/0041"));
        QVERIFY(c.saleDetail().endsWith(QStringLiteral(" | Asha Patil")));
        QCOMPARE(c.saleTotal(), QStringLiteral("Total: ₹1650.00"));
        QCOMPARE(c.lines()->value(0, QStringLiteral("detail")).toString(),
                 QStringLiteral("SKU: RICE-5 | Qty: 3"));
        QCOMPARE(c.lines()->value(0, QStringLiteral("returnable")).toString(),
                 QStringLiteral("Returnable: 2"));
        QVERIFY(c.lines()->value(0, QStringLiteral("chosen")).toBool());
        QCOMPARE(c.maxReturnable(), QStringLiteral("Max returnable: 2"));

        // A line with nothing returnable cannot be chosen.
        c.chooseLine(1);
        // The refused choice leaves the earlier choice in place.
        QCOMPARE(c.chosenLine(), 0);

        // The quantity starts at 1 and the condition at restockable, so one unit is shown going
        // back into stock.
        QCOMPARE(c.stockImpact(), QStringLiteral("+1 units"));
        // One unit after one already returned: 1575 × 2/3 − 1575 × 1/3 = ₹525.00, including GST.
        QCOMPARE(c.refundEstimate(), QStringLiteral("₹525.00"));
        QCOMPARE(c.refundNote(), QStringLiteral("incl. GST"));
        c.setQuantityText(QStringLiteral("2.5"));
        // A fractional quantity gives no estimate, matching the review that refuses it.
        QCOMPARE(c.refundEstimate(), QStringLiteral("—"));
        c.setQuantityText(QStringLiteral("2"));
        c.setCondition(QStringLiteral("damaged"));
        // A damaged return restores no stock.
        QCOMPARE(c.stockImpact(), QStringLiteral("No restock"));

        // With a valid form the review opens the confirmation dialog.
        c.reviewReturn();
        QVERIFY(c.dialogOpen());
        // Four facts are shown; the first holds the invoice with a leading #, the fourth the
        // condition's label.
        QCOMPARE(c.confirmFacts().size(), 4);
        QCOMPARE(c.confirmFacts()[0].toMap().value("value").toString(),
                 QStringLiteral("#INV/2026-27/0041"));
        QCOMPARE(c.confirmFacts()[3].toMap().value("value").toString(), QStringLiteral("Damaged"));
        QCOMPARE(c.confirmRefund(), QStringLiteral("₹1050.00"));
        QCOMPARE(c.confirmStock(),
                 QStringLiteral("Stock will not be restored (item not restockable)"));

        // The third line does not say its GST: the estimate says so.
        c.closeDialog();
        c.chooseLine(2);
        // The quantity is still 2: 2 × ₹40.25 = ₹80.50, before GST.
        QCOMPARE(c.refundEstimate(), QStringLiteral("₹80.50"));
        QCOMPARE(c.refundNote(), QStringLiteral("excl. GST"));
    }

    void whatIsSentIsWhatTheDialogShowedWithAFreshKeyEachTime() {
        FakeScreen screen;
        ReturnsController &c = screen.controller;
        screen.lookUpAndChoose();
        c.setQuantityText(QStringLiteral("2"));
        c.reviewReturn();
        QVERIFY(c.dialogOpen());
        // Nothing typed behind the dialog changes the return under review.
        c.setQuantityText(QStringLiteral("1"));
        screen.service->send = FakeReturnsService::Send::Refuse;
        // The refused send is reported as an error toast.
        c.processReturn();
        // processing goes false once the answer arrives, so the toast is checked only after that.
        QTRY_VERIFY(!c.processing());
        QCOMPARE(screen.toasts.last(),
                 (std::pair<QString, QString>{QStringLiteral("Cannot return more than 1 unit"),
                                              QStringLiteral("error")}));
        // The dialog stays open after a refusal, so the same return can be sent again.
        QVERIFY(c.dialogOpen());

        screen.service->send = FakeReturnsService::Send::Succeed;
        // The second send uses the reviewed quantity again, but not the first key.
        c.processReturn();
        QTRY_VERIFY(!c.dialogOpen());
        QCOMPARE(screen.toasts.last(),
                 (std::pair<QString, QString>{QStringLiteral("Return processed successfully"),
                                              QStringLiteral("success")}));
        // Both sends carry 2 units, the reviewed number, not the 1 typed after the dialog opened.
        QCOMPARE(screen.service->sent.size(), 2);
        for (const QJsonObject &payload : std::as_const(screen.service->sent))
            QCOMPARE(payload.value(u"quantity").toInt(), 2);
        // Each processReturn makes a new key, so a refused send is never repeated under its old
        // one.
        QVERIFY(screen.service->sent[0].value(u"idempotency_key") !=
                screen.service->sent[1].value(u"idempotency_key"));
        // Reset after success; an answer without the return record offers no slip.
        QVERIFY(!c.slipReady());
        QVERIFY(!c.hasSale());
        QVERIFY(c.invoiceText().isEmpty());
        // The form goes back to its starting values: one unit, restockable.
        QCOMPARE(c.quantityText(), QStringLiteral("1"));
        QCOMPARE(c.condition(), QStringLiteral("restockable"));
    }

    void aQueuedReturnClearsTheTab() {
        FakeScreen screen;
        // Queue makes the fake throw the offline queue's exception, which the controller takes as
        // the return being dealt with for now.
        screen.service->send = FakeReturnsService::Send::Queue;
        screen.lookUpAndChoose();
        screen.controller.reviewReturn();
        screen.controller.processReturn();
        QTRY_VERIFY(!screen.controller.dialogOpen());
        QCOMPARE(screen.toasts.last(),
                 (std::pair<QString, QString>{QStringLiteral("Return queued for sync when online"),
                                              QStringLiteral("info")}));
        // A queued return clears the sale just as a processed one does.
        QVERIFY(!screen.controller.hasSale());
    }

    void searchRefusesBlankAndSaysWhenNothingIsFound() {
        FakeScreen screen;
        // Only spaces: the text is trimmed, found empty and refused without a lookup.
        screen.controller.setInvoiceText(QStringLiteral("   "));
        screen.controller.search();
        QCOMPARE(screen.toasts, (Toasts{{"Enter an invoice number", "warning"}}));
        QVERIFY(screen.service->lookups.isEmpty());

        // Resetting the fake's sale makes the next lookup answer with nothing.
        screen.service->sale.reset();
        screen.controller.setInvoiceText(QStringLiteral("NOPE-1"));
        screen.controller.search();
        // Waiting for the second toast covers the lookup's asynchronous answer.
        QTRY_COMPARE(screen.toasts.size(), 2);
        QCOMPARE(screen.toasts.last(),
                 (std::pair<QString, QString>{QStringLiteral("Sale not found"),
                                              QStringLiteral("error")}));
        QVERIFY(!screen.controller.hasSale());
    }

    void leavingTheProcessTabDropsItAndTheHistoryAsksWithItsFilters() {
        FakeScreen screen;
        ReturnsController &c = screen.controller;
        screen.lookUpAndChoose();
        c.setNotes(QStringLiteral("note"));
        // Switching to history clears the process form, notes included, and loads the history.
        c.setTab(QStringLiteral("history"));
        QVERIFY(!c.hasSale());
        QVERIFY(c.notes().isEmpty());
        QTRY_COMPARE(c.history()->count(), 1);
        c.setStatusFilter(QStringLiteral("refunded"));
        c.setReasonFilter(QStringLiteral("DEFECTIVE"));
        // Three requests: one from the tab switch, then one for each filter change.
        QTRY_COMPARE(screen.service->filters.size(), 3);
        QCOMPARE(screen.service->filters[0].status, QString());
        QCOMPARE(screen.service->filters[2].status, QStringLiteral("refunded"));
        QCOMPARE(screen.service->filters[2].reason, QStringLiteral("DEFECTIVE"));
        // The request limit is 50.
        QCOMPARE(screen.service->filters[2].limit, 50);

        // An unknown reason shows its code; statuses are capitalised and coloured.
        const auto *rows = c.history();
        // The row values are read only once the last load has finished.
        QTRY_VERIFY(!c.historyLoading());
        QCOMPARE(rows->value(0, QStringLiteral("reason")).toString(), QStringLiteral("SPOILT"));
        QCOMPARE(rows->value(0, QStringLiteral("status")).toString(), QStringLiteral("Refunded"));
        QCOMPARE(rows->value(0, QStringLiteral("statusTone")).toString(), QStringLiteral("purple"));
        QCOMPARE(rows->value(0, QStringLiteral("refund")).toString(), QStringLiteral("₹1050.00"));
        QCOMPARE(rows->value(0, QStringLiteral("quantity")).toString(), QStringLiteral("2"));
    }

    // --- against the local back end ----------------------------------------------------------

    void anOnlineReturnIsRecordedOnceWithTheRefundShown_data() {
        // Only a restockable return puts its 2 units back; the other conditions leave the stock as
        // it was.
        QTest::addColumn<QString>("condition");
        QTest::addColumn<double>("restocked");
        QTest::newRow("restockable") << "restockable" << 2.0;
        QTest::newRow("damaged") << "damaged" << 0.0;
        QTest::newRow("destroyed") << "destroyed" << 0.0;
    }

    void anOnlineReturnIsRecordedOnceWithTheRefundShown() {
        QFETCH(QString, condition);
        QFETCH(double, restocked);
        // Three units sold fresh, so two can be returned now and one is left for the second search
        // at the end.
        const QString invoice = sell(3);
        tavel::offline::ManualNetworkFlag *flag = nullptr;
        auto session = counter(&flag);
        // Collects the kind of every mutation the session reports, to check that one processed
        // return reports exactly one.
        QStringList mutations;
        const auto stop = session->mutations()->onMutation(
            [&mutations](const QString &kind) { mutations << kind; });

        ReturnsController c;
        Toasts toasts;
        // Connected with the test object as context; the lambda holds a reference to the local
        // toast list.
        connect(&c, &ReturnsController::notify, this,
                [&toasts](const QString &message, const QString &kind) {
                    toasts.append({message, kind});
                });
        // The invoice is typed in lower case with spaces around it.
        c.setSession(session.get());
        // Lower case and spaced: the back end matches the number whole, "/" and all.
        c.setInvoiceText(QStringLiteral("  ") + invoice.toLower() + QStringLiteral(" "));
        c.search();
        QTRY_VERIFY(c.hasSale());
        c.chooseLine(0);
        c.setQuantityText(QStringLiteral("2"));
        c.setCondition(condition);
        c.reviewReturn();
        QVERIFY(c.dialogOpen());
        // ₹1575.00 for three units: two are ₹1050.00, GST included.
        QCOMPARE(c.confirmRefund(), QStringLiteral("₹1050.00"));
        // Stock is read after the review and just before the send, so only the return's own effect
        // is compared.
        const double before = stock();
        c.processReturn();
        QTRY_VERIFY(!c.dialogOpen());
        QCOMPARE(toasts.last(),
                 (std::pair<QString, QString>{QStringLiteral("Return processed successfully"),
                                              QStringLiteral("success")}));
        // The refund the back end recorded equals the estimate the dialog showed.
        QCOMPARE(lastRefund(), 1050.0);
        QCOMPARE(stock(), before + restocked);
        // One mutation of kind return, whatever the condition.
        QCOMPARE(mutations, QStringList{QStringLiteral("return")});

        // Its slip, with the figures the back end recorded.
        QVERIFY(c.slipReady());
        QVERIFY(c.slipText().endsWith(QStringLiteral(" recorded: refund ₹1050.00")));
        QStringList drawn;
        // Draws the slip under the shop's name and collects the text of every mark on its first
        // page.
        const tavel::documents::ReportPdf slip = c.slip()->draw(QStringLiteral("Returns Shop"));
        for (const tavel::documents::ReportMark &mark : slip.marks(0))
            drawn << mark.text;
        QVERIFY(drawn.contains(QStringLiteral("₹1050.00")));
        QVERIFY(drawn.contains(invoice));
        // The reason was never changed, and the slip names it by its label, not its code.
        QVERIFY(drawn.contains(QStringLiteral("Customer Request")));
        const QString downloads =
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QString name = c.slip()->fileName();
        // Slashes cannot appear in a file name, so each / in the slip's name is turned into _
        // before the path is built.
        name.replace(u'/', u'_');
        // Any copy from an earlier run is removed, so the check below sees this save.
        QFile::remove(QDir(downloads).filePath(name));
        c.saveSlip();
        QCOMPARE(toasts.last(),
                 (std::pair<QString, QString>{QStringLiteral("Saved %1 to Downloads").arg(name),
                                              QStringLiteral("success")}));
        QFile saved(QDir(downloads).filePath(name));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // A PDF file begins with %PDF-, so this checks the content and not only the name.
        QVERIFY(saved.readAll().startsWith("%PDF-"));
        saved.remove();

        // The same invoice again: one unit is left to return.
        c.setInvoiceText(invoice);
        c.search();
        QTRY_VERIFY(c.hasSale());
        QCOMPARE(c.sale()->items[0].maxUnits(), 1);
        // Removes the mutation listener before `mutations`, which the listener refers to, goes out
        // of scope.
        stop();
    }

    void aReturnMadeByKeyboardFromAScannedInvoice() {
        const QString invoice = sell(3);
        tavel::offline::ManualNetworkFlag *flag = nullptr;
        auto session = counter(&flag);
        // Loads the returns screen from its QML module, over the signed-in session.
        tavel::testing::ScreenWindow shown(QStringLiteral("Tavel.Selling"), QStringLiteral("ReturnsScreen"), session.get());
        QVERIFY2(shown.window(), qPrintable(shown.error()));
        // The window must be active for the key events below to reach it.
        QVERIFY(shown.activate());
        QQuickWindow *window = shown.window();
        auto *c = shown.find<ReturnsController>();
        QVERIFY(c);
        using tavel::testing::tabTo;

        // The scanner types the invoice number and its Enter into the focused field.
        tavel::testing::findItem(window->contentItem(), u"invoiceField")
            ->property("field")
            .value<QQuickItem *>()
            ->forceActiveFocus();
        // Typed key by key into the focused field, the way a scanner sends it.
        tavel::testing::typeKeys(window, invoice);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(c->hasSale());
        QVERIFY(tabTo(window, QStringLiteral("line-0")));
        // Space on the focused line chooses it.
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(c->chosenLine(), 0);
        QVERIFY(tabTo(window, QStringLiteral("quantityField")));
        // Ctrl+A selects the default 1, so typing 2 replaces it rather than making 12.
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, '2');
        QCOMPARE(c->quantityText(), QStringLiteral("2"));
        // Through the notes too: Tab leaves them as it leaves every field.
        QVERIFY(tabTo(window, QStringLiteral("reviewReturn")));
        QCOMPARE(c->notes(), QString());
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(c->dialogOpen());
        // Stock is read with the dialog open, just before the send.
        const double before = stock();
        QVERIFY(tabTo(window, QStringLiteral("processReturn")));
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(!c->dialogOpen());
        QCOMPARE(lastRefund(), 1050.0);
        // The condition was left restockable, so both units go back.
        QCOMPARE(stock(), before + 2);
    }

    void anOfflineReturnIsQueuedAndSentOnceWithItsKey() {
        // Two units sold; one is returned while offline.
        const QString invoice = sell(2);
        tavel::offline::ManualNetworkFlag *flag = nullptr;
        auto session = counter(&flag);
        tavel::offline::OfflineServices *offline =
            tavel::offline::OfflineServices::of(session.get());
        QStringList mutations;
        const auto stop = session->mutations()->onMutation(
            [&mutations](const QString &kind) { mutations << kind; });

        ReturnsController c;
        Toasts toasts;
        connect(&c, &ReturnsController::notify, this,
                [&toasts](const QString &message, const QString &kind) {
                    toasts.append({message, kind});
                });
        c.setSession(session.get());
        c.setInvoiceText(invoice);
        c.search();
        QTRY_VERIFY(c.hasSale());
        c.chooseLine(0);
        c.setQuantityText(QStringLiteral("1"));
        c.reviewReturn();
        QCOMPARE(c.confirmRefund(), QStringLiteral("₹525.00"));

        // After taking the flag down the test waits until the store reports offline, so the send
        // really happens offline.
        flag->setUp(false);
        QTRY_VERIFY(!session->store()->isOnline());
        const double before = stock();
        c.processReturn();
        QTRY_VERIFY(!c.dialogOpen());
        QCOMPARE(toasts.last(),
                 (std::pair<QString, QString>{QStringLiteral("Return queued for sync when online"),
                                              QStringLiteral("info")}));
        QVERIFY(!c.hasSale());
        // The queue holds exactly this return, under the action name return.
        const QList<tavel::offline::QueueRecord> queued = offline->queue().list();
        QCOMPARE(queued.size(), 1);
        QCOMPARE(queued[0].action, QStringLiteral("return"));
        const QString key = queued[0].payload.value(u"idempotency_key").toString();
        QVERIFY(!key.isEmpty());
        // The key is in the queue, but the back end has no return with it yet.
        QCOMPARE(returnsWithKey(key), 0);
        // Nothing is reported as mutated while the return waits in the queue.
        QVERIFY(mutations.isEmpty());

        // Back online, the sync engine sends it: once, with its key, and the stock comes back.
        flag->setUp(true);
        // Syncing after the reconnect may take a while; the queue empties once the return has been
        // sent.
        QTRY_VERIFY_WITH_TIMEOUT(offline->queue().list().isEmpty(), 15000);
        QCOMPARE(returnsWithKey(key), 1);
        QCOMPARE(stock(), before + 1);

        // The same key sent again is answered with the first result, not applied twice.
        const auto replay = [](tavel::offline::QueueOrSend &sender,
                               QJsonObject payload) -> QCoro::Task<bool> {
            // Any exception counts as a failed resend, so the QVERIFY below asserts that the
            // replay was answered without error.
            try {
                co_await sender.submitReturn(std::move(payload), {true});
                co_return true;
            } catch (...) {
                co_return false;
            }
        };
        // The queued payload, key and all, is sent again directly through the sender.
        QVERIFY(QCoro::waitFor(replay(offline->sender(), queued[0].payload)));
        QCOMPARE(returnsWithKey(key), 1);
        QCOMPARE(stock(), before + 1);
        // Removes the mutation listener before the list it writes into goes away.
        stop();
    }
};

QTEST_MAIN(TestReturns)
#include "tst_returns.moc"
