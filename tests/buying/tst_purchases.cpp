// Purchases: the lines and their totals (GST per line, the discount after GST, the total floored
// at 0), the review's checks, the request in both supplier modes, the new-purchase form over a
// fake service (a supplier list that failed, quick-add, the confirmation), the history's cards
// and details, and a purchase queued offline and sent once against the local back end.

#include "buying/NewPurchaseController.h"
#include "buying/PurchaseDraft.h"
#include "buying/PurchaseHistoryController.h"
#include "buying/PurchaseRecord.h"
#include "buying/PurchasesController.h"
#include "core/MemorySecretStore.h"
#include "core/MutationBus.h"
#include "core/Session.h"
#include "offline/NetworkFlag.h"
#include "offline/OfflineServices.h"
#include "offline/QueueOrSend.h"

#include "FakeBuyingService.h"
#include "devserver/Db.h"
#include "devserver/routes/Purchases.h"
#include "devserver/routes/Stock.h"
#include "selling/PosController.h"
#include "selling/PosSearchController.h"
#include "support/LocalBackEnd.h"
#include "support/ScreenWindow.h"
#include "support/Steps.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace tavel::buying;
using tavel::core::Money;
using tavel::testing::FakeBuyingService;

namespace {

using Toasts = QList<std::pair<QString, QString>>;

// Goes through fromJson, so the tests read products the way answers are read; the SKU is "SKU-"
// plus the id, e.g. id "3" gives "SKU-3".
tavel::products::ProductRecord product(const QString &id, const QString &name, double cost,
                                       double rate) {
    return tavel::products::ProductRecord::fromJson(QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("sku"), QStringLiteral("SKU-") + id},
        {QStringLiteral("cost_price"), cost},
        {QStringLiteral("gst_rate"), rate},
    });
}

// The quantity goes in as text, the same way the form takes what is typed; a quantity of 0 leaves
// a line that counts nothing (see the totals rows).
PurchaseLine lineOf(double cost, double rate, int quantity) {
    PurchaseLine line =
        PurchaseLine::of(product(QStringLiteral("p"), QStringLiteral("P"), cost, rate));
    line.setQuantityText(QString::number(quantity));
    return line;
}

QString compact(const QJsonObject &object) {
    // QJsonObject keeps its keys sorted, so the expected strings below list their keys
    // alphabetically.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Three passes, so work posted by work from an earlier pass also runs, e.g. notifications sent
// once a gate has answered.
void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

/// A purchases screen's new-purchase form over a fake service.
struct FakeForm {
    // The session's base URL is never reached: the form finds the fake buying service through the
    // session. The constructor already calls load(), so a suppliers call and a products call wait
    // for answerLoads.
    FakeForm()
        : session(std::make_unique<tavel::core::MemorySecretStore>(), QStringLiteral("http://x"),
                  true) {
        auto fake = std::make_unique<FakeBuyingService>();
        service = fake.get();
        session.addService(std::move(fake));
        service->catalogue = {
            product(QStringLiteral("1"), QStringLiteral("Basmati Rice 5 kg"), 100, 18),
            product(QStringLiteral("2"), QStringLiteral("Toor Dal 1 kg"), 50, 5)};
        form = std::make_unique<NewPurchaseController>(&session);
        QObject::connect(form.get(), &NewPurchaseController::notify, form.get(),
                         [this](const QString &message, const QString &kind) {
                             toasts.append({message, kind});
                         });
        form->load();
    }
    /// Answers both loads; the supplier list with `status` (0: the fake's list).
    void answerLoads(int supplierStatus = 0) {
        // A status of 0 answers the suppliers with the fake's list; any other fails it with that
        // status and "Bad gateway". The products are always answered.
        if (supplierStatus == 0)
            service->last(QStringLiteral("suppliers")).pass();
        else
            service->last(QStringLiteral("suppliers"))
                .fail(supplierStatus, QStringLiteral("Bad gateway"));
        service->last(QStringLiteral("products")).pass();
        settle();
    }
    // Adds the first result of the search; the form then clears the search and its results.
    void add(const QString &search) {
        form->setProductSearch(search);
        form->addResult(0);
    }

    // Declared before the form, the session outlives it, because members are destroyed in reverse
    // order.
    tavel::core::Session session;
    // Owned by the session; this only points at it.
    FakeBuyingService *service = nullptr;
    std::unique_ptr<NewPurchaseController> form;
    // Each notification the form sends is recorded as a message and its kind.
    Toasts toasts;
};

SupplierRecord supplier(const QString &id, const QString &name) {
    SupplierRecord s;
    s.id = id;
    s.name = name;
    // Marked active, so the supplier is offered in list mode.
    s.isActive = true;
    return s;
}

// The owner account created on the local back end and used to sign in.
const QString kOwner = QStringLiteral("owner@purchases.test");
const QString kPassword = QStringLiteral("Purchases@Pass1");

} // namespace

