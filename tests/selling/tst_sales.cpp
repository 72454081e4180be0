// The sales history: which sales the search keeps, what the four cards say and of which sales,
// how the list is read, a load overtaken by a newer range, and the receipt PDF saved from the
// local back end.

#include "AppModules.h"

#include "core/MemorySecretStore.h"
#include "core/Session.h"
#include "host/QmlConfinement.h"
#include "selling/SalesController.h"
#include "selling/SalesHistory.h"
#include "selling/SalesService.h"

#include "devserver/Db.h"
#include "devserver/routes/Sales.h"
#include "devserver/routes/Stock.h"
#include "support/LocalBackEnd.h"
#include "support/Steps.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>

using namespace tavel::selling;
using tavel::core::Money;
using tavel::testing::findItem;

namespace {

// Text that is not valid JSON, or not an object, gives an empty object.
QJsonObject objectOf(const char *json) {
    return QJsonDocument::fromJson(json).object();
}

/// Three sales as the back end lists them: amounts as numbers and as texts, a walk-in without a
/// customer object, a customer given only by the flat fields; one line charged at another price
/// than its list price.
constexpr char listBody[] = R"({"success":true,"data":[
  {"id":"11","invoice_number":"INV/2026-27/0011","created_at":"2026-03-05T09:00:00.000Z",
   "customer":{"name":"Asha Patil","phone":"9822012345"},
   "items":[{"product_name":"Basmati Rice 5 kg","product_sku":"RICE-5","quantity":2,
             "unit_price":500,"gst_rate":5,"subtotal":1000,"gst_amount":50,"total":1050}],
   "subtotal":1000,"gst_total":50,"total":1050},
  {"id":"12","invoice_number":"INV/2026-27/0012","created_at":"2026-03-05T10:30:00.000Z",
   "items":[{"product_name":"Toor Dal 1 kg","product_sku":"DAL-1","quantity":"1",
             "list_price":95,"price_changed_by":"4"},
            {"product_name":"Sugar 1 kg","product_sku":"SUG-1","quantity":1}],
   "subtotal":"180.50","gst_total":"9.03","total":"189.53"},
  {"id":"13","invoice_number":"INV/2026-27/0013","created_at":"2026-03-06T11:00:00.000Z",
   "customer_name":"Ravi Kumar",
   "items":[{"product_name":"Basmati Rice 1 kg","product_sku":"RICE-1","quantity":1}],
   "subtotal":120,"gst_total":6,"total":126}],
 "pagination":{"total":350,"limit":200,"offset":0}})";

// Only the rows are kept; the fixture's pagination is not used here.
QList<SaleRow> fixtureRows() {
    return SalesPage::fromAnswer(objectOf(listBody)).rows;
}

// Keeps the last four characters of each invoice, enough to tell the fixture's sales apart.
QStringList invoicesOf(const QList<SaleRow> &rows) {
    QStringList invoices;
    for (const SaleRow &row : rows)
        invoices << row.record.invoiceNumber.right(4);
    return invoices;
}

/// Answers a call when the test says so.
class Gate : public QObject {
    Q_OBJECT
signals:
    // true makes the waiting call fail, false lets it answer.
    void opened(bool fail);
};

/// A sales service whose every call waits for its own gate; the test opens them in any order.
class FakeSalesService : public SalesService {
    Q_OBJECT
public:
    // One call as it was made: its kind, its range, and the gate that will answer it.
    struct Call {
        QString kind;
        QString from;
        QString to;
        std::shared_ptr<Gate> gate;
    };

    /// Calls the test left waiting fail, so none of them outlives the service.
    ~FakeSalesService() override {
        // Each gate is shared with its waiting coroutine, which resumes on this signal and throws.
        for (const Call &call : std::as_const(m_calls))
            emit call.gate->opened(true);
    }

