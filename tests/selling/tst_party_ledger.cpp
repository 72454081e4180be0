// The party ledger: its captions and figures, the opening balance it sends, the statement cut
// off at 500 entries, and the screen against a fake back end and the local one.

#include "core/MemorySecretStore.h"
#include "core/Session.h"
#include "selling/OutstandingModel.h"
#include "selling/PartyLedger.h"
#include "selling/PartyLedgerController.h"
#include "selling/PartyLedgerService.h"
#include "selling/records/LedgerRecords.h"
#include "selling/records/OutstandingRows.h"

#include "../support/LocalBackEnd.h"
#include "../support/Steps.h"
#include "devserver/Db.h"
#include "devserver/routes/Customers.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tavel::selling;
using tavel::core::Money;
using tavel::core::Session;

namespace {

// Lets test data be written as plain rupee amounts; every Money figure below goes through
// Money::fromRupees, so comparisons against rupees(x) match the values the code under test builds
// the same way.
Money rupees(double amount) {
    return Money::fromRupees(amount);
}

// Builds one statement row with a fixed entry date, so the date column reads the same on every
// run, and a description of "Entry " plus the id; debit, credit and running balance are given in
// rupees.
LedgerEntry entry(const char *id, const char *type, double debit, double credit,
                  double running) {
    LedgerEntry e;
    e.id = QString::fromLatin1(id);
    e.entryDate = QStringLiteral("2026-03-05");
    e.referenceType = QString::fromLatin1(type);
    e.description = QStringLiteral("Entry ") + e.id;
    e.debit = rupees(debit);
    e.credit = rupees(credit);
    e.runningBalance = rupees(running);
    return e;
}

// Brace initialisation fills LedgerSummary in member order, so the arguments must stay in the
// order total debit, total credit, closing balance, entry count.
LedgerSummary summaryOf(double debit, double credit, double closing, qint64 count) {
    return {rupees(debit), rupees(credit), rupees(closing), count};
}

/// Ends an opening balance the test left waiting.
class BalanceGate : public QObject {
    Q_OBJECT
signals:
    // Carries the outcome of one held opening-balance save: true lets held() finish, false makes
    // it throw.
    void answered(bool ok);
};

/// The ledger's back end: loads answer at once with what the test put in (or fail when told
/// to); an opening balance waits until the test answers it. Calls still waiting when it goes are
/// ended, so no coroutine is left behind.
class FakeLedgerService final : public PartyLedgerService {
    Q_OBJECT
public:
    // Keeps the arguments of one statement call, so a test can check which party, period and limit
    // the controller asked for.
    struct Request {
        QString type, id, from, to;
        int limit = 0;
    };

    // Returned by every statement call unless failLoads is set.
    LedgerStatement statementAnswer;
    // Left empty, summary() answers with no summary at all.
    std::optional<LedgerSummary> summaryAnswer;
    // Makes both statement and summary fail with a 500; customer lookups and opening balances are
    // not affected.
    bool failLoads = false;
    std::optional<CustomerRecord> customerAnswer;
    // One entry per statement call, in call order; its size counts the loads a test triggered.
    QList<Request> statements;
    QStringList customerLookups;
    QList<OpeningBalanceRequest> openingBalances;

    // Emits false on every gate still waiting, so each suspended held() resumes and throws instead
    // of staying parked once the fake is gone.
    ~FakeLedgerService() override {
        for (const auto &gate : std::as_const(m_gates))
            emit gate->answered(false);
    }

