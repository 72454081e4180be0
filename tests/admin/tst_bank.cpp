// Bank reconciliation: statement files decoded and read, entries matched against payments, a
// statement imported twice, and the screen over a fake service. The banks' layouts and the rows
// that are no entry are read in tests/devserver/tst_bank_statements.cpp.

#include "admin/BankController.h"
#include "admin/BankRecord.h"
#include "core/MemorySecretStore.h"
#include "core/Session.h"
#include "devserver/Db.h"
#include "devserver/JsonReply.h"
#include "devserver/Server.h"
#include "devserver/routes/Bank.h"
#include "devserver/routes/Payments.h"

#include "FakeBankService.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QFile>
#include <QJsonObject>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTest>

using namespace tavel::admin;
using tavel::testing::FakeBankService;
namespace sb = devserver::bank;
namespace ab = tavel::admin::bank;
namespace bd = devserver::businessday;
using nlohmann::json;

namespace {

/// The entries of a statement as "date credit debit balance|description|reference" lines.
QStringList entries(const std::string &text) {
    QStringList out;
    for (const sb::StatementLine &l : sb::readStatement(text).lines)
        out << QStringLiteral("%1 %2 %3 %4|%5|%6")
                   .arg(QString::fromStdString(l.date))
                   .arg(l.credit)
                   .arg(l.debit)
                   .arg(l.balance ? QString::number(*l.balance) : QStringLiteral("-"),
                        QString::fromStdString(l.description), QString::fromStdString(l.reference));
    return out;
}

bd::Day day(const char *iso) {
    return *bd::parse(iso);
}

struct Screen {
    explicit Screen(const QString &role = QStringLiteral("owner"))
        : session(std::make_unique<tavel::core::MemorySecretStore>(), QStringLiteral("http://x"), true) {
        tavel::core::SignedInUser user;
        user.id = QStringLiteral("1");
        user.role = role;
        session.store()->setCurrentUser(user);
        auto fake = std::make_unique<FakeBankService>();
        service = fake.get();
        session.addService(std::move(fake));
        controller.setSession(&session);
        QObject::connect(&controller, &BankController::notify, &controller,
                         [this](const QString &message, const QString &kind) {
                             toasts.append({message, kind});
                         });
    }

    tavel::core::Session session;
    FakeBankService *service = nullptr;
    BankController controller;
    QList<std::pair<QString, QString>> toasts;
};

BankTransaction entry(const char *id, const char *status) {
    BankTransaction t;
    t.id = QString::fromLatin1(id);
    t.date = QStringLiteral("2026-11-02");
    t.description = QStringLiteral("UPI-RAVI");
    t.credit = tavel::core::Money::fromPaise(125000);
    t.matchStatus = QString::fromLatin1(status);
    return t;
}

} // namespace