    QCoro::Task<SalesPage> listSales(QString from, QString to) override {
        // The page is looked up when the call is made, keyed by from and to joined; a range with
        // nothing set answers an empty page.
        return waitList(open(QStringLiteral("list"), from, to), m_pages.value(from + to));
    }
    QCoro::Task<std::optional<SalesSummary>> summary(QString from, QString to) override {
        // Same lookup for the summary; a range with nothing set gets a default summary, not an
        // empty optional.
        return waitSummary(open(QStringLiteral("summary"), from, to), m_summaries.value(from + to));
    }
    QCoro::Task<QString> downloadReceipt(QString, QString) override {
        // Receipt calls ignore their arguments and record no range.
        return waitReceipt(open(QStringLiteral("receipt"), {}, {}));
    }

    /// What listSales answers for a range.
    void setPage(const QString &from, const QString &to, SalesPage page) {
        // Later calls for this range get the page; calls already made keep what they looked up.
        m_pages.insert(from + to, std::move(page));
    }
    void setSummary(const QString &from, const QString &to, SalesSummary summary) {
        m_summaries.insert(from + to, std::move(summary));
    }

    /// The calls of `kind` so far, oldest first.
    QList<Call> calls(const QString &kind) const {
        // Kept in the order the calls were made, so index 0 is the first call of that kind.
        QList<Call> found;
        for (const Call &call : m_calls)
            if (call.kind == kind)
                found << call;
        return found;
    }

private:
    // The call is recorded before its task is built, so calls() lists it at once, before it has
    // answered.
    std::shared_ptr<Gate> open(const QString &kind, const QString &from, const QString &to) {
        auto gate = std::make_shared<Gate>();
        m_calls.append({kind, from, to, gate});
        return gate;
    }
    static QCoro::Task<SalesPage> waitList(std::shared_ptr<Gate> gate, SalesPage page) {
        // Suspends until the gate is opened; the shared pointer keeps the gate alive while it
        // waits.
        const bool fail = co_await qCoro(gate.get(), &Gate::opened);
        if (fail)
            throw std::runtime_error("");
        co_return page;
    }
    static QCoro::Task<std::optional<SalesSummary>> waitSummary(std::shared_ptr<Gate> gate,
                                                                SalesSummary summary) {
        const bool fail = co_await qCoro(gate.get(), &Gate::opened);
        if (fail)
            throw std::runtime_error("Server exploded");
        co_return summary;
    }
    static QCoro::Task<QString> waitReceipt(std::shared_ptr<Gate> gate) {
        const bool fail = co_await qCoro(gate.get(), &Gate::opened);
        if (fail)
            throw std::runtime_error("");
        // A fixed path is returned; the fake writes no file.
        co_return QStringLiteral("/tmp/receipt_x.pdf");
    }

    QList<Call> m_calls;
    QHash<QString, SalesPage> m_pages;
    QHash<QString, SalesSummary> m_summaries;
};

/// Lets coroutines waiting for a signal resume.
void settle() {
    // Three passes of the event loop rather than one, so events queued by a resumed coroutine also
    // run before the checks.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

/// A sales history screen over a fake service.
struct FakeScreen {
    // A memory store and an address that nothing uses; the fake is registered on the session
    // before the controller is given it.
    FakeScreen()
        : session(std::make_unique<tavel::core::MemorySecretStore>(), QStringLiteral("http://x"),
                  true) {
        auto fake = std::make_unique<FakeSalesService>();
        service = fake.get();
        session.addService(std::move(fake));
        controller.setSession(&session);
        // Connected with the controller as context, so the lambda is dropped together with the
        // controller.
        QObject::connect(&controller, &SalesController::notify, &controller,
                         [this](const QString &message, const QString &kind) {
                             toasts.append({message, kind});
                         });
    }

    tavel::core::Session session;
    FakeSalesService *service = nullptr;
    SalesController controller;
    QList<std::pair<QString, QString>> toasts;
};

// Each row gets a subtotal and 5 % of it as GST: 100 gives ₹100.00 and ₹5.00.
QList<SaleRow> rowsWithTotals(std::initializer_list<double> subtotals) {
    QList<SaleRow> rows;
    for (double subtotal : subtotals) {
        SaleRow row;
        row.subtotal = Money::fromRupees(subtotal);
        row.gst = Money::fromRupees(subtotal * 0.05);
        rows << row;
    }
    return rows;
}

const QString kOwner = QStringLiteral("owner@history.test");
const QString kPassword = QStringLiteral("History@Pass1");

} // namespace

