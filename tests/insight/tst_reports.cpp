// Reports: the accounting statements read from their answers, the reports screen over a fake
// service (the newest answer wins, failures, exports), the report PDFs, and the figures of the
// demo shop from the local back end (the trial balance and the balance sheet balance, the
// return's totals agree with the tax summary).

#include "core/MemorySecretStore.h"
#include "core/MutationBus.h"
#include "core/Session.h"
#include "insight/InsightService.h"
#include "insight/ReportContent.h"
#include "insight/ReportsController.h"
#include "insight/Statements.h"

#include "FakeInsightService.h"
#include "devserver/Db.h"
#include "devserver/DemoAccounts.h"
#include "support/LocalBackEnd.h"
#include "support/Steps.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>
#include <QXmlStreamReader>

using namespace tavel::insight;
using tavel::testing::FakeInsightService;

namespace {

QJsonObject json(const char *text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

using Toasts = QList<std::pair<QString, QString>>;

/// A reports screen over a fake service, signed in with every permission or none to export.
struct FakeScreen {
    // Builds the session, gives it a user and the fake service, and only then hands it to the
    // controller. With no other step, the sales report and the summary are then already requested,
    // which several tests rely on.
    explicit FakeScreen(bool mayExport = true)
        : session(std::make_unique<tavel::core::MemorySecretStore>(), QStringLiteral("http://x"),
                  true) {
        // Viewing is always granted. Export is granted only when mayExport is set, and the tally
        // test checks that canExport follows this flag and nothing else.
        QStringList permissions{QStringLiteral("reports:view")};
        if (mayExport)
            permissions << QStringLiteral("reports:export");
        session.store()->setCurrentUser(tavel::core::SignedInUser::fromJson(QJsonObject{
            {QStringLiteral("id"), QStringLiteral("1")},
            {QStringLiteral("role"), QStringLiteral("manager")},
            {QStringLiteral("permissions"), QJsonArray::fromStringList(permissions)}}));
        // The raw pointer is taken before ownership moves into the session, so it stays valid as
        // long as the session lives.
        auto fake = std::make_unique<FakeInsightService>();
        service = fake.get();
        session.addService(std::move(fake));
        controller = std::make_unique<ReportsController>();
        // The lambda holds this, so a FakeScreen must stay where it was built; the tests only keep
        // it as a local. Using the controller as the context object ends the connection when the
        // controller goes.
        QObject::connect(controller.get(), &ReportsController::notify, controller.get(),
                         [this](const QString &message, const QString &kind) {
                             toasts.append({message, kind});
                         });
        controller->setSession(&session);
    }
    // cardRows is a list of rows, each a list of card maps. Each value() call falls back to an
    // empty default, so a row or column out of range reads as an empty string and the comparison
    // fails instead of crashing.
    QString cardValue(int row, int column) const {
        return controller->cardRows()
            .value(row)
            .toList()
            .value(column)
            .toMap()
            .value(QStringLiteral("value"))
            .toString();
    }
    // Same walk as cardValue, reading the card's title instead of its value.
    QString cardTitle(int row, int column) const {
        return controller->cardRows()
            .value(row)
            .toList()
            .value(column)
            .toMap()
            .value(QStringLiteral("title"))
            .toString();
    }

    // The fields are destroyed in reverse order, so the controller goes before the session it was
    // given, and the session, which owns the fake, goes last.
    tavel::core::Session session;
    FakeInsightService *service = nullptr;
    std::unique_ptr<ReportsController> controller;
    // Each toast is kept as a message and kind pair, in the order notify fired.
    Toasts toasts;
};

// The first account carries both code and account_code, and both net_balance and balance, with
// credit_total as a string. The second has only the alternative names. This lets the reader's
// choice between fields be checked: code "1000" beats "X", and net_balance 0 beats balance 5.
const char *kTrialBalance = R"({"data": {"from_date": "2026-11-01", "to_date": "2026-11-30",
    "accounts": [
      {"code": "1000", "account_code": "X", "name": "Cash in Hand", "account_type": "asset",
       "debit_total": 500, "credit_total": "120.5", "net_balance": 0, "balance": 5},
      {"account_code": "2000", "account_name": "Accounts Payable", "account_type": "liability",
       "debit_total": 0, "credit_total": 379.5, "balance": -120.5}],
    "total_debits": 500, "total_credits": "500"}})";

} // namespace