class TestBank : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void statementIsRead_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected");
        const QStringList one{"2026-11-01 125000 0 5125000|UPI-RAVI, INV-7|R1"};
        QTest::newRow("comma, day-first")
            << QByteArray("Date,Narration,Ref No,Withdrawal,Deposit,Balance\n"
                          "01/11/2026,\"UPI-RAVI, INV-7\",R1,,\"1,250.00\",\"51,250.00\"\n")
            << one;
        QTest::newRow("byte-order mark, semicolon, ISO, any case")
            << QByteArray("\xEF\xBB\xBF" "DATE;DESCRIPTION;CHQ NO;DEBIT;CREDIT;BALANCE\r\n"
                          "2026-11-01;UPI-RAVI, INV-7;R1;;1250;51250.00\r\n")
            << one;
        QTest::newRow("tab, value date, two-digit year")
            << QByteArray("Value Date\tNarration\tRef No\tWithdrawal Amt.\tDeposit Amt.\tClosing Balance\n"
                          "01-11-26\tUPI-RAVI, INV-7\tR1\t\t1250.0\t51250\n")
            << one;
        QTest::newRow("bar, month name, lines before the header")
            << QByteArray("Account No: 0042\nPeriod: Nov 2026\n\n"
                          "Txn Date|Particulars|Reference|Debit|Credit|Balance\n"
                          "1 Nov 2026|UPI-RAVI, INV-7|R1||1,250.00|51,250.00\n")
            << one;
        QTest::newRow("quoted narration over two lines, doubled quotes")
            << QByteArray("Date,Narration,Ref No,Withdrawal,Deposit,Balance\n"
                          "01/11/2026,\"POS \"\"METRO\"\"\nPUNE\",R2,\"2,000.50\",,\n")
            << QStringList{"2026-11-01 0 200050 -|POS \"METRO\"\nPUNE|R2"};
        QTest::newRow("amount with Dr/Cr, overdrawn balance")
            << QByteArray("Tran Date,Particulars,Chq/Ref Number,Amount,Dr/Cr,Balance\n"
                          "2026-11-04,CLG CHQ,457,\"22,000.00\",DR,\"-1,18,501.00 Dr\"\n")
            << QStringList{"2026-11-04 0 2200000 -11850100|CLG CHQ|457"};
        QTest::newRow("blank and decoration lines skipped")
            << QByteArray("Date,Narration,Ref No,Withdrawal,Deposit,Balance\n"
                          "********,,,,,\n\n"
                          "01/11/2026,\"UPI-RAVI, INV-7\",R1,,1250,51250\n")
            << one;
    }
    void statementIsRead() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        QCOMPARE(entries(text.toStdString()), expected);
    }

    void fileTextIsDecoded_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString csv = QStringLiteral("Date,Narration\n01/11/26,₹ UPI\n");
        QStringEncoder le(QStringConverter::Utf16LE), be(QStringConverter::Utf16BE);
        QStringEncoder western("windows-1252");
        QTest::newRow("UTF-8") << csv.toUtf8() << csv;
        QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") + csv.toUtf8() << csv;
        QTest::newRow("UTF-16LE with mark") << QByteArray("\xFF\xFE") + QByteArray(le(csv)) << csv;
        QTest::newRow("UTF-16BE with mark") << QByteArray("\xFE\xFF") + QByteArray(be(csv)) << csv;
        QTest::newRow("UTF-16LE without mark") << QByteArray(le(csv)) << csv;
        const QString pound = QStringLiteral("Date,Narration\n01/11/26,Caf\u00e9 \u20ac\n");
        QTest::newRow("Windows Western") << QByteArray(western(pound)) << pound;
    }
    void fileTextIsDecoded() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const ab::StatementText read = ab::decodeStatement(bytes);
        QCOMPARE(read.error, QString());
        QCOMPARE(read.text, text);
    }

    void workbookIsRefusedWithWhatToDo_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Excel 97-2003 .xls") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0", 12);
        QTest::newRow(".xlsx") << QByteArray("PK\x03\x04\x14\0\x06\0", 8);
    }
    void workbookIsRefusedWithWhatToDo() {
        QFETCH(QByteArray, bytes);
        QVERIFY(ab::decodeStatement(bytes).error.contains(QStringLiteral("save it as CSV")));
    }

    void importMessage_data() {
        QTest::addColumn<int>("imported");
        QTest::addColumn<int>("duplicates");
        QTest::addColumn<QList<int>>("unreadable");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("kind");
        QTest::newRow("all taken") << 5 << 0 << QList<int>{} << "Imported 5 transactions" << "success";
        QTest::newRow("some there already")
            << 2 << 3 << QList<int>{} << "Imported 2 transactions; 3 already imported were skipped"
            << "success";
        QTest::newRow("lines not read") << 40 << 0 << QList<int>{41, 42, 57}
                                        << "Imported 40 transactions; 3 lines skipped: 41, 42, 57"
                                        << "warning";
        QTest::newRow("one line") << 4 << 0 << QList<int>{9} << "Imported 4 transactions; 1 line skipped: 9"
                                  << "warning";
        QTest::newRow("the first ten of many")
            << 0 << 0 << QList<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}
            << "Imported 0 transactions; 12 lines skipped: 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, …"
            << "warning";
    }
    void importMessage() {
        QFETCH(int, imported);
        QFETCH(int, duplicates);
        QFETCH(QList<int>, unreadable);
        QFETCH(QString, message);
        QFETCH(QString, kind);
        StatementImport result;
        result.imported = imported;
        result.duplicates = duplicates;
        result.unreadable = unreadable;
        QCOMPARE(ab::importMessage(result), std::pair(message, kind));
    }

    void oversizedFileIsRefused() {
        const QByteArray big(int(ab::maxStatementBytes) + 1, 'a');
        QVERIFY(!ab::decodeStatement(big).error.isEmpty());
    }

    void sampleStatementsAreRead_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("credits");
        QTest::addColumn<qint64>("debits");
        QTest::newRow("current account, comma, UTF-8 mark")
            << "statements/current-account-comma.csv" << 5 << qint64(605050) << qint64(1451770);
        QTest::newRow("savings, tab, UTF-16")
            << "statements/savings-tab-utf16.txt" << 4 << qint64(1565000) << qint64(863600);
        QTest::newRow("cash credit, semicolon, Dr/Cr")
            << "statements/cash-credit-semicolon.csv" << 3 << qint64(349900) << qint64(2310400);
    }
    void sampleStatementsAreRead() {
        QFETCH(QString, file);
        QFETCH(int, count);
        QFETCH(qint64, credits);
        QFETCH(qint64, debits);
        const QString path = QFINDTESTDATA(file);
        const ab::StatementText read = ab::readStatement(path);
        QCOMPARE(read.error, QString());
        const auto lines = sb::readStatement(read.text.toStdString()).lines;
        QCOMPARE(int(lines.size()), count);
        qint64 in = 0, out = 0;
        for (const auto &l : lines) {
            in += l.credit;
            out += l.debit;
        }
        QCOMPARE(in, credits);
        QCOMPARE(out, debits);
    }

    void matching_data() {
        QTest::addColumn<QString>("entryDate");
        QTest::addColumn<qint64>("credit");
        QTest::addColumn<QString>("narration");
        QTest::addColumn<QString>("candidates"); // "id:date:amount:refs;..." (received)
        QTest::addColumn<qint64>("payment");     // 0 for none
        QTest::newRow("exact amount") << "2026-11-05" << qint64(125000) << "UPI"
                                      << "1:2026-11-05:125000:INV-1" << qint64(1);
        QTest::newRow("a paisa off") << "2026-11-05" << qint64(125001) << "UPI"
                                     << "1:2026-11-05:125000:INV-1" << qint64(0);
        QTest::newRow("three days earlier") << "2026-11-05" << qint64(125000) << "UPI"
                                            << "1:2026-11-02:125000:INV-1" << qint64(1);
        QTest::newRow("four days earlier") << "2026-11-05" << qint64(125000) << "UPI"
                                           << "1:2026-11-01:125000:INV-1" << qint64(0);
        QTest::newRow("a day later") << "2026-11-05" << qint64(125000) << "UPI"
                                     << "1:2026-11-06:125000:INV-1" << qint64(0);
        QTest::newRow("several, one named") << "2026-11-05" << qint64(125000) << "UPI-inv-2 RAVI"
                                            << "1:2026-11-05:125000:INV-1;2:2026-11-04:125000:INV-2"
                                            << qint64(2);
        QTest::newRow("several, none named") << "2026-11-05" << qint64(125000) << "UPI RAVI"
                                             << "1:2026-11-05:125000:INV-1;2:2026-11-04:125000:INV-2"
                                             << qint64(0);
        QTest::newRow("a debit is no receipt") << "2026-11-05" << qint64(-125000) << "NEFT"
                                               << "1:2026-11-05:125000:INV-1" << qint64(0);
    }
    void matching() {
        QFETCH(QString, entryDate);
        QFETCH(qint64, credit);
        QFETCH(QString, narration);
        QFETCH(QString, candidates);
        QFETCH(qint64, payment);
        sb::Entry e{10, day(entryDate.toLatin1().constData()), credit > 0 ? credit : 0,
                      credit < 0 ? -credit : 0, narration.toStdString()};
        std::vector<sb::Candidate> list;
        for (const QString &c : candidates.split(u';')) {
            const QStringList f = c.split(u':');
            list.push_back({f[0].toLongLong(), true, day(f[1].toLatin1().constData()),
                            f[2].toLongLong(), {f[3].toStdString()}});
        }
        const auto pairs = sb::match({e}, list);
        if (payment == 0)
            QVERIFY(pairs.empty());
        else
            QVERIFY(pairs.size() == 1 && pairs[0].second == payment);
    }

    void matchedPaymentIsNotTakenAgain() {
        const sb::Entry first{1, day("2026-11-05"), 50000, 0, "UPI"};
        const sb::Entry second{2, day("2026-11-06"), 50000, 0, "UPI"};
        const auto pairs = sb::match({first, second}, {{7, true, day("2026-11-05"), 50000, {}}});
        QCOMPARE(pairs.size(), std::size_t(1));
        QCOMPARE(pairs[0].first, std::int64_t(1));
    }

    void importingTwiceAddsNothingAndReconcileActsOnItsAccount() {
        devserver::Options options;
        options.fastPasswordHashing = true;
        devserver::Server server(options);
        const int port = server.start();
        const auto tenant = server.createTenant("Bank Shop");
        const std::string owner =
            server.issueToken(server.createUser(tenant, "owner@bank.test", "pw", "owner"));
        const std::string staff =
            server.issueToken(server.createUser(tenant, "staff@bank.test", "pw", "staff"));
        // A sale paid by UPI that the statement's credit matches.
        server.db().insert(
            "INSERT INTO sales (tenant_id, sale_number, invoice_number, financial_year, "
            "invoice_seq, sale_date, gst_type, subtotal_paise, gst_total_paise, cgst_paise, "
            "sgst_paise, igst_paise, "
            "total_paise, payment_method, payment_status, amount_paid_paise, created_at) VALUES "
            "(?, 'S-1', 'INV-0101', '2026-27', 1, '2026-11-01', 'intra', 125000, 0, 0, 0, "
            "0, 125000, 'upi', 'paid', 125000, '2026-11-01T10:00:00.000Z')",
            {tenant});
        server.db().insert("INSERT INTO payments (tenant_id, reference_type, reference_id, "
                           "amount_paise, payment_mode, payment_date, created_at) VALUES (?, "
                           "'sale', 1, 125000, "
                           "'upi', '2026-11-01', '2026-11-01T10:00:00.000Z')",
                           {tenant});

        httplib::Client client("127.0.0.1", port);
        const auto post = [&](const std::string &path, const std::string &token, const std::string &body) {
            const auto r = client.Post(path, {{"Authorization", "Bearer " + token}}, body,
                                       "application/json");
            return std::pair(r ? r->status : 0, r ? json::parse(r->body, nullptr, false) : json());
        };
        QFile sample(QFINDTESTDATA("statements/current-account-comma.csv"));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        const QString text = ab::decodeStatement(sample.readAll()).text;
        const std::string body = json(text.toStdString()).dump();
        // "Current & Co" goes as one encoded value.
        const std::string path = "/api/v1/bank/import?account=Current%20%26%20Co";

        QCOMPARE(post(path, staff, body).first, 403);
        const auto first = post(path, owner, body);
        QCOMPARE(first.first, 200);
        QVERIFY(first.second["data"]["imported"] == json(5));
        const auto second = post(path, owner, body);
        QVERIFY(second.second["data"]["imported"] == json(0));
        QVERIFY(second.second["data"]["duplicates"] == json(5));
        const auto names = client.Get("/api/v1/bank/accounts", {{"Authorization", "Bearer " + owner}});
        QVERIFY(json::parse(names->body)["data"] == json::array({"Current & Co"}));

        // A second account's reconcile leaves this one alone; its own matches the UPI credit.
        post("/api/v1/bank/import?account=Other", owner,
             json("Date,Narration,Ref No,Withdrawal,Deposit,Balance\n01/11/2026,X,1,,1250,\n").dump());
        const auto other = post("/api/v1/bank/reconcile?account=Other", owner, "");
        QVERIFY(other.second["data"]["matched"] == json(1)); // the Other entry takes the payment
        const auto mine = post("/api/v1/bank/reconcile?account=Current%20%26%20Co", owner, "");
        QVERIFY(mine.second["data"]["matched"] == json(0)); // already taken: never matched twice
        QCOMPARE(post("/api/v1/bank/exclude", owner, json{{"transaction_id", "6"}}.dump()).first, 409);

        // Rows that are no entry are counted; a row that cannot be read is named by its line and
        // the rest of the file is still taken.
        const auto partly = post("/api/v1/bank/import?account=Other", owner,
                                 json("Date,Narration,Ref No,Withdrawal,Deposit,Balance\n"
                                      ",OPENING BALANCE,,,,100\n"
                                      "02/11/2026,Y,2,,ten,\n"
                                      "03/11/2026,Z,3,40,,\n"
                                      "CLOSING BALANCE,,,,,60\n")
                                     .dump());
        QCOMPARE(partly.first, 200);
        QCOMPARE(partly.second["data"]["imported"].get<int>(), 1);
        QCOMPARE(partly.second["data"]["skipped"].get<int>(), 2);
        QVERIFY(partly.second["data"]["unreadable_lines"] == json::array({3}));
        QCOMPARE(post("/api/v1/bank/exclude", owner, json{{"transaction_id", "1"}}.dump()).first, 200);
        server.stop();
    }

    void autoReconcileCountsAndActsOnTheChosenAccount() {
        Screen s;
        s.service->names = {QStringLiteral("HDFC"), QStringLiteral("SBI")};
        s.service->figures.unmatched = 0;
        s.controller.open();
        QCOMPARE(s.controller.account(), QStringLiteral("HDFC"));
        QCOMPARE(s.controller.reconcileText(), QStringLiteral("Auto-Reconcile (0)"));
        QVERIFY(!s.controller.canReconcile());

        s.service->figures.unmatched = 4;
        s.service->matched = 3;
        s.controller.setStatus(QStringLiteral("unmatched"));
        QCOMPARE(s.controller.reconcileText(), QStringLiteral("Auto-Reconcile (4)"));
        s.service->calls.clear();
        s.controller.reconcile();
        QCOMPARE(s.service->calls, (QStringList{"reconcile HDFC", "transactions HDFC|unmatched", "summary HDFC"}));
        QCOMPARE(s.toasts.last(), std::pair(QStringLiteral("Auto-matched 3 transactions"), QStringLiteral("success")));

        // "All accounts" and "All statuses" send neither key.
        s.service->calls.clear();
        s.controller.setAccount(QString());
        s.controller.setStatus(QString());
        QCOMPARE(s.service->calls.last(), QStringLiteral("summary "));
        QVERIFY(s.service->calls.contains(QStringLiteral("transactions |")));
    }

    void excludeAsksFirst() {
        Screen s;
        s.service->rows = {entry("1", "unmatched"), entry("2", "matched")};
        s.controller.open();
        QCOMPARE(s.controller.transactions()->value(1, "unmatched").toBool(), false);
        s.controller.askExclude(1); // matched: nothing to exclude
        QVERIFY(!s.controller.excludeOpen());
        s.controller.askExclude(0);
        QVERIFY(s.controller.excludeOpen());
        QVERIFY(!s.service->calls.contains(QStringLiteral("exclude 1")));
        s.controller.cancelExclude();
        QVERIFY(!s.service->calls.contains(QStringLiteral("exclude 1")));
        s.controller.askExclude(0);
        s.controller.confirmExclude();
        QVERIFY(s.service->calls.contains(QStringLiteral("exclude 1")));
        QCOMPARE(s.toasts.last(), std::pair(QStringLiteral("Transaction excluded"), QStringLiteral("success")));
    }

    void importNeedsAnAccountAndTellsDuplicates() {
        Screen s;
        s.controller.importFile(QUrl::fromLocalFile(QFINDTESTDATA("statements/cash-credit-semicolon.csv")));
        QCOMPARE(s.toasts.last(), std::pair(QStringLiteral("Select an account name before importing"),
                                            QStringLiteral("error")));
        s.service->names = {QStringLiteral("SBI Cash Credit & OD")};
        s.controller.open();
        s.service->imported = {0, 3, 0, {}};
        s.controller.importFile(QUrl::fromLocalFile(QFINDTESTDATA("statements/cash-credit-semicolon.csv")));
        QVERIFY(s.service->calls.contains(QStringLiteral("import SBI Cash Credit & OD")));
        QVERIFY(s.service->sentText.startsWith(QStringLiteral("Sl. No.;Tran Date")));
        QCOMPARE(s.toasts.last().first, QStringLiteral("Imported 0 transactions; 3 already imported were skipped"));
    }

    void accountIsAddedByHand_data() {
        QTest::addColumn<QStringList>("form"); // name, bank, last four, opening balance
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("name only") << QStringList{" Current A/c ", "", "", ""} << ""
                                   << QJsonObject{{"name", "Current A/c"}};
        QTest::newRow("everything")
            << QStringList{"Current A/c 4521", "State Bank", "4521", "25000.5"} << ""
            << QJsonObject{{"name", "Current A/c 4521"}, {"bank", "State Bank"},
                           {"last_four", "4521"}, {"opening_balance", 25000.5}};
        QTest::newRow("overdrawn to begin with")
            << QStringList{"OD A/c", "", "", "-1200"} << ""
            << QJsonObject{{"name", "OD A/c"}, {"opening_balance", -1200}};
        QTest::newRow("no name") << QStringList{"  ", "State Bank", "4521", ""}
                                 << "Enter the account name" << QJsonObject{};
        QTest::newRow("three digits") << QStringList{"A", "", "452", ""}
                                      << "Last four digits must be four digits, like 4521"
                                      << QJsonObject{};
        QTest::newRow("letters in the digits") << QStringList{"A", "", "45a1", ""}
                                               << "Last four digits must be four digits, like 4521"
                                               << QJsonObject{};
        QTest::newRow("balance in words") << QStringList{"A", "", "", "25k"}
                                          << "Opening balance must be an amount, like 25000 or 25000.50"
                                          << QJsonObject{};
    }
    void accountIsAddedByHand() {
        QFETCH(QStringList, form);
        QFETCH(QString, problem);
        QFETCH(QJsonObject, body);
        Screen s;
        s.controller.open();
        QCOMPARE(s.controller.account(), QString()); // a new shop: no account yet
        s.controller.openAddAccount();
        QVERIFY(s.controller.addAccountOpen());
        s.controller.saveAccount(form[0], form[1], form[2], form[3]);
        if (!problem.isEmpty()) {
            QCOMPARE(s.toasts.last(), std::pair(problem, QStringLiteral("warning")));
            QVERIFY(s.controller.addAccountOpen());
            QVERIFY(!s.service->calls.join(u'\n').contains(QStringLiteral("add ")));
            return;
        }
        QCOMPARE(s.service->sentAccount, body);
        QVERIFY(!s.controller.addAccountOpen());
        const QString name = body.value(QStringLiteral("name")).toString();
        QCOMPARE(s.toasts.last(),
                 std::pair(QStringLiteral("Account \"%1\" added").arg(name), QStringLiteral("success")));
        // The new account is chosen, so a statement can be imported under it straight away.
        QCOMPARE(s.controller.account(), name);
        QCOMPARE(s.controller.accounts(), QStringList{name});
        QVERIFY(s.service->calls.contains(QStringLiteral("transactions %1|").arg(name)));
    }

    void addingAnAccountThatFailsKeepsTheDialog() {
        Screen s;
        s.controller.open();
        s.service->failing = QStringLiteral("add");
        s.controller.openAddAccount();
        s.controller.saveAccount(QStringLiteral("A"), {}, {}, {});
        QCOMPARE(s.toasts.last(), std::pair(QStringLiteral("Failed to add account"), QStringLiteral("error")));
        QVERIFY(s.controller.addAccountOpen());
        QVERIFY(!s.controller.addingAccount());
    }

    void accountsAreAddedOverHttp() {
        devserver::Options options;
        options.fastPasswordHashing = true;
        devserver::Server server(options);
        const int port = server.start();
        const auto tenant = server.createTenant("New Shop");
        const std::string owner =
            server.issueToken(server.createUser(tenant, "owner@new.test", "pw", "owner"));
        const std::string staff =
            server.issueToken(server.createUser(tenant, "staff@new.test", "pw", "staff"));
        httplib::Client client("127.0.0.1", port);
        const auto post = [&](const std::string &token, const json &body) {
            const auto r = client.Post("/api/v1/bank/accounts", {{"Authorization", "Bearer " + token}},
                                       body.dump(), "application/json");
            return std::pair(r ? r->status : 0, r ? json::parse(r->body, nullptr, false) : json());
        };
        const json account{{"name", "Current A/c 4521"}, {"bank", "State Bank"},
                           {"last_four", "4521"}, {"opening_balance", 25000.5}};
        QCOMPARE(post(staff, account).first, 403);
        const auto made = post(owner, account);
        QCOMPARE(made.first, 201);
        QVERIFY(made.second["data"] == account);
        QCOMPARE(post(owner, account).first, 409);
        QCOMPARE(post(owner, {{"name", "B"}, {"last_four", "45a1"}}).first, 400);
        QCOMPARE(post(owner, {{"name", " "}}).first, 400);
        QCOMPARE(post(owner, {{"name", "C"}, {"opening_balance", "lots"}}).first, 400);
        const auto names = client.Get("/api/v1/bank/accounts", {{"Authorization", "Bearer " + owner}});
        QVERIFY(json::parse(names->body)["data"] == json::array({"Current A/c 4521"}));
        const auto row = server.db().queryOne(
            "SELECT bank, last_four, opening_balance_paise FROM bank_accounts WHERE tenant_id = ?",
            {tenant});
        QCOMPARE(row->integer("opening_balance_paise"), std::int64_t(2500050));
        server.stop();
    }

    void amountsShowAsTheBankWrote() {
        BankTransaction t = BankTransaction::fromJson(
            QJsonObject{{"id", "1"}, {"credit", 0}, {"debit", "250"}, {"match_status", "unmatched"}});
        QCOMPARE(ab::shownAmount(t.credit), QStringLiteral("—"));
        QCOMPARE(ab::shownAmount(t.debit), QStringLiteral("₹250.00"));
        QVERIFY(!t.balance);
    }
};

QTEST_MAIN(TestBank)
#include "tst_bank.moc"