class TestSales : public QObject {
    Q_OBJECT

    std::unique_ptr<tavel::testing::LocalBackEnd> m_backEnd;
    // The invoice of the sale made in initTestCase, used to build the expected receipt file name.
    QString m_invoice;
    // The sale's id, which names its row in the QML screen.
    std::int64_t m_saleId = 0;

private slots:
    void initTestCase() {
        // Test mode sends the Downloads location to a test directory, so the saved receipts stay
        // out of the user's own.
        QStandardPaths::setTestModeEnabled(true);
        m_backEnd = std::make_unique<tavel::testing::LocalBackEnd>();
        auto &server = m_backEnd->server();
        const auto tenant = server.createTenant("History Shop");
        const auto owner =
            server.createUser(tenant, kOwner.toStdString(), kPassword.toStdString(), "owner");
        devserver::Db &db = server.db();
        devserver::stock::NewProduct rice;
        rice.sku = "RICE-5";
        rice.name = "Basmati Rice 5 kg";
        rice.gstRate = 5;
        rice.sellingPrice = 500;
        rice.openingStock = 50;
        const auto product = devserver::stock::createProduct(db, tenant, rice);
        devserver::sales::NewSale sale;
        sale.items = {{product, 2, 500.0}};
        // Recorded under a fixed idempotency key; two units at ₹500 make the ₹1,000.00 subtotal
        // checked later.
        m_saleId = devserver::sales::recordSale(db, tenant, owner, sale, "history-sale-1");
        m_invoice = QString::fromStdString(
            (*devserver::sales::saleRecord(db, tenant, m_saleId))["invoice_number"]
                .get<std::string>());
    }

    // Faults a test sets on the back end are cleared after it, so a broken receipt route does not
    // spill into the next test.
    void cleanup() { m_backEnd->clearFaults(); }

    void cleanupTestCase() { m_backEnd.reset(); }

    // --- reading and rules -----------------------------------------------------------------

    void theListIsReadWhateverFormTheAmountsCome() {
        const SalesPage page = SalesPage::fromAnswer(objectOf(listBody));
        QCOMPARE(page.rows.size(), 3);
        QCOMPARE(page.total, 350);
        // A numeric total of 1050 reads as 105000 paise.
        QCOMPARE(page.rows[0].total, Money::fromPaise(105000));
        // Amounts given as text read the same way: 180.50 is 18050 paise.
        QCOMPARE(page.rows[1].subtotal, Money::fromPaise(18050));
        QCOMPARE(page.rows[1].gst, Money::fromPaise(903));
        QCOMPARE(page.rows[1].record.items.size(), 2);
        // With no customer object, the flat customer_name supplies the name.
        QCOMPARE(page.rows[2].record.shownCustomer().name, QStringLiteral("Ravi Kumar"));

        // Without pagination, or with rubbish in it, the range's count is unknown.
        const SalesPage bare = SalesPage::fromAnswer(
            objectOf(R"({"data":[{"id":"1"}, 7, "x"],"pagination":{"total":"many"}})"));
        // Entries that are not objects are skipped.
        QCOMPARE(bare.rows.size(), 1);
        // The count is optional; a non-number leaves it empty.
        QVERIFY(!bare.total);
        // A row with no amounts totals zero.
        QCOMPARE(bare.rows[0].total, Money());
        // An answer that is not an object gives no rows.
        QVERIFY(SalesPage::fromAnswer(QJsonValue(QStringLiteral("<html>"))).rows.isEmpty());
    }