// Runs four groups of tests. The statement readers get hand-written answers. The controller runs
// over the fake, where each request waits until a test passes or fails it. The PDFs are built
// directly, and the real figures come from a local back end.
class TestReports : public QObject {
    Q_OBJECT

private slots:
    // Test mode points the standard locations at test folders, so anything written during the run
    // stays out of the user's own folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // --- the statements as read --------------------------------------------------------------

    void trialBalanceTakesTheFirstFieldPresent() {
        // The answer is wrapped in "data", and the reader looks inside it, as the from date shows.
        const TrialBalance t = trialBalanceOf(json(kTrialBalance));
        QCOMPARE(t.fromDate, QStringLiteral("2026-11-01"));
        QCOMPARE(t.accounts.size(), 2);
        QCOMPARE(t.accounts[0].accountCode, QStringLiteral("1000"));
        QCOMPARE(t.accounts[0].balance, 0.0); // net_balance 0 wins over balance 5
        // A string amount such as "120.5" is read as the number 120.5.
        QCOMPARE(t.accounts[0].creditTotal, 120.5);
        QCOMPARE(t.accounts[1].accountCode, QStringLiteral("2000"));
        QCOMPARE(t.accounts[1].accountName, QStringLiteral("Accounts Payable"));
        QCOMPARE(t.accounts[1].balance, -120.5);
        // The total also arrives as the string "500" and is read as 500.
        QCOMPARE(t.totalCredits, 500.0);
        // Underscores become spaces and each word gets a capital letter.
        QCOMPARE(titleWords(QStringLiteral("current_asset")), QStringLiteral("Current Asset"));
    }

    void profitAndLossTotalsTheSectionsPresent() {
        // Both cost_of_goods_sold and financial_expenses go into the expenses list, while revenue
        // lines keep their own list.
        const ProfitAndLoss p = profitAndLossOf(json(R"({"from_date": "a", "to_date": "b",
            "revenue": {"lines": [{"code": "4000", "name": "Sales", "amount": 1000}], "total": 1000},
            "cost_of_goods_sold": {"lines": [{"code": "5000", "name": "COGS", "amount": 600}],
                                   "total": 600},
            "financial_expenses": {"lines": [{"code": "6000", "name": "Interest", "amount": "25"}],
                                   "total": 25},
            "net_profit": 999})"));
        QCOMPARE(p.revenue.size(), 1);
        QCOMPARE(p.revenue[0].creditTotal, 1000.0);
        // A revenue line's amount becomes its creditTotal, and the line is tagged REVENUE.
        QCOMPARE(p.revenue[0].accountType, QStringLiteral("REVENUE"));
        QCOMPARE(p.expenses.size(), 2);
        QCOMPARE(p.expenses[1].accountName, QStringLiteral("Interest"));
        // An expense line's amount becomes its debitTotal; here the string "25" is read as 25.
        QCOMPARE(p.expenses[1].debitTotal, 25.0);
        // The expenses total is the sum of the section totals present: 600 + 25 = 625.
        QCOMPARE(p.expensesTotal, 625.0);
        QCOMPARE(p.netProfit, 999.0); // as sent, not worked out again
    }