    /// Ends the opening balances waiting: saved, or refused.
    void answer(bool ok) {
        // The list is emptied before any signal goes out, so a save started while reacting to this
        // answer adds its gate to the fresh list and is left for a later answer.
        const auto gates = std::exchange(m_gates, {});
        for (const auto &gate : gates)
            emit gate->answered(ok);
        // Three rounds of the event loop let the resumed coroutines, and the controller's reaction
        // to them, run before the test reads the screen.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    QCoro::Task<LedgerStatement> statement(QString type, QString id, QString from, QString to,
                                           int limit) override {
        statements.append({type, id, from, to, limit});
        // The throw happens inside the coroutine, so the error surfaces when the controller awaits
        // the task, not out of this call.
        return failable(statementAnswer, failLoads);
    }
    // Both arguments are ignored; every summary call gets the same answer.
    QCoro::Task<std::optional<LedgerSummary>> summary(QString, QString) override {
        return failable(summaryAnswer, failLoads);
    }
    // The request is recorded at once, before any answer, and each save gets its own gate, so
    // every save in flight waits separately until answer() or the destructor ends it.
    QCoro::Task<> setOpeningBalance(OpeningBalanceRequest request) override {
        openingBalances.append(request);
        m_gates.append(std::make_shared<BalanceGate>());
        return held(m_gates.last());
    }
    // Records the id it was asked for; the lookup never fails and answers customerAnswer, which
    // may be empty.
    QCoro::Task<std::optional<CustomerRecord>> customer(QString id) override {
        customerLookups.append(id);
        return failable(customerAnswer, false);
    }

private:
    // The value is copied into the coroutine frame when the call is made, so changing the fake's
    // fields later does not alter a task already handed out.
    template <typename T> static QCoro::Task<T> failable(T value, bool fail) {
        if (fail)
            throw tavel::core::ApiError(QStringLiteral("Server error"), 500, std::nullopt);
        co_return value;
    }
    // Holds its own shared pointer, so the gate stays alive while it waits even after answer() has
    // emptied m_gates; a refusal becomes a 400 error with the message "Refused".
    static QCoro::Task<> held(std::shared_ptr<BalanceGate> gate) {
        const bool ok = co_await qCoro(gate.get(), &BalanceGate::answered);
        if (!ok)
            throw tavel::core::ApiError(QStringLiteral("Refused"), 400, std::nullopt);
    }

    // Gates of opening-balance saves not yet answered, oldest first.
    QList<std::shared_ptr<BalanceGate>> m_gates;
};

/// A ledger screen over the fake, with the toasts it asked for.
struct FakeScreen {
    // By default the screen shows customer "7". Ownership of the fake moves into the session, and
    // fake keeps a non-owning pointer that stays valid while the session lives.
    explicit FakeScreen(const QString &type = QStringLiteral("customer"),
                        const QString &id = QStringLiteral("7")) {
        auto service = std::make_unique<FakeLedgerService>();
        fake = service.get();
        session.addService(std::move(service));
        controller.setSession(&session);
        controller.setPartyType(type);
        controller.setPartyId(id);
        // The connection uses the controller as context, so it goes away with the controller and
        // never writes into a destroyed toasts list.
        QObject::connect(&controller, &PartyLedgerController::notify, &controller,
                         [this](const QString &message, const QString &kind) {
                             toasts.append({message, kind});
                         });
    }

    // Returns once loading is false; because QVERIFY returns from this function on timeout, a
    // caller carries on after a failed wait, and its own checks then fail.
    void load() {
        controller.load();
        QVERIFY(QTest::qWaitFor([this] { return !controller.loading(); }));
    }

    // An empty string when no toast came, so rows that expect no toast compare against "".
    QString lastToast() const { return toasts.isEmpty() ? QString() : toasts.last().first; }

    // Members are destroyed in reverse order, so the controller goes before the session and the
    // fake service the session owns outlives every call the controller made.
    Session session{std::make_unique<tavel::core::MemorySecretStore>(),
                    QStringLiteral("http://localhost:1"), true};
    FakeLedgerService *fake = nullptr;
    PartyLedgerController controller;
    QList<std::pair<QString, QString>> toasts;
};

} // namespace

class TestPartyLedger : public QObject {
    Q_OBJECT

private slots:
    // Test mode makes QStandardPaths hand out test locations instead of the user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The sign of the closing balance picks caption and tone, read from the shop's side: a
    // positive customer balance is receivable, a positive supplier balance is overpaid. The value
    // shows only the size, with two decimals, so -1500 reads "1500.00".
    void closingBalanceCaptions_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("closing");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("tone");