class TestPurchases : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
    }

    // --- lines and totals ------------------------------------------------------------------

    void totals_data() {
        // A flat list of triples: cost, GST rate and quantity for each line.
        QTest::addColumn<QList<double>>("lines"); // cost, rate, quantity, ...
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QStringList>("amounts"); // each line with its GST
        QTest::addColumn<QString>("subtotal");
        QTest::addColumn<QString>("gst");
        QTest::addColumn<QString>("gross");
        QTest::addColumn<QString>("total");

        // 100×3=300 plus 18% is 354, and 50×2=100 plus 5% is 105; subtotal 400, GST 59, gross 459,
        // and the discount of 20 comes off after GST, giving 439.
        QTest::newRow("two rates, a discount after GST")
            << QList<double>{100, 18, 3, 50, 5, 2} << "20" << QStringList{"354.00", "105.00"}
            << "400.00"
            << "59.00"
            << "459.00"
            << "439.00";
        // A discount of 500 on a gross of 459 does not go below 0.
        QTest::newRow("discount above the bill floors at 0")
            << QList<double>{100, 18, 3, 50, 5, 2} << "500" << QStringList{"354.00", "105.00"}
            << "400.00"
            << "59.00"
            << "459.00"
            << "0.00";
        // 18% of 0.25 is 0.045, which rounds up to 0.05 on each line, so the GST is 0.10; rounding
        // the summed 0.09 once would not give that.
        QTest::newRow("GST cut per line, halves up") << QList<double>{0.25, 18, 1, 0.25, 18, 1}
                                                     << "" << QStringList{"0.30", "0.30"} << "0.50"
                                                     << "0.10"
                                                     << "0.60"
                                                     << "0.60";
        // 18% of 84.75 is 15.255, which rounds half up to 15.26, so the total is 100.01.
        QTest::newRow("no discount typed")
            << QList<double>{84.75, 18, 1} << "" << QStringList{"100.01"} << "84.75"
            << "15.26"
            << "100.01"
            << "100.01";
        // A quantity of 0 adds nothing, and the 0% line adds 10 with no GST.
        QTest::newRow("a line without quantity counts nothing")
            << QList<double>{100, 18, 0, 10, 0, 1} << "" << QStringList{"0.00", "10.00"} << "10.00"
            << "0.00"
            << "10.00"
            << "10.00";
    }
    void totals() {
        QFETCH(QList<double>, lines);
        QFETCH(QString, discount);
        QFETCH(QStringList, amounts);
        QFETCH(QString, subtotal);
        QFETCH(QString, gst);
        QFETCH(QString, gross);
        QFETCH(QString, total);

        QList<PurchaseLine> list;
        QStringList shown;
        // Only whole triples are read; a partial triple at the end would be ignored.
        for (qsizetype i = 0; i + 2 < lines.size(); i += 3) {
            list << lineOf(lines[i], lines[i + 1], int(lines[i + 2]));
            shown << list.last().gross().text();
        }
        // With an empty discount, the rows expect the total to equal the gross.
        const PurchaseTotals t = totalsOf(list, Money::read(discount));
        QCOMPARE(shown, amounts);
        QCOMPARE(t.subtotal.text(), subtotal);
        QCOMPARE(t.gst.text(), gst);
        QCOMPARE(t.gross().text(), gross);
        QCOMPARE(t.total.text(), total);
    }

    void editingALineKeepsItUntilItsCross() {
        FakeForm f;
        f.answerLoads();
        f.add(QStringLiteral("rice"));
        // The search ignores case, so the same product comes back and its quantity goes up instead
        // of adding a line.
        f.add(QStringLiteral("RICE")); // the same product again: one line of 2
        // Matched on the SKU "SKU-2", whatever the case.
        f.add(QStringLiteral("sku-2"));
        auto *lines = f.form->lines();
        QCOMPARE(lines->count(), 2);
        QCOMPARE(lines->at(0).quantity, 2);
        QVERIFY(f.form->productSearch().isEmpty());
        QCOMPARE(f.form->results()->count(), 0);

        // Stored as 12050 paise; the negative cost that follows is refused and leaves it as it is.
        f.form->setCost(0, QStringLiteral("120.50"));
        f.form->setCost(0, QStringLiteral("-5")); // refused: the cost stays
        QCOMPARE(lines->at(0).unitCost, Money::fromPaise(12050));

        // Emptied, or 0 on the way to 10: the line and its edited cost stay.
        for (const char *typed : {"", "0", "0.5"}) {
            f.form->setQuantity(0, QString::fromLatin1(typed));
            QCOMPARE(lines->count(), 2);
            QCOMPARE(lines->at(0).unitCost, Money::fromPaise(12050));
            QCOMPARE(lines->value(0, QStringLiteral("quantityMissing")), QVariant(true));
            QCOMPARE(lines->value(0, QStringLiteral("quantityText")),
                     QVariant(QString::fromLatin1(typed)));
        }
        // ... and the review refuses it by name.
        f.form->setSupplierName(QStringLiteral("Counter Supplier"));
        // The review will not open while a line has no valid quantity, and the warning names the
        // product.
        f.form->openReview();
        QVERIFY(!f.form->reviewOpen());
        QCOMPARE(f.toasts.last(),
                 (std::pair<QString, QString>{
                     QStringLiteral("Enter a quantity of at least 1 for Basmati Rice 5 kg"),
                     QStringLiteral("warning")}));
        f.form->setQuantity(0, QStringLiteral("10"));
        // 120.50×10 gives 1205.00, plus the dal line's 50.00, so the subtotal, before GST, is
        // 1255.00.
        QCOMPARE(f.form->subtotal(), QStringLiteral("₹1255.00"));
        f.form->removeLine(0);
        QCOMPARE(lines->count(), 1);
        // The heading counts the lines left.
        QCOMPARE(f.form->itemsHeading(), QStringLiteral("Items (1)"));
    }

    void searchNeedsTwoLettersAndShowsTenAtMost() {
        FakeForm f;
        // 27 soaps join the two products; their SKUs run from SKU-3 to SKU-29.
        for (int i = 3; i < 30; ++i)
            f.service->catalogue << product(QString::number(i), QStringLiteral("Soap %1").arg(i),
                                            10, 18);
        // A second load; answerLoads answers the newest calls, and the older ones are failed when
        // the fake is destroyed.
        f.form->load();
        f.answerLoads();
        f.form->setProductSearch(QStringLiteral("s"));
        // One letter gives no results.
        QCOMPARE(f.form->results()->count(), 0);
        f.form->setProductSearch(QStringLiteral("soap"));
        // 27 soaps match but only 10 are listed, in catalogue order with SKU-3 first, and the SKU
        // is shown with a "SKU: " prefix.
        QCOMPARE(f.form->results()->count(), 10);
        QCOMPARE(f.form->results()->value(0, QStringLiteral("sku")),
                 QVariant(QStringLiteral("SKU: SKU-3")));
    }

    // --- review and request ----------------------------------------------------------------

    void reviewChecks_data() {
        // Each row gives the supplier choice as list mode, the chosen id and the typed name, then
        // a line count and a problem already known with the supplier list.
        QTest::addColumn<bool>("listMode");
        QTest::addColumn<QString>("supplierId");
        QTest::addColumn<QString>("typedName");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("listProblem");
        QTest::addColumn<QString>("warning"); // "" for none

        QTest::newRow("list, none chosen") << true << ""
                                           << "" << 1 << ""
                                           << "Please select a supplier";
        // Only spaces count as blank, so the name is trimmed before the check.
        QTest::newRow("typed, blank") << false << ""
                                      << "   " << 1 << ""
                                      << "Please enter a supplier name";
        QTest::newRow("no lines") << false << ""
                                  << "Balaji" << 0 << ""
                                  << "Add at least one item";
        // A known supplier-list problem blocks the review even in typed-name mode, and the problem
        // itself is the warning.
        QTest::newRow("list not loaded") << false << ""
                                         << "Balaji" << 1 << "The supplier list is still loading"
                                         << "The supplier list is still loading";
        QTest::newRow("list, chosen") << true << "7"
                                      << "" << 1 << ""
                                      << "";
        // Spaces around the name are accepted.
        QTest::newRow("typed") << false << ""
                               << " Balaji " << 1 << ""
                               << "";
    }
    void reviewChecks() {
        QFETCH(bool, listMode);
        QFETCH(QString, supplierId);
        QFETCH(QString, typedName);
        QFETCH(int, lines);
        QFETCH(QString, listProblem);
        QFETCH(QString, warning);
        QList<PurchaseLine> list;
        for (int i = 0; i < lines; ++i)
            list << lineOf(10, 5, 1);
        const auto problem =
            reviewProblem({listMode, supplierId, typedName}, list,
                          listProblem.isEmpty() ? std::nullopt : std::optional(listProblem));
        QCOMPARE(problem.value_or(QString()), warning);
    }

    void request_data() {
        QTest::addColumn<bool>("listMode");
        QTest::addColumn<QString>("invoice");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("expected");

        // The single line of 3 at 100 with 18% GST that every row sends; product_id "p" comes from
        // lineOf.
        const QString items =
            R"("items":[{"gst_rate":18,"product_id":"p","quantity":3,"unit_price":100}],)";
        // In list mode the chosen supplier id is sent, along with the invoice number, the notes
        // and the discount.
        QTest::newRow("chosen supplier, everything given")
            << true << "INV-9"
            << "Diwali stock"
            << "20"
            << R"({"discount_amount":20,"idempotency_key":"k",)" + items +
                   R"("notes":"Diwali stock","payment_status":"paid","supplier_id":"7",)"
                   R"("supplier_invoice_number":"INV-9"})";
        // In typed mode the name is sent trimmed, while an empty invoice number, empty notes and a
        // zero discount are left out of the body.
        QTest::newRow("typed supplier, empties left out")
            << false << ""
            << ""
            << "0"
            << R"({"idempotency_key":"k",)" + items +
                   R"("payment_status":"paid","supplier_name":"Balaji Traders"})";
        // The totals stop the bill at 0, but the request still carries the whole discount typed.
        QTest::newRow("a discount above the bill is still sent")
            << false << ""
            << ""
            << "5000"
            << R"({"discount_amount":5000,"idempotency_key":"k",)" + items +
                   R"("payment_status":"paid","supplier_name":"Balaji Traders"})";
    }
    void request() {
        QFETCH(bool, listMode);
        QFETCH(QString, invoice);
        QFETCH(QString, notes);
        QFETCH(QString, discount);
        QFETCH(QString, expected);
        const QJsonObject body =
            purchaseRequest(QStringLiteral("k"),
                            {listMode, QStringLiteral("7"), QStringLiteral("  Balaji Traders ")},
                            invoice, {lineOf(100, 18, 3)}, notes, Money::read(discount));
        QCOMPARE(compact(body), expected);
    }

    // --- the form over a fake service --------------------------------------------------------

    void aFailedSupplierListBlocksTheReviewAndSaysWhat() {
        FakeForm f;
        f.service->suppliers = {supplier(QStringLiteral("7"), QStringLiteral("Balaji Traders"))};
        // The suppliers fail with 502, so the form falls back to a typed name, marks the suppliers
        // as failed, and sends one error toast that carries the server's message.
        f.answerLoads(502);
        QVERIFY(!f.form->supplierListMode());
        QVERIFY(f.form->suppliersFailed());
        QCOMPARE(f.toasts.size(), 1);
        QCOMPARE(f.toasts.first(), (std::pair<QString, QString>{
                                       QStringLiteral("Failed to load suppliers: Bad gateway"),
                                       QStringLiteral("error")}));
        f.add(QStringLiteral("rice"));
        f.form->setSupplierName(QStringLiteral("Typed Anyway"));
        // A typed name is not enough while the supplier list has failed.
        f.form->openReview();
        QVERIFY(!f.form->reviewOpen());
        QVERIFY(f.toasts.last().first.startsWith(u"The supplier list could not be loaded"));

        // Reloaded, the list decides: the supplier is chosen from it.
        f.form->load();
        f.answerLoads();
        QVERIFY(f.form->supplierListMode());
        QVERIFY(!f.form->suppliersFailed());
        f.form->openReview();
        QCOMPARE(f.toasts.last().first, QStringLiteral("Please select a supplier"));
        f.form->setSupplierId(QStringLiteral("7"));
        f.form->openReview();
        QVERIFY(f.form->reviewOpen());
        // The review shows the chosen supplier's name, looked up from its id.
        QCOMPARE(f.form->review().value(QStringLiteral("supplier")),
                 QVariant(QStringLiteral("Balaji Traders")));
    }

    void aFailedProductListIsToldApartFromTheSuppliers() {
        FakeForm f;
        f.service->suppliers = {supplier(QStringLiteral("7"), QStringLiteral("Balaji Traders"))};
        // The constructor's calls are left waiting; last() answers only the newest pair, and just
        // one toast follows.
        f.form->load(); // the first loads are overtaken
        f.service->last(QStringLiteral("suppliers")).pass();
        // Only the products fail, and the toast names the products, not the suppliers.
        f.service->last(QStringLiteral("products")).fail(500, QStringLiteral("Bad gateway"));
        settle();
        QCOMPARE(f.toasts, (Toasts{{QStringLiteral("Failed to load products: Bad gateway"),
                                    QStringLiteral("error")}}));
        QCOMPARE(f.form->productsProblem(), QStringLiteral("Failed to load products: Bad gateway"));
        // The suppliers loaded: the list still decides the supplier.
        QVERIFY(f.form->supplierListMode());
        QVERIFY(!f.form->suppliersFailed());
        f.form->setProductSearch(QStringLiteral("rice"));
        // With no catalogue loaded, a search finds nothing.
        QCOMPARE(f.form->results()->count(), 0);

        f.form->load();
        f.answerLoads();
        QVERIFY(f.form->productsProblem().isEmpty());
        // The search is changed and changed back, so "rice" is set anew against the reloaded
        // catalogue.
        f.form->setProductSearch(QStringLiteral("rice "));
        f.form->setProductSearch(QStringLiteral("rice"));
        QCOMPARE(f.form->results()->count(), 1);
    }

    void noSuppliersMeansATypedNameUntilAQuickAdd() {
        FakeForm f;
        f.answerLoads();
        // An empty supplier list is not a failure: the form takes a typed name and sends no toast.
        QVERIFY(!f.form->supplierListMode());
        QVERIFY(f.toasts.isEmpty());

        f.form->openQuickAdd();
        f.form->setQuickName(QStringLiteral("  New Supplier "));
        f.form->setQuickPhone(QStringLiteral("98220 12345"));
        f.form->saveQuickAdd();
        // The name is sent trimmed and the phone as it was typed.
        QCOMPARE(compact(f.service->calls(QStringLiteral("create")).last().body),
                 QStringLiteral(R"({"contact_phone":"98220 12345","name":"New Supplier"})"));

        // Answered without a record: a warning, and the dialog keeps what was typed.
        f.service->last(QStringLiteral("create")).pass();
        settle();
        QVERIFY(f.form->quickAddOpen());
        QCOMPARE(f.form->quickName(), QStringLiteral("  New Supplier "));
        QCOMPARE(f.toasts.last().second, QStringLiteral("warning"));
        QVERIFY(!f.form->supplierListMode());

        // With a record returned, the dialog closes and clears, the list mode turns on, and the
        // new supplier is chosen.
        f.service->saved = supplier(QStringLiteral("9"), QStringLiteral("New Supplier"));
        f.form->saveQuickAdd();
        f.service->last(QStringLiteral("create")).pass();
        settle();
        QVERIFY(!f.form->quickAddOpen());
        QVERIFY(f.form->quickName().isEmpty());
        QVERIFY(f.form->supplierListMode());
        QCOMPARE(f.form->supplierId(), QStringLiteral("9"));
        QCOMPARE(f.toasts.last(), (std::pair<QString, QString>{QStringLiteral("Supplier added"),
                                                               QStringLiteral("success")}));
    }

    void confirmingSendsOnceAndClearsOnlyWhenDone_data() {
        // The outcome sets how the gate answers: 0 passes, -1 queues, and any other value fails
        // with that status.
        QTest::addColumn<int>("outcome"); // 0 sent, -1 queued, else the refusal's status
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("kind");

        QTest::newRow("recorded") << 0 << "Purchase recorded successfully"
                                  << "success";
        QTest::newRow("queued offline") << -1
                                        << "You are offline: the purchase is saved and will be "
                                           "synced when the connection returns"
                                        << "info";
        QTest::newRow("refused") << 400 << "Bad gateway"
                                 << "error";
    }
    void confirmingSendsOnceAndClearsOnlyWhenDone() {
        QFETCH(int, outcome);
        QFETCH(QString, toast);
        QFETCH(QString, kind);

        FakeForm f;
        f.answerLoads();
        f.add(QStringLiteral("rice"));
        f.form->setSupplierName(QStringLiteral("Counter Supplier"));
        f.form->setDiscountText(QStringLiteral("20"));
        f.form->openReview();
        QVERIFY(f.form->reviewOpen());
        f.form->confirm();
        // Repeated while the first request is still under way, the confirmation adds no second
        // call.
        f.form->confirm(); // pressed twice: still one request
        QVERIFY(f.form->sending());
        QCOMPARE(f.service->calls(QStringLiteral("purchase")).size(), 1);
        const QJsonObject sent = f.service->calls(QStringLiteral("purchase")).first().body;
        QCOMPARE(sent.value(u"discount_amount").toDouble(), 20.0);
        // The idempotency key is a random version-4 UUID.
        QCOMPARE(QUuid::fromString(sent.value(u"idempotency_key").toString()).version(),
                 QUuid::Random);

        auto &gate = f.service->last(QStringLiteral("purchase"));
        if (outcome == 0)
            gate.pass();
        else if (outcome < 0)
            gate.queue();
        else
            gate.fail(outcome, toast);
        settle();
        QVERIFY(!f.form->sending());
        QCOMPARE(f.toasts.last(), (std::pair<QString, QString>{toast, kind}));
        // Sent and queued both count as done and clear the form; a refusal keeps the review, the
        // lines and the supplier name so the purchase can be sent again.
        const bool done = kind != u"error";
        QCOMPARE(f.form->reviewOpen(), !done);
        QCOMPARE(f.form->hasLines(), !done);
        QCOMPARE(f.form->supplierName().isEmpty(), done);

        // A new confirmation after a refusal is a new operation with a new key.
        if (!done) {
            // Confirming again after a refusal makes a second call, and it carries a different
            // key.
            f.form->confirm();
            QCOMPARE(f.service->calls(QStringLiteral("purchase")).size(), 2);
            QVERIFY(f.service->calls(QStringLiteral("purchase"))
                        .last()
                        .body.value(u"idempotency_key") != sent.value(u"idempotency_key"));
        }
    }

    void leavingANewPurchaseWithLinesAsksFirst() {
        tavel::core::Session session(std::make_unique<tavel::core::MemorySecretStore>(),
                                     QStringLiteral("http://x"), true);
        auto fake = std::make_unique<FakeBuyingService>();
        FakeBuyingService *service = fake.get();
        session.addService(std::move(fake));
        service->catalogue = {product(QStringLiteral("1"), QStringLiteral("Rice"), 10, 5)};
        PurchasesController screen;
        screen.setSession(&session);
        // The screen opens on the new-purchase tab, and setting the session makes its form load.
        QCOMPARE(screen.tab(), QStringLiteral("new"));
        NewPurchaseController *form = screen.newPurchase();
        service->last(QStringLiteral("suppliers")).pass();
        service->last(QStringLiteral("products")).pass();
        settle();

        screen.chooseTab(QStringLiteral("history")); // nothing entered: straight there
        QCOMPARE(screen.tab(), QStringLiteral("history"));
        // Leaving with no lines drops the form straight away, with no question asked.
        QVERIFY(!screen.newPurchase());
        screen.chooseTab(QStringLiteral("new"));
        form = screen.newPurchase();
        QVERIFY(form);
        // The fresh form loads again; answering the products first shows the order of the answers
        // does not matter.
        service->last(QStringLiteral("products")).pass();
        service->last(QStringLiteral("suppliers")).pass();
        settle();
        // Two letters are enough to search.
        form->setProductSearch(QStringLiteral("ri"));
        form->addResult(0);

        screen.chooseTab(QStringLiteral("history"));
        // With a line entered, the tab stays and a discard question opens; keepEditing closes it
        // and keeps the line.
        QVERIFY(screen.discardOpen());
        QCOMPARE(screen.tab(), QStringLiteral("new"));
        screen.keepEditing();
        QVERIFY(!screen.discardOpen());
        QCOMPARE(screen.newPurchase()->lines()->count(), 1);

        // Another route asks the same question, through the router.
        tavel::core::Router *router = session.router();
        QSignalSpy moves(router, &tavel::core::Router::routeChanged);
        // A route change asks the same question through the router, with the controller's title,
        // and no route change is signalled until it is answered.
        router->navigate(QStringLiteral("/pos"));
        QVERIFY(router->leaveAsked());
        QCOMPARE(router->leaveTitle(), PurchasesController::discardTitle());
        QCOMPARE(moves.size(), 0);
        router->stay();
        QCOMPARE(screen.newPurchase()->lines()->count(), 1);

        screen.chooseTab(QStringLiteral("history"));
        // Confirming the discard completes the pending switch to history.
        screen.confirmDiscard();
        QCOMPARE(screen.tab(), QStringLiteral("history"));
        // The history tab holds nothing, so the router moves without asking.
        router->navigate(QStringLiteral("/pos")); // the history tab holds nothing
        QVERIFY(!router->leaveAsked());
        QVERIFY(moves.size() > 0);
        screen.chooseTab(QStringLiteral("new"));
        QVERIFY(!screen.newPurchase()->hasLines()); // a fresh form
    }

    // --- history -----------------------------------------------------------------------------

    void historyCardsDescribeTheShownPurchases() {
        // Amounts arrive both as strings and as numbers, the notes as null, and the second row has
        // no discount, status or stock figures, so the parsing must cope with each.
        const QByteArray body = R"({"success":true,"data":[
          {"id":"1","purchase_number":"PO/2026-27/0003","purchase_date":"2026-06-10",
           "supplier_name":"Balaji Traders","supplier_invoice_number":"INV-77",
           "items":[{"id":"a","product_name":"Basmati Rice 5 kg","product_sku":"RICE-5",
                     "quantity":3,"unit_price":"100","gst_rate":18,"gst_amount":54,"total":354,
                     "stock_before":10,"stock_after":13,"ledger_id":"1234567890"}],
           "subtotal":"300","tax_amount":"54","discount_amount":20,"total_amount":"334",
           "status":"received","payment_status":"paid","notes":null},
          {"id":"2","purchase_number":"PO/2026-27/0002","purchase_date":"2026-06-09",
           "supplier_name":"Gujarat Oil Mills",
           "items":[{"id":"b","product_name":"Groundnut Oil 1 L","product_sku":"OIL-1"}],
           "subtotal":100,"tax_amount":5,"total_amount":105,"payment_status":"partial"}],
         "pagination":{"total":230}})";
        const PurchasePage page = PurchasePage::fromAnswer(QJsonDocument::fromJson(body).object());
        QCOMPARE(page.rows.size(), 2);
        QCOMPARE(page.total, std::optional<qint64>(230));

        // Everything listed: both rows; a search by an item's SKU: one.
        PurchaseCards all = purchaseCards(page.rows, page.rows.size(), page.total, false);
        QCOMPARE(all.count, QStringLiteral("2"));
        QCOMPARE(all.spent, QStringLiteral("₹439.00"));
        QCOMPARE(all.gst, QStringLiteral("₹59.00"));
        QCOMPARE(all.average, QStringLiteral("₹219.50"));
        QCOMPARE(all.note, QStringLiteral("Totals for the 2 purchases listed (the list holds the "
                                          "latest 2 of 230 purchases in the period; narrow the "
                                          "dates to see the rest)"));
        QList<PurchaseRecord> found;
        // The match ignores case and looks at the items' SKUs too, so "oil-1" finds the second
        // purchase by its item.
        for (const PurchaseRecord &p : page.rows)
            if (p.matches(QStringLiteral("oil-1")))
                found << p;
        // In a search the note counts the matches out of the listed rows, 1 of 2.
        const PurchaseCards searched = purchaseCards(found, page.rows.size(), 2, true);
        QCOMPARE(searched.count, QStringLiteral("1"));
        QCOMPARE(searched.spent, QStringLiteral("₹105.00"));
        QCOMPARE(searched.note,
                 QStringLiteral("Totals for the 1 of 2 listed purchases that match the search"));

        const QVariantMap details = detailsOf(page.rows.first());
        // The discount is shown as a deduction, and the status with a capital letter.
        QCOMPARE(details.value(QStringLiteral("discount")), QVariant(QStringLiteral("-₹20.00")));
        QCOMPARE(details.value(QStringLiteral("status")), QVariant(QStringLiteral("Received")));
        const QVariantMap item = details.value(QStringLiteral("items")).toList().first().toMap();
        QCOMPARE(item.value(QStringLiteral("stock")), QVariant(QStringLiteral("10 → 13")));
        // The ledger id is cut to its first 8 characters.
        QCOMPARE(item.value(QStringLiteral("ledger")), QVariant(QStringLiteral("12345678")));
        QCOMPARE(item.value(QStringLiteral("rate")), QVariant(QStringLiteral("18%")));
        // An item without stock figures shows a dash.
        QCOMPARE(detailsOf(page.rows.last())
                     .value(QStringLiteral("items"))
                     .toList()
                     .first()
                     .toMap()
                     .value(QStringLiteral("stock")),
                 QVariant(QStringLiteral("-")));
    }

    void aHistoryAnswerForAnOlderPeriodIsDropped() {
        tavel::core::Session session(std::make_unique<tavel::core::MemorySecretStore>(),
                                     QStringLiteral("http://x"), true);
        auto fake = std::make_unique<FakeBuyingService>();
        FakeBuyingService *service = fake.get();
        session.addService(std::move(fake));
        PurchaseHistoryController history(&session);
        // This first call captures the fake's page as it is at this moment, which is still empty.
        history.setFrom(QStringLiteral("2026-06-01")); // answered with no purchase, late
        service->page = PurchasePage::fromAnswer(
            QJsonDocument::fromJson(R"({"data":[{"id":"5","purchase_number":"PO/1",)"
                                    R"("total_amount":10}],"pagination":{"total":1}})")
                .object());
        // The second call carries the one-row page and both ends of the period, joined by the fake
        // into its id.
        history.setTo(QStringLiteral("2026-06-30"));
        QCOMPARE(service->calls(QStringLiteral("history")).size(), 2);
        QCOMPARE(service->calls(QStringLiteral("history")).last().id,
                 QStringLiteral("2026-06-01/2026-06-30"));
        service->calls(QStringLiteral("history")).last().gate->pass();
        settle();
        QCOMPARE(history.purchases()->count(), 1);
        // The older call's empty answer comes after the newer one and is dropped, so the row
        // stays.
        service->calls(QStringLiteral("history")).first().gate->pass();
        settle();
        QCOMPARE(history.purchases()->count(), 1);
        QCOMPARE(history.totalPurchases(), QStringLiteral("1"));

        history.view(0);
        QVERIFY(history.detailsOpen());
        // Opening a purchase fetches its details, and a failed fetch closes the details view.
        QVERIFY(history.detailsLoading());
        service->last(QStringLiteral("details")).fail(500);
        settle();
        QVERIFY(!history.detailsOpen());
    }

    // --- against the local back end ------------------------------------------------------------

    // The owner enters a delivery from the keyboard alone: the supplier from the list, the
    // product found and added with Enter, its quantity, the review and the confirmation. The
    // counter, opened afterwards, sells from the raised stock.
    void aPurchaseEnteredByKeyboardRaisesTheStockTheCounterShows() {
        QTemporaryDir dir;
        tavel::testing::LocalBackEnd backEnd;
        auto &server = backEnd.server();
        const auto tenant = server.createTenant("Keyboard Shop");
        server.createUser(tenant, kOwner.toStdString(), kPassword.toStdString(), "owner");
        devserver::stock::NewProduct dal;
        dal.sku = "DAL-1";
        dal.name = "Toor Dal 1 kg";
        dal.gstRate = 5;
        dal.costPrice = 120;
        dal.sellingPrice = 150;
        // An opening stock of 7; the purchase of 24 below raises it to 31.
        dal.openingStock = 7;
        const auto productId = devserver::stock::createProduct(server.db(), tenant, dal);
        devserver::purchases::NewSupplier gupta;
        gupta.name = "Gupta Wholesale";
        // One supplier exists, so the form uses list mode.
        devserver::purchases::createSupplier(server.db(), tenant, gupta);

        tavel::core::Session session(std::make_unique<tavel::core::MemorySecretStore>(),
                                     backEnd.baseUrl(), true);
        session.addService(std::make_unique<tavel::offline::OfflineServices>(
            session, std::make_unique<tavel::offline::ManualNetworkFlag>(true),
            dir.filePath(QStringLiteral("queue.sqlite"))));
        session.interfaceReady();
        QVERIFY(QCoro::waitFor(tavel::testing::signIn(&session.api(), kOwner, kPassword)));

        tavel::testing::ScreenWindow shown(QStringLiteral("Tavel.Buying"), QStringLiteral("PurchasesScreen"), &session);
        QVERIFY2(shown.window(), qPrintable(shown.error()));
        // The window must be active for the key events to reach it.
        QVERIFY(shown.activate());
        QQuickWindow *window = shown.window();
        auto *screen = shown.find<PurchasesController>();
        QVERIFY(screen);
        NewPurchaseController *form = screen->newPurchase();
        QTRY_VERIFY(form->supplierListMode());
        // Waiting for both loads keeps the keystrokes from going to a form that is not yet ready.
        QTRY_COMPARE(form->productsProblem(), QString());

        using tavel::testing::tabTo;
        using tavel::testing::typeKeys;
        QVERIFY(tabTo(window, QStringLiteral("purchaseSupplier")));
        QTest::keyClick(window, Qt::Key_Down); // past the placeholder to the one supplier
        QVERIFY(!form->supplierId().isEmpty());
        QVERIFY(tabTo(window, QStringLiteral("purchaseProductSearch")));
        typeKeys(window, QStringLiteral("toor"));
        QTRY_COMPARE(form->results()->property("count").toInt(), 1);
        // With a single result, Return adds that product as a line.
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(form->lines()->property("count").toInt(), 1);
        QVERIFY(tabTo(window, QStringLiteral("lineQuantity-0")));
        // Selecting all first makes "24" replace the line's quantity instead of adding to it.
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        typeKeys(window, QStringLiteral("24"));
        QVERIFY(tabTo(window, QStringLiteral("reviewPurchase")));
        // Space presses the focused button.
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(form->reviewOpen());
        QVERIFY(tabTo(window, QStringLiteral("confirmPurchase")));
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(!form->reviewOpen());
        QVERIFY(!form->hasLines());
        // 7+24 is 31 in the back end's stock.
        QCOMPARE(server.db()
                     .queryOne("SELECT current_stock FROM products WHERE id = ?", {productId})
                     ->real("current_stock"),
                 31.0);

        tavel::selling::PosController counter;
        counter.setSession(&session);
        // A counter on the same session loads the products again and sees the raised stock.
        QTRY_COMPARE(counter.search()->productCount(), 1);
        counter.search()->setSearchText(QStringLiteral("toor"));
        QVERIFY(counter.search()->hasResults());
        QCOMPARE(counter.search()->results().at(0).stock(), 31.0);
    }

    void aPurchaseQueuedOfflineIsSentOnceWithItsKey() {
        QTemporaryDir dir;
        tavel::testing::LocalBackEnd backEnd;
        auto &server = backEnd.server();
        const auto tenant = server.createTenant("Purchases Shop");
        server.createUser(tenant, kOwner.toStdString(), kPassword.toStdString(), "owner");
        devserver::stock::NewProduct rice;
        rice.sku = "RICE-5";
        rice.name = "Basmati Rice 5 kg";
        rice.gstRate = 5;
        rice.costPrice = 400;
        // An opening stock of 10; the queued purchase of 4 makes it 14.
        rice.openingStock = 10;
        const auto productId = devserver::stock::createProduct(server.db(), tenant, rice);
        const auto stock = [&] {
            return server.db()
                .queryOne("SELECT current_stock FROM products WHERE id = ?", {productId})
                ->real("current_stock");
        };

        tavel::core::Session session(std::make_unique<tavel::core::MemorySecretStore>(),
                                     backEnd.baseUrl(), true);
        auto manual = std::make_unique<tavel::offline::ManualNetworkFlag>(true);
        // Kept so the test can switch the network down and up; the offline services own it.
        tavel::offline::ManualNetworkFlag *flag = manual.get();
        session.addService(std::make_unique<tavel::offline::OfflineServices>(
            session, std::move(manual), dir.filePath(QStringLiteral("queue.sqlite"))));
        session.interfaceReady();
        // Any failure to sign in becomes false, so QVERIFY reports it.
        const auto signIn = [](tavel::core::ApiClient *api) -> QCoro::Task<bool> {
            try {
                const QJsonObject answer = co_await api->login(kOwner, kPassword);
                co_return !answer.isEmpty();
            } catch (...) {
                co_return false;
            }
        };
        QVERIFY(QCoro::waitFor(signIn(&session.api())));
        auto *offline = tavel::offline::OfflineServices::of(&session);
        QStringList mutations;
        // Collects every mutation announced; stop() ends the subscription before the list it
        // writes to goes out of scope.
        const auto stop = session.mutations()->onMutation(
            [&mutations](const QString &kind) { mutations << kind; });

        NewPurchaseController form(&session);
        Toasts toasts;
        connect(&form, &NewPurchaseController::notify, this,
                [&toasts](const QString &message, const QString &kind) {
                    toasts.append({message, kind});
                });
        form.load();
        QTRY_VERIFY(!form.supplierProblem().contains(u"loading"));
        QTRY_COMPARE(form.productsProblem(), QString());
        // The shop has no supplier, so a typed name is used.
        QVERIFY(!form.supplierListMode()); // the shop has no suppliers yet
        form.setProductSearch(QStringLiteral("rice"));
        QTRY_COMPARE(form.results()->count(), 1);
        form.addResult(0);
        form.setQuantity(0, QStringLiteral("4"));
        form.setSupplierName(QStringLiteral("Counter Supplier"));
        form.openReview();
        QVERIFY(form.reviewOpen());

        flag->setUp(false);
        // The session must see itself offline before the confirmation, so the purchase is queued
        // and not sent.
        QTRY_VERIFY(!session.store()->isOnline());
        form.confirm();
        QTRY_VERIFY(!form.reviewOpen());
        // Queuing counts as done: the review closes and an info toast is shown.
        QCOMPARE(toasts.last().second, QStringLiteral("info"));
        const QList<tavel::offline::QueueRecord> queued = offline->queue().list();
        QCOMPARE(queued.size(), 1);
        QCOMPARE(queued[0].action, QStringLiteral("purchase"));
        // The key stored in the queued payload is the one the back end later records.
        const QString key = queued[0].payload.value(u"idempotency_key").toString();
        const auto withKey = [&] {
            return server.db()
                .queryOne("SELECT COUNT(*) AS n FROM purchases WHERE idempotency_key = ?",
                          {key.toStdString()})
                ->integer("n");
        };
        QCOMPARE(withKey(), 0);
        // No mutation is announced while the purchase is only queued.
        QVERIFY(mutations.isEmpty());

        flag->setUp(true);
        // Once the network is back, the queue empties within 15 s: one purchase with that key, and
        // the stock goes from 10 to 14.
        QTRY_VERIFY_WITH_TIMEOUT(offline->queue().list().isEmpty(), 15000);
        QCOMPARE(withKey(), 1);
        QCOMPARE(stock(), 14.0);

        // Sent again with the same key: answered, not applied twice.
        const auto replay = [](tavel::offline::QueueOrSend &sender,
                               QJsonObject payload) -> QCoro::Task<bool> {
            try {
                co_await sender.submitPurchase(std::move(payload), {true});
                co_return true;
            } catch (...) {
                co_return false;
            }
        };
        // The same payload, with the same key, is accepted again, yet the count and the stock stay
        // the same.
        QVERIFY(QCoro::waitFor(replay(offline->sender(), queued[0].payload)));
        QCOMPARE(withKey(), 1);
        QCOMPARE(stock(), 14.0);
        // Ends the subscription, so the bus no longer calls into the mutations list, which is
        // destroyed before the session.
        stop();
    }
};

QTEST_MAIN(TestPurchases)
#include "tst_purchases.moc"