    void balanceSheetReadsBothEquityShapes() {
        // In this shape, equity is a bare list and the assets are split into current and fixed
        // sections, which are merged into one list in that order.
        const BalanceSheet listed = balanceSheetOf(json(R"({"as_of_date": "2026-11-30",
            "assets": {"current_assets": {"lines": [{"code": "1", "name": "Cash", "amount": 10}]},
                       "fixed_assets": {"lines": [{"code": "2", "name": "Shelves", "amount": 5}]},
                       "total": 15},
            "equity": [{"code": "3", "name": "Capital", "amount": 15}]})"));
        QCOMPARE(listed.assets.size(), 2);
        QCOMPARE(listed.assets[1].accountName, QStringLiteral("Shelves"));
        QCOMPARE(listed.equity.size(), 1);
        // A bare equity list has no total, and the lines are not summed into one: the Capital line
        // of 15 still leaves the total at 0.
        QCOMPARE(listed.equityTotal, 0.0);
        QVERIFY(!listed.balanced); // no is_balanced: not balanced

        // The second shape is wrapped in "data" and gives equity as a section whose total is taken
        // as sent.
        const BalanceSheet sectioned = balanceSheetOf(json(R"({"data": {"equity":
            {"lines": [{"code": "3", "name": "Capital", "amount": 15}], "total": 15},
            "is_balanced": true}})"));
        QCOMPARE(sectioned.equityTotal, 15.0);
        QVERIFY(sectioned.balanced);
    }

    // --- the screen over a fake service ----------------------------------------------------

    void aLateAnswerForAnEarlierKindIsDropped() {
        // Each setKind issues a request, so both the purchases and the returns answers are pending
        // at once.
        FakeScreen screen;
        screen.controller->setKind(QStringLiteral("purchases"));
        screen.controller->setKind(QStringLiteral("returns"));
        // Loading stays on while the answer for the newest kind is outstanding.
        QVERIFY(screen.controller->loading());
        screen.service->last(QStringLiteral("report:returns"))
            .pass(json(R"({"total_returns": 4, "total_refund_amount": 250,
                           "total_quantity_returned": 5.5})"));
        settle();
        QVERIFY(!screen.controller->loading());
        QCOMPARE(screen.cardTitle(0, 0), QStringLiteral("Total Returns"));
        QCOMPARE(screen.cardValue(0, 0), QStringLiteral("4"));
        // Counts are shown as whole numbers, while a quantity of 5.5 is shown with two decimals as
        // "5.50".
        QCOMPARE(screen.cardValue(0, 2), QStringLiteral("5.50"));

        // The purchases answer comes after: it is not shown under the returns title.
        screen.service->last(QStringLiteral("report:purchases"))
            .pass(json(R"({"total_purchases": 0})"));
        settle();
        QCOMPARE(screen.cardTitle(0, 0), QStringLiteral("Total Returns"));
        QCOMPARE(screen.cardValue(0, 0), QStringLiteral("4"));
        // The stale answer changes neither the report shown nor the loading flag.
        QVERIFY(screen.controller->hasReport());
        QVERIFY(!screen.controller->loading());
    }

    // A 401 keeps the report on screen and asks the user to sign in again. A 404 drops the report
    // without a toast. A server error or no connection (status 0) drops it and shows a failure
    // toast.
    void failuresOfALoad_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("toast");
        QTest::newRow("session expired") << 401 << true
                                         << QStringLiteral("Session expired. Please login again.");
        QTest::newRow("not found") << 404 << false << QString();
        QTest::newRow("server error") << 500 << false << QStringLiteral("Failed to load report");
        QTest::newRow("no connection") << 0 << false << QStringLiteral("Failed to load report");
    }

    void failuresOfALoad() {
        QFETCH(int, status);
        QFETCH(bool, kept);
        QFETCH(QString, toast);
        // A first successful load leaves a report on screen that the failed reload can either keep
        // or drop.
        FakeScreen screen;
        screen.controller->setKind(QStringLiteral("tax"));
        screen.service->last(QStringLiteral("report:tax"))
            .pass(json(R"({"total_gst_collected": 10, "net_gst_liability": -3})"));
        settle();
        // A negative liability is shown signed with two decimals: -3 becomes "-3.00".
        QCOMPARE(screen.cardValue(0, 2), QStringLiteral("-3.00"));
        // load() asks again for the kind already chosen, and this request is the one the row then
        // fails.
        screen.controller->load();
        screen.service->last(QStringLiteral("report:tax")).fail(status);
        settle();
        QCOMPARE(screen.controller->hasReport(), kept);
        // An empty string stands for no toast at all, which is what the 404 row expects.
        QCOMPARE(screen.toasts.isEmpty() ? QString() : screen.toasts.last().first, toast);
        // Once the report is dropped, the empty text names the kind being shown.
        if (!kept)
            QCOMPARE(screen.controller->emptyText(),
                     QStringLiteral("No tax data available for this period"));
    }

    // A whole to-date reloads the balance sheet, and the new request carries that date.
    void aChangedToDateReloadsTheBalanceSheetAsOfIt() {
        FakeScreen screen;
        screen.controller->setKind(QStringLiteral("balance_sheet"));
        screen.controller->setTo(QStringLiteral("2026-10-31"));
        QCOMPARE(screen.service->calls(QStringLiteral("report:balance_sheet")).last().to,
                 QStringLiteral("2026-10-31"));
        screen.controller->setTo(QStringLiteral("2026-10-3")); // not a whole date yet
        // There are two requests: one from setKind and one from the whole date. The partial date
        // adds none.
        QCOMPARE(screen.service->calls(QStringLiteral("report:balance_sheet")).size(), 2);
    }

    void theDataChangedSignalReloads() {
        FakeScreen screen;
        // Sales is the starting kind, so one sales report and one summary have already been
        // requested. The summary count below is checked against the same starting count.
        const qsizetype before = screen.service->calls(QStringLiteral("report:sales")).size();
        screen.session.mutations()->emitMutation(QStringLiteral("sale"));
        QCOMPARE(screen.service->calls(QStringLiteral("report:sales")).size(), before + 1);
        QCOMPARE(screen.service->calls(QStringLiteral("summary")).size(), before + 1);
    }

    // The empty text names sales before any answer arrives, since sales is the starting kind.
    void salesCardsComeFromTheSummary() {
        FakeScreen screen;
        QCOMPARE(screen.controller->emptyText(),
                 QStringLiteral("No sales data available for this period"));
        // The sales cards are filled from the summary answer, read from inside "data".
        screen.service->last(QStringLiteral("summary"))
            .pass(json(R"({"data": {"total_invoices": 0, "net_revenue": 0, "total_items_sold": 3}})"));
        settle();
        QCOMPARE(screen.cardValue(0, 0), QStringLiteral("0"));
        QCOMPARE(screen.cardValue(0, 3), QStringLiteral("0.00")); // average of no invoices
        // Row 1, column 2 shows total_items_sold, here 3.
        QCOMPARE(screen.cardValue(1, 2), QStringLiteral("3"));
        QCOMPARE(screen.cardValue(1, 3), QStringLiteral("-")); // the back end did not say

        // Changing the from-date asks for a new summary. Its answer now includes
        // price_changed_lines, so the "-" becomes "2".
        screen.controller->setFrom(QStringLiteral("2026-11-02"));
        screen.service->last(QStringLiteral("summary"))
            .pass(json(R"({"data": {"total_invoices": 4, "price_changed_lines": 2}})"));
        settle();
        QCOMPARE(screen.cardValue(1, 3), QStringLiteral("2"));
    }

    // The tally export is shown only for sales and purchases, and only when the user may export.
    // canExport itself depends on the permission alone.
    void tallyOnlyForSalesAndPurchasesWithTheRight_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("mayExport");
        QTest::addColumn<bool>("shown");
        QTest::newRow("sales") << "sales" << true << true;
        QTest::newRow("purchases") << "purchases" << true << true;
        QTest::newRow("inventory") << "inventory" << true << false;
        QTest::newRow("tax") << "tax" << true << false;
        QTest::newRow("trial balance") << "trial_balance" << true << false;
        QTest::newRow("sales, no right") << "sales" << false << false;
    }

    void tallyOnlyForSalesAndPurchasesWithTheRight() {
        QFETCH(QString, kind);
        QFETCH(bool, mayExport);
        QFETCH(bool, shown);
        FakeScreen screen(mayExport);
        screen.controller->setKind(kind);
        QCOMPARE(screen.controller->tallyShown(), shown);
        QCOMPARE(screen.controller->canExport(), mayExport);
    }

    // The tally export succeeds and is saved. The CSV export is refused with a 403 and a message,
    // so only one file is saved.
    void exportsSaveUnderTheirNames() {
        FakeScreen screen;
        screen.controller->setFrom(QStringLiteral("2026-11-01"));
        screen.controller->setTo(QStringLiteral("2026-11-30"));
        screen.service->last(QStringLiteral("report:sales")).pass(json(R"({"total_sales": 2})"));
        settle();
        screen.controller->exportTally();
        screen.service->last(QStringLiteral("tally:sales")).passBytes("<ENVELOPE/>");
        settle();
        screen.controller->exportCsv();
        screen.service->last(QStringLiteral("csv")).fail(403, QStringLiteral("Not allowed"));
        settle();
        QCOMPARE(screen.service->saved.size(), 1);
        // The tally name is built as tally_<kind>_<from>_<to>.xml from the loaded report's dates.
        QCOMPARE(screen.service->saved[0].name,
                 QStringLiteral("tally_sales_2026-11-01_2026-11-30.xml"));
        QCOMPARE(screen.toasts.value(0).first, QStringLiteral("Tally XML exported"));
        // A refused export shows the server's own message, with the kind "error".
        QCOMPARE(screen.toasts.value(1), std::pair(QStringLiteral("Not allowed"),
                                                   QStringLiteral("error")));
    }

    // The exports are made from the report on screen: dates typed since (a half-typed or
    // cleared box, a day not loaded yet) neither reach the files nor their names.
    void exportsUseTheRangeOfTheReportShown_data() {
        // Each row leaves the date boxes in a state that does not match the loaded report.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("to cleared") << "2026-11-01" << "";
        QTest::newRow("from half typed") << "2026-10-0" << "2026-11-30";
        QTest::newRow("both cleared") << "" << "";
    }

    // The note stays empty while the boxes match the report on screen. Once they differ, the note
    // names the range shown, and exporting remains possible.
    void exportsUseTheRangeOfTheReportShown() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        FakeScreen screen;
        screen.controller->setFrom(QStringLiteral("2026-11-01"));
        screen.controller->setTo(QStringLiteral("2026-11-30"));
        screen.service->last(QStringLiteral("report:sales")).pass(json(R"({"total_sales": 2})"));
        settle();
        QCOMPARE(screen.controller->shownRangeNote(), QString());
        screen.controller->setFrom(from);
        screen.controller->setTo(to);
        QVERIFY(screen.controller->exportReady());
        QCOMPARE(screen.controller->shownRangeNote(),
                 QStringLiteral("Showing 2026-11-01 to 2026-11-30; the exports use these dates"));

        // The CSV and tally exports go through the service. The PDF needs no request, as only the
        // other two answers are passed below and yet three files are saved.
        screen.controller->exportCsv();
        screen.controller->exportTally();
        screen.controller->exportPdf();
        QCOMPARE(screen.service->calls(QStringLiteral("csv")).last().from,
                 QStringLiteral("2026-11-01"));
        QCOMPARE(screen.service->calls(QStringLiteral("csv")).last().to,
                 QStringLiteral("2026-11-30"));
        QCOMPARE(screen.service->calls(QStringLiteral("tally:sales")).last().to,
                 QStringLiteral("2026-11-30"));
        screen.service->last(QStringLiteral("csv")).passBytes("a,b\n");
        screen.service->last(QStringLiteral("tally:sales")).passBytes("<ENVELOPE/>");
        settle();
        // The PDF is saved at once and the other files only as their answers settle, so the names
        // are sorted to make the comparison independent of that order.
        QStringList names;
        for (const auto &file : std::as_const(screen.service->saved))
            names << file.name;
        names.sort();
        // Each export has its own naming pattern, and all three use the loaded report's range.
        QCOMPARE(names, QStringList({QStringLiteral("orvin-sales-report-2026-11-01-to-2026-11-30.pdf"),
                                     QStringLiteral("profit-summary-2026-11-01-to-2026-11-30.csv"),
                                     QStringLiteral("tally_sales_2026-11-01_2026-11-30.xml")}));
    }

    // After a load finishes, exporting is ready. A new to-date starts another load, and exporting
    // stays off until it ends.
    void noExportWhileAReportLoads() {
        FakeScreen screen;
        screen.service->last(QStringLiteral("report:sales")).pass(json(R"({"total_sales": 2})"));
        settle();
        QVERIFY(screen.controller->exportReady());
        screen.controller->setTo(QStringLiteral("2026-11-15"));
        QVERIFY(screen.controller->loading());
        QVERIFY(!screen.controller->exportReady());
        // While loading, none of the three exports sends a request or saves a file, the PDF
        // included.
        screen.controller->exportCsv();
        screen.controller->exportTally();
        screen.controller->exportPdf();
        QVERIFY(screen.service->calls(QStringLiteral("csv")).isEmpty());
        QVERIFY(screen.service->calls(QStringLiteral("tally:sales")).isEmpty());
        QVERIFY(screen.service->saved.isEmpty());
    }

    // The controller saves a trial balance PDF, and the content must start with the PDF header
    // bytes.
    void theAccountingPdfsDrawTheirTables() {
        FakeScreen screen;
        screen.controller->setKind(QStringLiteral("trial_balance"));
        screen.service->last(QStringLiteral("report:trial_balance")).pass(json(kTrialBalance));
        settle();
        screen.controller->exportPdf();
        QCOMPARE(screen.toasts.last().first, QStringLiteral("PDF downloaded successfully"));
        QCOMPARE(screen.service->saved.size(), 1);
        QVERIFY(screen.service->saved[0].name.startsWith(u"orvin-trial_balance-report-"));
        QVERIFY(screen.service->saved[0].content.startsWith("%PDF"));

        // This gathers the text of every mark on every page, so a label can be looked for anywhere
        // in the document.
        const auto texts = [](const tavel::documents::ReportPdf &pdf) {
            QStringList all;
            for (int page = 0; page < pdf.pageCount(); ++page)
                for (const auto &mark : pdf.marks(page))
                    all << mark.text;
            return all;
        };
        // Calling reportPdf directly with empty from and to dates still draws the account names
        // from the answer.
        QVERIFY(texts(reportPdf(QStringLiteral("trial_balance"), {}, {}, json(kTrialBalance)))
                    .contains(QStringLiteral("Accounts Payable")));
        // A balance sheet with an empty equity list still draws the Equity label next to its asset
        // lines.
        const QStringList sheet = texts(reportPdf(
            QStringLiteral("balance_sheet"), {}, {},
            json(R"({"assets": {"current_assets": {"lines": [{"code": "1", "name": "Cash",
                     "amount": 10}]}, "total": 10}, "equity": [], "is_balanced": false})")));
        QVERIFY(sheet.contains(QStringLiteral("Cash")));
        QVERIFY(sheet.contains(QStringLiteral("Equity")));
    }

    // --- against the demo shop ---------------------------------------------------------------

    void theDemoShopsFiguresAgree() {
        // Signs in to a local back end as the demo shop owner and waits until sign-in completes.
        tavel::testing::LocalBackEnd backEnd(true);
        tavel::core::Session session(std::make_unique<tavel::core::MemorySecretStore>(),
                                     backEnd.baseUrl(), true);
        QVERIFY(QCoro::waitFor(tavel::testing::signIn(
            &session.api(), QString::fromUtf8(devserver::demo::kShopOwner.email),
            QString::fromUtf8(devserver::demo::kShopOwner.password))));
        InsightService *service = InsightService::of(&session);
        // The range covers the 120 days up to today, so it holds whatever the demo shop has
        // recorded in that window.
        const QString to = QDate::currentDate().toString(u"yyyy-MM-dd");
        const QString from = QDate::currentDate().addDays(-120).toString(u"yyyy-MM-dd");
        // The inner lambda is a coroutine with no captures and takes its arguments by value, so
        // they live in the coroutine frame. Any failure becomes an empty object, which then fails
        // the checks below instead of throwing out of the test. waitFor runs the event loop until
        // the task ends.
        const auto fetch = [&](const QString &kind) -> QJsonObject {
            const auto run = [](InsightService *s, QString k, QString f,
                                QString t) -> QCoro::Task<QJsonObject> {
                try {
                    co_return (co_await s->report(k, f, t)).toObject();
                } catch (...) {
                    co_return QJsonObject();
                }
            };
            return QCoro::waitFor(run(service, kind, from, to));
        };

        // Cost of goods sold needs what a unit cost when it was sold: kept on the line.
        QVERIFY(backEnd.server()
                    .db()
                    .queryOne("SELECT COUNT(*) AS n FROM sale_items WHERE unit_cost_paise > 0")
                    ->integer("n") > 0);

        // Totals are compared in hundredths, rounded to whole numbers. This keeps floating-point
        // noise out: 0.1 + 0.2 times 100 rounds to 30 on both sides.
        const TrialBalance trial = trialBalanceOf(fetch(QStringLiteral("trial_balance")));
        QVERIFY(trial.accounts.size() >= 8);
        QVERIFY(trial.totalDebits > 0);
        QCOMPARE(qRound64(trial.totalDebits * 100), qRound64(trial.totalCredits * 100));
        // The per-account debits must add up to the reported total debits.
        double debits = 0;
        for (const AccountLine &a : trial.accounts)
            debits += a.debitTotal;
        QCOMPARE(qRound64(debits * 100), qRound64(trial.totalDebits * 100));

        // The sheet must say it is balanced, and its assets must equal liabilities plus equity to
        // the hundredth.
        const BalanceSheet sheet = balanceSheetOf(fetch(QStringLiteral("balance_sheet")));
        QVERIFY(sheet.balanced);
        QVERIFY(sheet.assetsTotal > 0);
        QCOMPARE(qRound64(sheet.assetsTotal * 100),
                 qRound64((sheet.liabilitiesTotal + sheet.equityTotal) * 100));

        // The net profit sent by the back end must equal revenue minus expenses as read.
        const ProfitAndLoss profit = profitAndLossOf(fetch(QStringLiteral("profit_loss")));
        QVERIFY(profit.revenueTotal > 0);
        QCOMPARE(qRound64(profit.netProfit * 100),
                 qRound64((profit.revenueTotal - profit.expensesTotal) * 100));

        // The return lists the same bills as the tax summary adds up.
        const QJsonObject tax = fetch(QStringLiteral("tax"));
        // Same pattern as fetch, for the return. A failure gives an empty object, so the counts
        // below read as zero and fail.
        const auto gstr1 = [](InsightService *s, QString f, QString t) -> QCoro::Task<QJsonObject> {
            try {
                co_return (co_await s->gstr1(f, t)).toObject();
            } catch (...) {
                co_return QJsonObject();
            }
        };
        const QJsonObject summary =
            QCoro::waitFor(gstr1(service, from, to)).value(u"summary").toObject();
        // Both counts must be positive, so the demo data contains both kinds of bill.
        QVERIFY(summary.value(u"b2b_count").toInt() > 0);
        QVERIFY(summary.value(u"b2c_count").toInt() > 0);
        // Each pair names the same figure in the return summary and in the tax report. Only the
        // tax total uses a different key: total_tax against total_gst_collected.
        for (const auto &[mine, theirs] :
             {std::pair{"total_taxable", "total_taxable"}, std::pair{"total_tax", "total_gst_collected"},
              std::pair{"total_cgst", "total_cgst"}, std::pair{"total_sgst", "total_sgst"},
              std::pair{"total_igst", "total_igst"}})
            QCOMPARE(qRound64(summary.value(QLatin1StringView(mine)).toDouble() * 100),
                     qRound64(tax.value(QLatin1StringView(theirs)).toDouble() * 100));

        // The Tally file is well-formed XML.
        const auto tally = [](InsightService *s, QString f, QString t) -> QCoro::Task<QByteArray> {
            try {
                co_return co_await s->tallyXml(QStringLiteral("sales"), f, t);
            } catch (...) {
                co_return QByteArray();
            }
        };
        // The loop also stops on a parse error, so hasError is checked after it, and at least one
        // VOUCHER element must have been read.
        QXmlStreamReader xml(QCoro::waitFor(tally(service, from, to)));
        int vouchers = 0;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"VOUCHER")
                ++vouchers;
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(vouchers > 0);
    }
};

// This creates the application object whose event loop the settle calls and the coroutine waits
// depend on.
QTEST_MAIN(TestReports)
#include "tst_reports.moc"