        QTest::newRow("customer owes") << "customer" << 1500.0 << "1500.00" << "Receivable"
                                       << "success";
        QTest::newRow("customer settled") << "customer" << 0.0 << "0.00" << "Settled" << "";
        QTest::newRow("shop owes customer") << "customer" << -1500.0 << "1500.00" << "You owe"
                                            << "error";
        QTest::newRow("supplier overpaid") << "supplier" << 250.5 << "250.50" << "You overpaid"
                                           << "success";
        QTest::newRow("supplier settled") << "supplier" << 0.0 << "0.00" << "Settled" << "";
        QTest::newRow("supplier payable") << "supplier" << -1500.0 << "1500.00" << "Payable"
                                          << "error";
    }

    // Only the closing card's value, caption and tone vary here; the first two captions depend on
    // the party type alone, and the fourth card shows the entry count.
    void closingBalanceCaptions() {
        QFETCH(QString, type);
        QFETCH(double, closing);
        QFETCH(QString, value);
        QFETCH(QString, caption);
        QFETCH(QString, tone);

        // Debit 10, credit 20 and count 4 stay fixed so only the closing balance changes between
        // rows.
        const QList<ledger::Card> cards =
            ledger::cards(type, summaryOf(10, 20, closing, 4));
        QCOMPARE(cards.size(), 4);
        QCOMPARE(cards[2].title, QStringLiteral("Closing Balance"));
        QCOMPARE(cards[2].value, value);
        QCOMPARE(cards[2].caption, caption);
        QCOMPARE(cards[2].tone, tone);
        const bool supplier = type == u"supplier";
        QCOMPARE(cards[0].caption, supplier ? QStringLiteral("Payments made")
                                            : QStringLiteral("Sales billed"));
        QCOMPARE(cards[1].caption, supplier ? QStringLiteral("Purchases received")
                                            : QStringLiteral("Receipts + returns"));
        QCOMPARE(cards[3].value, QStringLiteral("4"));
        QCOMPARE(cards[3].caption, QStringLiteral("All time"));
    }

    // The title uses the party's name when there is one and otherwise the type's caption; an empty
    // type is captioned as a customer.
    void headerTexts() {
        QCOMPARE(ledger::title(QStringLiteral("customer"), QStringLiteral("Asha Patil")),
                 QStringLiteral("Asha Patil Ledger"));
        QCOMPARE(ledger::title(QStringLiteral("customer"), {}), QStringLiteral("Customer Ledger"));
        QCOMPARE(ledger::title(QString(), {}), QStringLiteral("Customer Ledger"));
        QCOMPARE(ledger::title(QStringLiteral("supplier"), {}), QStringLiteral("Supplier Ledger"));
        QCOMPARE(ledger::subtitle(QStringLiteral("supplier")),
                 QStringLiteral("Supplier Running Account"));
        QCOMPARE(ledger::openingBalanceHint(QStringLiteral("supplier")),
                 QStringLiteral("Enter a positive amount if the supplier owes you money. Enter a "
                                "negative amount if you owe the supplier money."));
    }

    // Row 0 checks a negative balance: running -200 is shown as "200.00" with "(Cr)" and the error
    // tone, and a zero debit shows a dash.
    void entryRowsReadAsTheStatement() {
        FakeScreen screen;
        screen.fake->statementAnswer.entries = {
            entry("1", "opening_balance", 0, 200, -200),
            entry("2", "credit_note", 0, 0, 0),
            entry("3", "stock transfer", 350.5, 0, 350.5),
        };
        screen.fake->summaryAnswer = summaryOf(350.5, 200, 150.5, 3);
        screen.load();

        // The entries model is read by row and role name, as the screen reads it.
        auto *rows = screen.controller.entries();
        QCOMPARE(rows->count(), 3);
        QCOMPARE(rows->value(0, QStringLiteral("type")).toString(),
                 QStringLiteral("Opening Balance"));
        QCOMPARE(rows->value(0, QStringLiteral("balance")).toString(), QStringLiteral("200.00"));
        QCOMPARE(rows->value(0, QStringLiteral("balanceSuffix")).toString(),
                 QStringLiteral("(Cr)"));
        QCOMPARE(rows->value(0, QStringLiteral("balanceTone")).toString(), QStringLiteral("error"));
        QCOMPARE(rows->value(0, QStringLiteral("debit")).toString(), QStringLiteral("—"));
        QCOMPARE(rows->value(0, QStringLiteral("credit")).toString(), QStringLiteral("200.00"));
        // The ISO entry date is shown as day, short month name and year.
        QCOMPARE(rows->value(0, QStringLiteral("date")).toString(), QStringLiteral("05 Mar 2026"));
        // Nothing either way, and a plain zero balance.
        QCOMPARE(rows->value(1, QStringLiteral("type")).toString(), QStringLiteral("Credit Note"));
        QCOMPARE(rows->value(1, QStringLiteral("debit")).toString(), QStringLiteral("—"));
        QCOMPARE(rows->value(1, QStringLiteral("credit")).toString(), QStringLiteral("—"));
        QCOMPARE(rows->value(1, QStringLiteral("balance")).toString(), QStringLiteral("0.00"));
        QCOMPARE(rows->value(1, QStringLiteral("balanceTone")).toString(), QString());
        QCOMPARE(rows->value(1, QStringLiteral("balanceSuffix")).toString(), QString());
        // A kind the labels do not know is shown as received, capitalised.
        QCOMPARE(rows->value(2, QStringLiteral("type")).toString(),
                 QStringLiteral("Stock Transfer"));
        QCOMPARE(rows->value(2, QStringLiteral("balanceTone")).toString(),
                 QStringLiteral("success"));
        // Three entries with no statement total give a plain heading and no cut-off note.
        QCOMPARE(screen.controller.entriesHeading(), QStringLiteral("3 entries"));
        QVERIFY(screen.controller.cutOffNote().isEmpty());
    }

    // The back end sends numbers as strings and ids as numbers: the numeric id 9 becomes "9",
    // "1250.5" becomes rupees, a null credit becomes zero Money, and the total "1" becomes 1.
    void recordsReadNumbersAndTexts() {
        const auto statement = LedgerStatement::fromJson(QJsonDocument::fromJson(R"({"data":[
            {"id":9,"entry_date":"2026-03-05T10:00:00Z","reference_type":"sale",
             "description":"Invoice 1","debit":"1250.5","credit":null,"running_balance":"-0.5"}],
            "pagination":{"total":"1"}})").object());
        QVERIFY(statement);
        QCOMPARE(statement->entries.size(), 1);
        QCOMPARE(statement->entries[0].id, QStringLiteral("9"));
        QCOMPARE(statement->entries[0].debit, rupees(1250.5));
        QCOMPARE(statement->entries[0].credit, Money());
        QCOMPARE(statement->entries[0].runningBalance, rupees(-0.5));
        QCOMPARE(statement->total, std::optional<qint64>(1));

        // A reply without a data object gives no summary; inside one, fields that are missing
        // default to zero.
        QVERIFY(!LedgerSummary::fromJson(QJsonDocument::fromJson(R"({"success":true})").object()));
        const auto summary = LedgerSummary::fromJson(
            QJsonDocument::fromJson(R"({"data":{"closing_balance":"-1500"}})").object());
        QVERIFY(summary);
        QCOMPARE(summary->closingBalance, rupees(-1500));
        QCOMPARE(summary->totalDebit, Money());
        QCOMPARE(summary->entryCount, 0);
    }

    // Exactly ledger::entryLimit rows come back while the statement claims 650, which is what
    // makes the screen say it cut the list off.
    void statementCutOffSaysSoAndGivesTheClosingBalance() {
        FakeScreen screen;
        for (int i = 0; i < ledger::entryLimit; ++i)
            screen.fake->statementAnswer.entries.append(entry("e", "sale", 10, 0, 10.0 * (i + 1)));
        screen.fake->statementAnswer.total = 650;
        // The summary counts 812 entries, more than the statement's 650; the count card shows the
        // summary's figure, while the heading uses the statement total.
        screen.fake->summaryAnswer = summaryOf(9000, 10500, -1500, 812);
        screen.load();

        // The controller asks for at most 500 entries, the same number as ledger::entryLimit.
        QCOMPARE(screen.fake->statements.last().limit, 500);
        QCOMPARE(screen.controller.entriesHeading(), QStringLiteral("first 500 of 650 entries"));
        const QString note = screen.controller.cutOffNote();
        QVERIFY2(note.contains(u"first 500 of 650"), qPrintable(note));
        // A closing balance of -1500 appears in the note as its size followed by "(Cr)".
        QVERIFY2(note.contains(QStringLiteral("Closing balance (all time): ₹1500.00 (Cr)")),
                 qPrintable(note));
        QCOMPARE(screen.controller.cards()[3].toMap()[QStringLiteral("value")].toString(),
                 QStringLiteral("812"));
    }

    // The id arrives encoded as it was in the route, "c%2F7", and is decoded to "c/7" before any
    // call; until the lookup answers, the title is the type's caption.
    void partyComesFromTheRouteAndNamesTheTitle() {
        FakeScreen screen(QStringLiteral("customer"), QStringLiteral("c%2F7"));
        screen.fake->customerAnswer = CustomerRecord{};
        screen.fake->customerAnswer->name = QStringLiteral("Asha Patil");
        QCOMPARE(screen.controller.title(), QStringLiteral("Customer Ledger"));
        screen.load();
        QCOMPARE(screen.fake->statements.last().id, QStringLiteral("c/7"));
        QCOMPARE(screen.fake->customerLookups, QStringList{QStringLiteral("c/7")});
        // The name comes from the customer lookup, so the test waits for the title to change
        // rather than reading it straight after load.
        QVERIFY(QTest::qWaitFor(
            [&] { return screen.controller.title() == u"Asha Patil Ledger"; }));

        // Each part of an address is encoded on the way out, so "/" stays inside its segment.
        QCOMPARE(ledger::screenPath(QStringLiteral("customer"), QStringLiteral("c/7")),
                 QStringLiteral("/party-ledger/customer/c%2F7"));
        // A space becomes %20 and "?" becomes %3F, so neither can end the path early.
        QCOMPARE(ledger::statementPath(QStringLiteral("supplier"), QStringLiteral("a b?")),
                 QStringLiteral("/api/v1/party-ledger/supplier/a%20b%3F"));

        // Suppliers are not looked up; another party starts over.
        screen.controller.setPartyType(QStringLiteral("supplier"));
        // Changing the party type reloads on its own; the test calls no load() here.
        QVERIFY(QTest::qWaitFor([&] { return !screen.controller.loading(); }));
        QCOMPARE(screen.controller.title(), QStringLiteral("Supplier Ledger"));
        // Still one lookup: the supplier load asked for no customer.
        QCOMPARE(screen.fake->customerLookups.size(), 1);
        QCOMPARE(screen.fake->statements.last().type, QStringLiteral("supplier"));
    }

    void changingThePeriodReloads() {
        FakeScreen screen;
        screen.load();
        const int loads = screen.fake->statements.size();
        // The first load uses the period the controller starts with.
        QCOMPARE(screen.fake->statements.last().from, screen.controller.from());
        // A date half typed asks for nothing; a whole one reloads.
        screen.controller.setFrom(QStringLiteral("2026-0"));
        // The half-typed date triggered no statement call.
        QCOMPARE(screen.fake->statements.size(), loads);
        screen.controller.setFrom(QStringLiteral("2026-01-01"));
        QVERIFY(QTest::qWaitFor([&] { return !screen.controller.loading(); }));
        QCOMPARE(screen.fake->statements.size(), loads + 1);
        QCOMPARE(screen.fake->statements.last().from, QStringLiteral("2026-01-01"));
        QCOMPARE(screen.fake->statements.last().to, screen.controller.to());
    }

    // A failed refresh toasts but leaves the earlier rows and summary on screen.
    void failedLoadKeepsWhatWasShown() {
        FakeScreen screen;
        screen.fake->statementAnswer.entries = {entry("1", "sale", 100, 0, 100)};
        screen.fake->summaryAnswer = summaryOf(100, 0, 100, 1);
        screen.load();
        // Set after the first load, so only the refresh fails.
        screen.fake->failLoads = true;
        screen.controller.refresh();
        QVERIFY(QTest::qWaitFor([&] { return !screen.controller.loading(); }));
        QCOMPARE(screen.lastToast(), QStringLiteral("Failed to load party ledger"));
        QCOMPARE(screen.controller.entries()->count(), 1);
        QCOMPARE(screen.controller.summary()->closingBalance, rupees(100));
    }

    // Empty and blank text send nothing and say nothing; a lone minus or trailing letters send
    // nothing but toast; paise survive as 5000.75.
    void openingBalanceSent_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("toast");

        QTest::newRow("owed by the shop") << "-2000" << true << -2000.0 << "";
        QTest::newRow("settled") << "0" << true << 0.0 << "";
        QTest::newRow("paise") << "5000.75" << true << 5000.75 << "";
        QTest::newRow("empty") << "" << false << 0.0 << "";
        QTest::newRow("blank") << "  " << false << 0.0 << "";
        QTest::newRow("minus alone") << "-" << false << 0.0 << "Enter a valid amount";
        QTest::newRow("not a number") << "12abc" << false << 0.0 << "Enter a valid amount";
    }

    // Each row opens the panel, sets the as-of date, types the text and saves; a row that is not
    // sent ends with the panel still open.
    void openingBalanceSent() {
        QFETCH(QString, typed);
        QFETCH(bool, sent);
        QFETCH(double, balance);
        QFETCH(QString, toast);

        FakeScreen screen;
        screen.load();
        screen.controller.togglePanel();
        screen.controller.setAsOfDate(QStringLiteral("2026-04-01"));
        screen.controller.setBalanceText(typed);
        screen.controller.saveOpeningBalance();
        // The request is recorded synchronously by the fake, so its count can be checked before
        // any answer.
        QCOMPARE(screen.fake->openingBalances.size(), sent ? 1 : 0);
        QCOMPARE(screen.lastToast(), toast);
        if (!sent) {
            QVERIFY(screen.controller.panelOpen());
            return;
        }
        // The expected request lists party type, id, balance and as-of date, and is compared whole
        // with operator==.
        const OpeningBalanceRequest expected{QStringLiteral("customer"), QStringLiteral("7"),
                                             rupees(balance), QStringLiteral("2026-04-01")};
        QCOMPARE(screen.fake->openingBalances.first(), expected);
        // The JSON carries the balance as a number equal to the typed amount.
        QCOMPARE(screen.fake->openingBalances.first().toJson().value(u"balance").toDouble(),
                 balance);
        // Still saving, because the fake's gate is never answered in this test; the fake's
        // destructor refuses it when the screen goes away.
        QVERIFY(screen.controller.saving());
        QCOMPARE(screen.controller.saveText(), QStringLiteral("Saving…"));
    }

    // Both outcomes run on one screen: a refusal first, then a successful save of the same text.
    void openingBalanceAnswered() {
        FakeScreen screen;
        screen.load();
        screen.controller.togglePanel();
        screen.controller.setBalanceText(QStringLiteral("1200"));

        // Refused: the panel keeps what was typed, whatever the back end said.
        screen.controller.saveOpeningBalance();
        // The fake refuses with a 400 and the message "Refused"; the toast shown is the
        // controller's own text.
        screen.fake->answer(false);
        QCOMPARE(screen.lastToast(), QStringLiteral("Failed to save opening balance"));
        QVERIFY(screen.controller.panelOpen());
        QCOMPARE(screen.controller.balanceText(), QStringLiteral("1200"));
        QVERIFY(!screen.controller.saving());

        // Saved: the panel closes empty, the date stays, and the figures load again.
        const QString asOf = screen.controller.asOfDate();
        // The load count is taken before the save so the reload that follows a success can be
        // seen.
        const int loads = screen.fake->statements.size();
        screen.controller.saveOpeningBalance();
        screen.fake->answer(true);
        QCOMPARE(screen.lastToast(), QStringLiteral("Opening balance saved"));
        QVERIFY(!screen.controller.panelOpen());
        QVERIFY(screen.controller.balanceText().isEmpty());
        QCOMPARE(screen.controller.asOfDate(), asOf);
        // The reload starts only after the save ends, so the test waits for it instead of checking
        // at once.
        QVERIFY(QTest::qWaitFor([&] { return screen.fake->statements.size() == loads + 1; }));
    }

    // A customer id is encoded into the path, "c/1" becoming "c%2F1"; a row without a customer id
    // gets no link; a numeric supplier_id of 42 reads as "42".
    void outstandingRowsLinkToTheirParty() {
        const auto receivables = readReceivables(R"({"data":[
            {"sale_id":"1","sale_number":"INV-1","customer_id":"c/1","customer_name":"Asha",
             "balance_due":10,"payment_status":"unpaid"},
            {"sale_id":"2","sale_number":"INV-2","balance_due":5,"payment_status":"unpaid"}]})");
        QVERIFY(receivables);
        QCOMPARE(OutstandingLine::of(receivables->rows[0]).ledgerPath,
                 QStringLiteral("/party-ledger/customer/c%2F1"));
        QVERIFY(OutstandingLine::of(receivables->rows[1]).ledgerPath.isEmpty()); // walk-in
        const auto payables = readPayables(R"({"data":[{"purchase_id":"9","supplier_id":42,
            "balance_due":10,"payment_status":"pending"}]})");
        QVERIFY(payables);
        QCOMPARE(OutstandingLine::of(payables->rows[0]).ledgerPath,
                 QStringLiteral("/party-ledger/supplier/42"));
    }

    void statementPdfIsDrawnWithTheKit() {
        QList<LedgerEntry> entries;
        for (int i = 0; i < 40; ++i)
            entries.append(entry("e", "sale", 10, 0, 10.0 * (i + 1)));
        const auto summary = summaryOf(400, 0, -25, 40);
        // The arguments are the title, party type, period start and end, the entries shown, the
        // total in the period (60) and the summary.
        const tavel::documents::ReportPdf pdf =
            ledger::statementPdf(QStringLiteral("Asha Patil Ledger"), QStringLiteral("customer"),
                                 QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31"),
                                 entries, 60, summary);
        QCOMPARE(pdf.pageCount(), 2); // 40 rows and the note do not fit on one A4 page
        // Text marks are collected from every page, since the note and the totals can land on the
        // second.
        QStringList texts;
        for (int page = 0; page < pdf.pageCount(); ++page)
            for (const auto &mark : pdf.marks(page))
                if (mark.type == tavel::documents::ReportMark::Type::Text)
                    texts << mark.text;
        QVERIFY(texts.contains(QStringLiteral("Asha Patil Ledger")));
        QVERIFY(texts.contains(QStringLiteral("25.00 (Cr)")));
        // A closing balance of -25 for a customer is captioned "You owe" and shown as "25.00
        // (Cr)".
        QVERIFY(texts.contains(QStringLiteral("Closing Balance · You owe")));
        QVERIFY(texts.contains(QStringLiteral("Balance (₹)")));
        QVERIFY(texts.contains(QStringLiteral("Showing the first 40 of 60 entries in this period")));

        // The second half saves through the controller, with no summary set, into a temporary
        // folder.
        FakeScreen screen;
        screen.fake->statementAnswer.entries = entries;
        screen.load();
        // The folder and what is written into it are removed when it goes out of scope.
        QTemporaryDir folder;
        screen.controller.setDownloadDirectory(folder.path());
        screen.controller.saveStatementPdf();
        QCOMPARE(screen.toasts.last().second, QStringLiteral("success"));
        const QStringList files = QDir(folder.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        // The file name starts with the party type and id; the rest of the name is not checked.
        QVERIFY2(files.first().startsWith(u"statement-customer-7-"), qPrintable(files.first()));
        QFile file(folder.filePath(files.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A PDF file begins with the bytes "%PDF-".
        QVERIFY(file.read(5) == "%PDF-");
    }

    // Runs the screen against the local back end: a tenant, an owner and one customer are created
    // straight in its database, then the session signs in as that owner.
    void againstTheLocalBackEnd() {
        tavel::testing::LocalBackEnd backEnd;
        const auto tenant = backEnd.server().createTenant("Ledger Shop");
        backEnd.server().createUser(tenant, "owner@ledger.test", "Ledger@Pass1", "owner");
        devserver::customers::NewCustomer asha;
        asha.name = "Asha Patil";
        const auto customer =
            devserver::customers::createCustomer(backEnd.server().db(), tenant, asha);

        Session session(std::make_unique<tavel::core::MemorySecretStore>(), backEnd.baseUrl(),
                        true);
        // waitFor runs the sign-in coroutine to its end, and QVERIFY checks the value it returns.
        QVERIFY(QCoro::waitFor(tavel::testing::signIn(&session.api(),
                                                      QStringLiteral("owner@ledger.test"),
                                                      QStringLiteral("Ledger@Pass1"))));
        PartyLedgerController controller;
        QStringList toasts;
        QObject::connect(&controller, &PartyLedgerController::notify, &controller,
                         [&](const QString &message, const QString &) { toasts << message; });
        controller.setSession(&session);
        controller.setPartyType(QStringLiteral("customer"));
        // The back end gives the customer's id as a number; the screen takes it as text.
        controller.setPartyId(QString::number(customer));
        controller.load();
        // The title changes once the lookup finds the new customer's name.
        QVERIFY(QTest::qWaitFor([&] { return controller.title() == u"Asha Patil Ledger"; }));
        QVERIFY(QTest::qWaitFor([&] { return !controller.loading(); }));
        // A new customer has no entries yet.
        QCOMPARE(controller.entries()->count(), 0);

        // Set twice: the second replaces the first.
        for (const char *typed : {"5000", "-2000.50"}) {
            // The panel is opened on each pass, because a successful save closes it.
            controller.togglePanel();
            controller.setBalanceText(QString::fromLatin1(typed));
            controller.saveOpeningBalance();
            // A successful save is followed by a reload, so the test waits for the save to end and
            // then for the load.
            QVERIFY(QTest::qWaitFor([&] { return !controller.saving(); }));
            QCOMPARE(toasts.last(), QStringLiteral("Opening balance saved"));
            QVERIFY(QTest::qWaitFor([&] { return !controller.loading(); }));
        }
        // One entry after two saves: -2000.50 is shown as "2000.50" with "(Cr)", and the closing
        // balance and its caption follow it.
        QCOMPARE(controller.entries()->count(), 1);
        QCOMPARE(controller.entries()->value(0, QStringLiteral("type")).toString(),
                 QStringLiteral("Opening Balance"));
        QCOMPARE(controller.entries()->value(0, QStringLiteral("balance")).toString(),
                 QStringLiteral("2000.50"));
        QCOMPARE(controller.entries()->value(0, QStringLiteral("balanceSuffix")).toString(),
                 QStringLiteral("(Cr)"));
        QCOMPARE(controller.summary()->closingBalance, rupees(-2000.5));
        QCOMPARE(controller.cards()[2].toMap()[QStringLiteral("caption")].toString(),
                 QStringLiteral("You owe"));

        // A party of no one: the figures fail to load and say so.
        controller.setPartyId(QStringLiteral("999999"));
        // Changing the party id reloads on its own; for an id no party has, the load fails with
        // the usual toast.
        QVERIFY(QTest::qWaitFor([&] { return !controller.loading(); }));
        QCOMPARE(toasts.last(), QStringLiteral("Failed to load party ledger"));
        // No customer is found, so the title falls back to the type's caption.
        QCOMPARE(controller.title(), QStringLiteral("Customer Ledger"));
    }
};

// QTEST_MAIN creates the application object and runs each private slot; the moc include is needed
// because Q_OBJECT classes are declared in this source file.
QTEST_MAIN(TestPartyLedger)
#include "tst_party_ledger.moc"