    void searchKeepsTheSalesThatMatch_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("kept");
        // Each row gives the text typed and the last four characters of the invoices kept, in list
        // order.
        const QStringList all{"0011", "0012", "0013"};
        QTest::newRow("empty") << "" << all;
        QTest::newRow("spaces only") << "   " << all;
        QTest::newRow("invoice part") << "0012" << QStringList{"0012"};
        QTest::newRow("customer, any case") << "ASHA" << QStringList{"0011"};
        QTest::newRow("flat customer name") << "ravi" << QStringList{"0013"};
        QTest::newRow("product name") << "sugar" << QStringList{"0012"};
        // Part of a SKU matches two sales, and both are kept in list order.
        QTest::newRow("part of a SKU") << "rice-" << QStringList{"0011", "0013"};
        // It still matches, because the space before the word in the product name is part of the
        // text searched.
        QTest::newRow("untrimmed text is compared as typed") << " dal" << QStringList{"0012"};
        // The second sale has no customer; its Walk-in label is not searched.
        QTest::newRow("walk-in is not a customer name") << "walk" << QStringList{};
        QTest::newRow("no match") << "paneer" << QStringList{};
    }

    void searchKeepsTheSalesThatMatch() {
        QFETCH(QString, text);
        QFETCH(QStringList, kept);
        QList<SaleRow> shown;
        for (const SaleRow &row : fixtureRows())
            if (row.matches(text))
                shown << row;
        QCOMPARE(invoicesOf(shown), kept);
    }

    void cards_data() {
        // Each row gives whether a summary exists, how many of three rows are shown, how many the
        // list holds, the range's count, whether a search is active, and the five texts expected.
        QTest::addColumn<bool>("withSummary");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("listed");
        QTest::addColumn<qint64>("rangeTotal");
        QTest::addColumn<bool>("searching");
        QTest::addColumn<QStringList>("expected"); // sales, revenue, gst, average, note

        // Summary: 350 invoices worth ₹1,00,000.00 with ₹5,000.00 GST.
        QTest::newRow("summary describes the whole period")
            << true << 3 << 200 << qint64(350) << false
            << QStringList{"350", "₹1,00,000.00", "₹5,000.00", "₹285.71",
                           "Totals for the whole period"};
        // ₹1,00,000.00 over 350 invoices is ₹285.714…, shown as ₹285.71; a search leaves these
        // figures alone and changes only the note.
        QTest::newRow("summary does not follow the search")
            << true << 1 << 200 << qint64(350) << true
            << QStringList{"350", "₹1,00,000.00", "₹5,000.00", "₹285.71",
                           "Totals for the whole period; the search filters the table only"};
        // Without one, the count is of the same sales as the amounts: never the range's 350.
        QTest::newRow("no summary: the shown sales of a partial list")
            << false << 3 << 200 << qint64(350) << false
            << QStringList{"3", "₹600.00", "₹30.00", "₹200.00",
                           "Totals for the 3 sales shown (the list holds the latest 200 of 350 "
                           "sales in the period)"};
        // As in the row above, where 100 + 200 + 300 = ₹600.00 with ₹30.00 GST, over 3 sales is
        // ₹200.00, but with one row shown: ₹100.00, its ₹5.00 GST, and an average equal to it.
        QTest::newRow("no summary: a search narrows every card")
            << false << 1 << 3 << qint64(3) << true
            << QStringList{"1", "₹100.00", "₹5.00", "₹100.00", "Totals for the 1 sale shown"};
        // With nothing shown the average is ₹0.00 rather than a division by zero, and the note
        // uses the plural.
        QTest::newRow("no summary, nothing shown")
            << false << 0 << 3 << qint64(3) << true
            << QStringList{"0", "₹0.00", "₹0.00", "₹0.00", "Totals for the 0 sales shown"};
    }

    void cards() {
        QFETCH(bool, withSummary);
        QFETCH(int, shown);
        QFETCH(int, listed);
        QFETCH(qint64, rangeTotal);
        QFETCH(bool, searching);
        QFETCH(QStringList, expected);
        std::optional<SalesSummary> summary;
        if (withSummary)
            summary =
                SalesSummary{{}, {}, 350, Money::fromPaise(10'000'000), Money::fromPaise(500'000)};
        // mid(0, shown) keeps the first `shown` of the three rows.
        const QList<SaleRow> rows = rowsWithTotals({100, 200, 300}).mid(0, shown);
        const SalesCards cards = salesCards(summary, rows, listed, rangeTotal, searching);
        QCOMPARE((QStringList{cards.totalSales, cards.totalRevenue, cards.totalGst, cards.avgSale,
                              cards.note}),
                 expected);
    }

    void averageIsCutToThePaisaHalvesAway_data() {
        QTest::addColumn<qint64>("paise");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("average");
        // Zero invoices give zero instead of a division.
        QTest::newRow("no invoices") << qint64(12345) << qint64(0) << qint64(0);
        QTest::newRow("exact") << qint64(30000) << qint64(3) << qint64(10000);
        QTest::newRow("a third, down") << qint64(100) << qint64(3) << qint64(33);
        // 101 / 2 = 50.5 paise rounds away from zero to 51, and its negative to −51.
        QTest::newRow("a half, up") << qint64(101) << qint64(2) << qint64(51);
        QTest::newRow("negative half, away") << qint64(-101) << qint64(2) << qint64(-51);
    }

    void averageIsCutToThePaisaHalvesAway() {
        QFETCH(qint64, paise);
        QFETCH(qint64, count);
        QFETCH(qint64, average);
        QCOMPARE(averageOf(Money::fromPaise(paise), count).paise(), average);
    }

    // --- the controller over a fake service ------------------------------------------------

    void aLoadOvertakenByANewerRangeIsDropped() {
        FakeScreen screen;
        SalesController &controller = screen.controller;
        const QString to = controller.to();
        SalesPage older = SalesPage::fromAnswer(objectOf(listBody));
        SalesPage newer;
        newer.rows = older.rows.mid(2);
        newer.total = 1;
        // The older range has the three fixture rows and a summary; the newer one has only the
        // third row and no summary set.
        screen.service->setPage(QStringLiteral("2026-03-01"), to, older);
        screen.service->setPage(QStringLiteral("2026-03-06"), to, newer);
        screen.service->setSummary(QStringLiteral("2026-03-01"), to,
                                   {QStringLiteral("2026-03-01"), to, 350,
                                    Money::fromPaise(10'000'000), Money::fromPaise(500'000)});

        controller.setFrom(QStringLiteral("2026-03-01"));
        controller.setFrom(QStringLiteral("2026-03-0")); // typing: not a date, nothing asked
        controller.setFrom(QStringLiteral("2026-03-06"));
        // Only the two real dates started a load.
        QCOMPARE(screen.service->calls(QStringLiteral("list")).size(), 2);
        // loading stays true while the newest load waits.
        QVERIFY(controller.loading());

        // The newer range answers first; the older one's answers come late and are dropped.
        emit screen.service->calls(QStringLiteral("list"))[1].gate->opened(false);
        // The newer range's summary fails, so its cards come from its one row.
        emit screen.service->calls(QStringLiteral("summary"))[1].gate->opened(true);
        settle();
        QVERIFY(!controller.loading());
        QCOMPARE(controller.sales()->count(), 1);
        // The older range answers afterwards; neither its rows nor its summary replace the newer
        // ones.
        emit screen.service->calls(QStringLiteral("list"))[0].gate->opened(false);
        emit screen.service->calls(QStringLiteral("summary"))[0].gate->opened(false);
        settle();
        QCOMPARE(controller.sales()->count(), 1);
        QCOMPARE(controller.sales()->value(0, QStringLiteral("invoice")).toString(),
                 QStringLiteral("INV/2026-27/0013"));
        // The cards describe that one sale, not the older range's summary.
        QCOMPARE(controller.totalSales(), QStringLiteral("1"));
        // That one row's subtotal is ₹120.00.
        QCOMPARE(controller.totalRevenue(), QStringLiteral("₹120.00"));
        // Neither the failed summary nor the dropped answers raise a toast.
        QVERIFY(screen.toasts.isEmpty());
    }

    void aSummaryOfAnotherRangeIsNeverShown() {
        FakeScreen screen;
        SalesController &controller = screen.controller;
        const QString from = controller.from();
        const QString to = controller.to();
        screen.service->setPage(from, to, SalesPage::fromAnswer(objectOf(listBody)));
        screen.service->setSummary(
            from, to, {from, to, 350, Money::fromPaise(10'000'000), Money::fromPaise(500'000)});
        // load starts one list call and one summary call for the current range.
        controller.load();
        emit screen.service->calls(QStringLiteral("list"))[0].gate->opened(false);
        emit screen.service->calls(QStringLiteral("summary"))[0].gate->opened(false);
        settle();
        // With a summary, the count is the range's 350, not the 3 rows.
        QCOMPARE(controller.totalSales(), QStringLiteral("350"));

        // "Refresh" reloads the list only; the summary of the range stays.
        controller.refresh();
        QCOMPARE(screen.service->calls(QStringLiteral("summary")).size(), 1);
        // The refreshed list is the second list call.
        emit screen.service->calls(QStringLiteral("list"))[1].gate->opened(false);
        settle();
        QCOMPARE(controller.totalSales(), QStringLiteral("350"));

        // A new range whose summary fails: its list figures, not the old range's summary.
        screen.service->setPage(from, QStringLiteral("2026-03-05"),
                                SalesPage::fromAnswer(objectOf(listBody)));
        // Changing the end date asks for both the list and the summary again.
        controller.setTo(QStringLiteral("2026-03-05"));
        emit screen.service->calls(QStringLiteral("list"))[2].gate->opened(false);
        emit screen.service->calls(QStringLiteral("summary"))[1].gate->opened(true);
        settle();
        QCOMPARE(controller.totalSales(), QStringLiteral("3"));
        QVERIFY(controller.cardsNote().startsWith(QStringLiteral("Totals for the 3 sales shown")));
        // The failed summary stays silent.
        QVERIFY(screen.toasts.isEmpty());
    }

    void aFailedListKeepsTheRowsAndSaysSo() {
        FakeScreen screen;
        SalesController &controller = screen.controller;
        screen.service->setPage(controller.from(), controller.to(),
                                SalesPage::fromAnswer(objectOf(listBody)));
        controller.load();
        emit screen.service->calls(QStringLiteral("list"))[0].gate->opened(false);
        settle();
        controller.refresh();
        // The refresh fails; the rows loaded before are kept and one error toast is raised.
        emit screen.service->calls(QStringLiteral("list"))[1].gate->opened(true);
        settle();
        QCOMPARE(controller.sales()->count(), 3);
        QCOMPARE(screen.toasts,
                 (QList<std::pair<QString, QString>>{{"Failed to load sales history", "error"}}));

        controller.setSearchText(QStringLiteral("zzz"));
        // The search filters the rows already held, without a new call.
        QCOMPARE(controller.sales()->count(), 0);
        QCOMPARE(controller.sales()->emptyMessage(), QStringLiteral("No sales match your search"));
        // historyEmpty stays false: the period has sales even though the search hides them.
        QVERIFY(!controller.historyEmpty());
        controller.setSearchText(QString());
        // With no search, the empty message speaks of the period instead.
        QCOMPARE(controller.sales()->emptyMessage(),
                 QStringLiteral("No sales found for this period"));
    }

    void rowsShowWalkInDateAndMoney() {
        FakeScreen screen;
        SalesController &controller = screen.controller;
        screen.service->setPage(controller.from(), controller.to(),
                                SalesPage::fromAnswer(objectOf(listBody)));
        controller.load();
        emit screen.service->calls(QStringLiteral("list"))[0].gate->opened(false);
        settle();
        const auto *rows = controller.sales();
        QCOMPARE(rows->value(0, QStringLiteral("customer")).toString(),
                 QStringLiteral("Asha Patil"));
        QCOMPARE(rows->value(0, QStringLiteral("phone")).toString(), QStringLiteral("9822012345"));
        // The second sale has no customer, so it shows as Walk-in.
        QCOMPARE(rows->value(1, QStringLiteral("customer")).toString(), QStringLiteral("Walk-in"));
        // items counts the sale's lines.
        QCOMPARE(rows->value(1, QStringLiteral("items")).toInt(), 2);
        // One of its lines has price_changed_by set, noted as one changed price.
        QCOMPARE(rows->value(1, QStringLiteral("priceNote")).toString(),
                 QStringLiteral("1 price changed"));
        QCOMPARE(rows->value(0, QStringLiteral("priceNote")).toString(), QString());
        QCOMPARE(rows->value(1, QStringLiteral("total")).toString(), QStringLiteral("₹189.53"));
        // 09:00 UTC is 02:30 pm in India.
        QCOMPARE(rows->value(0, QStringLiteral("date")).toString(), QStringLiteral("05 Mar 2026"));
        QCOMPARE(rows->value(0, QStringLiteral("time")).toString(), QStringLiteral("02:30 pm"));
        // The receipt dialog gets the record whole.
        controller.viewReceipt(7);
        // An index past the rows opens nothing.
        QVERIFY(!controller.receipt()->isOpen());
        controller.viewReceipt(0);
        QVERIFY(controller.receipt()->isOpen());
        QCOMPARE(controller.receipt()->sale()->invoiceNumber, QStringLiteral("INV/2026-27/0011"));
    }

    // --- against the local back end --------------------------------------------------------

    void theReceiptPdfIsSavedIntoDownloads() {
        // A real session against the local back end, signed in as the owner.
        tavel::core::Session session(std::make_unique<tavel::core::MemorySecretStore>(),
                                     m_backEnd->baseUrl(), true);
        QVERIFY(QCoro::waitFor(tavel::testing::signIn(&session.api(), kOwner, kPassword)));
        SalesController controller;
        QList<std::pair<QString, QString>> toasts;
        connect(&controller, &SalesController::notify, this,
                [&toasts](const QString &message, const QString &kind) {
                    toasts.append({message, kind});
                });
        controller.setSession(&session);
        // The back end dates sales by India's calendar, which may be a day ahead of this one.
        controller.setTo(QDate::currentDate().addDays(1).toString(Qt::ISODate));
        // setTo starts the load; the checks wait for it to finish.
        QTRY_VERIFY(!controller.loading());
        QCOMPARE(controller.sales()->count(), 1);
        QCOMPARE(controller.totalSales(), QStringLiteral("1"));
        // Revenue is the one sale's subtotal: 2 × ₹500.
        QCOMPARE(controller.totalRevenue(), QStringLiteral("₹1,000.00"));
        // The back end gave a summary, so the note speaks of the whole period.
        QCOMPARE(controller.cardsNote(), QStringLiteral("Totals for the whole period"));

        const QString downloads =
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        // The receipt is saved as receipt_ plus the invoice, with each / turned into _.
        QString expected = QStringLiteral("receipt_") + m_invoice + QStringLiteral(".pdf");
        expected.replace(u'/', u'_');
        // Any copy from an earlier run is removed, so the check below sees this save.
        QFile::remove(QDir(downloads).filePath(expected));
        controller.downloadReceipt(0);
        // The download runs asynchronously; its first toast marks the end.
        QTRY_COMPARE(toasts.size(), 1);
        QCOMPARE(toasts.last(),
                 (std::pair<QString, QString>{QStringLiteral("Saved %1 to Downloads").arg(expected),
                                              QStringLiteral("success")}));
        QFile saved(QDir(downloads).filePath(expected));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().startsWith("%PDF-"));
        saved.close();
        saved.remove();

        // An error page with a success status is not saved as a receipt.
        devserver::Fault page;
        // The pattern covers every receipt path, so the next download gets this page.
        page.path = "/api/v1/receipts/*";
        page.mode = devserver::FaultMode::Status;
        page.status = 200;
        page.body = "<html><body>Gateway says hello</body></html>";
        m_backEnd->server().faults().set(page);
        controller.downloadReceipt(0);
        QTRY_COMPARE(toasts.size(), 2);
        QCOMPARE(toasts.last(),
                 (std::pair<QString, QString>{
                     QStringLiteral("Failed to download receipt: the server did not send a PDF"),
                     QStringLiteral("error")}));
        // No file is left in Downloads for the refused body.
        QVERIFY(!QFile::exists(QDir(downloads).filePath(expected)));

        // A refusal shows the back end's message.
        page.status = 404;
        // The same fault, now a 404 with a JSON error body.
        page.body = R"({"success":false,"message":"Sale not found","code":"SALE_NOT_FOUND"})";
        m_backEnd->server().faults().set(page);
        controller.downloadReceipt(0);
        QTRY_COMPARE(toasts.size(), 3);
        // Only the message is compared.
        QCOMPARE(toasts.last().first, QStringLiteral("Sale not found"));
    }

    void theScreenShowsTheSalesWithoutQmlWarnings() {
        tavel::core::Session session(std::make_unique<tavel::core::MemorySecretStore>(),
                                     m_backEnd->baseUrl(), true);
        QVERIFY(QCoro::waitFor(tavel::testing::signIn(&session.api(), kOwner, kPassword)));
        // The style is set before the engine loads any control.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QQmlEngine engine;
        tavel::host::confineEngine(engine);
        QQmlComponent component(&engine);
        // An inline window gives the screen a required session and no toast target.
        component.setData("import QtQuick\nimport Tavel.Core\nimport Tavel.Selling\n"
                          "Window { id: w; width: 1280; height: 800; visible: true\n"
                          "  required property Session session\n"
                          "  SalesScreen { width: 1200; session: w.session; toasts: null } }",
                          QUrl(QStringLiteral("qrc:/tavel/test-sales.qml")));
        QStringList warnings;
        // Warnings are collected from here on, so both creation and teardown report into the list.
        QObject::connect(&engine, &QQmlEngine::warnings, this,
                         [&warnings](const QList<QQmlError> &errors) {
                             for (const QQmlError &error : errors)
                                 warnings << error.toString();
                         });
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> root(
            component.createWithInitialProperties({{"session", QVariant::fromValue(&session)}}));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY2(window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The screen's controller is found among the window's children, so the test can widen its
        // range.
        auto *controller = window->findChild<SalesController *>();
        QVERIFY(controller);
        controller->setTo(QDate::currentDate().addDays(1).toString(Qt::ISODate));
        QTRY_VERIFY(!controller->loading());
        // Waits until the row for the sale made in initTestCase appears, named by its id.
        QTRY_VERIFY(
            findItem(window->contentItem(), QStringLiteral("row-") + QString::number(m_saleId)));
        // The window is destroyed before the warnings are checked, so warnings from teardown count
        // too.
        root.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }
};

QTEST_MAIN(TestSales)
#include "tst_sales.moc"
