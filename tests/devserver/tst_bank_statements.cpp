// Bank statements as Indian banks' net banking gives them out: each layout's file with its real
// preamble and footer lines, the dates and amounts as banks write them, and the rows that are no
// transaction, counted and left out without failing the rest.

#include "devserver/BankStatement.h"

#include <QFile>
#include <QTest>

namespace sb = devserver::bank;

namespace {

QString shown(const sb::StatementLine &l) {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(QString::fromStdString(l.date))
        .arg(l.credit)
        .arg(l.debit)
        .arg(l.balance ? QString::number(*l.balance) : QStringLiteral("-"));
}

QString lines(const std::vector<int> &numbers) {
    QStringList out;
    for (int n : numbers)
        out << QString::number(n);
    return out.join(u',');
}

} // namespace

class TestBankStatements : public QObject {
    Q_OBJECT

private slots:
    void layoutsOfTheBanks_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("credits");
        QTest::addColumn<qint64>("debits");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<QString>("first"); // "date credit debit balance"
        QTest::addColumn<QString>("last");
        // Most files hold the same month of one shop's account, each in its bank's layout.
        const QString first = QStringLiteral("2024-04-01 0 65000 1180000");
        const QString last = QStringLiteral("2024-04-30 11200 0 1887150");
        const qint64 in = 1861200, out = 1219050;
        QTest::newRow("SBI, tab-separated .xls text")
            << "sbi-savings.xls" << 5 << qint64(1036000) << qint64(566770) << 1 << first
            << "2024-04-30 0 1770 1714230";
        QTest::newRow("HDFC delimited .txt") << "hdfc-delimited.txt" << 5 << in << out << 0 << first << last;
        QTest::newRow("HDFC XLS saved as CSV") << "hdfc-xls.csv" << 5 << in << out << 9 << first << last;
        QTest::newRow("ICICI detailed, Excel day numbers")
            << "icici-detailed.csv" << 5 << in << out << 8 << first << last;
        QTest::newRow("Axis, DR/CR/BAL") << "axis-old.csv" << 5 << in << out << 5 << first << last;
        QTest::newRow("Axis, one signed amount") << "axis-new.csv" << 5 << in << out << 2 << first << last;
        QTest::newRow("Kotak, withdrawal and deposit")
            << "kotak-withdrawal-deposit.csv" << 5 << in << out << 5 << first << last;
        QTest::newRow("Kotak, amount and Dr/Cr, overdrawn")
            << "kotak-amount-drcr.csv" << 5 << in << qint64(3219050) << 3
            << "2024-04-01 0 65000 80000" << "2024-04-30 11200 0 -1212850";
        QTest::newRow("Punjab National Bank, Dr and Cr in the cells")
            << "pnb.csv" << 5 << in << out << 2 << first << last;
        QTest::newRow("Bank of Baroda, (Dr) and (Cr)") << "bank-of-baroda.csv" << 5 << in << out << 3 << first << last;
        QTest::newRow("Canara, date and time") << "canara.csv" << 5 << in << out << 2 << first << last;
        QTest::newRow("Union Bank, three decimals") << "union-bank.csv" << 5 << in << out << 1 << first << last;
        QTest::newRow("IDFC FIRST") << "idfc-first.csv" << 5 << in << out << 4 << first << last;
        QTest::newRow("Yes Bank, month first, bracketed debits")
            << "yes-bank.csv" << 5 << in << out << 3 << first << last;
        QTest::newRow("payments bank passbook, trailing minus")
            << "payments-bank-wallet.csv" << 5 << in << out << 3 << first << last;
    }
    void layoutsOfTheBanks() {
        QFETCH(QString, file);
        QFETCH(int, count);
        QFETCH(qint64, credits);
        QFETCH(qint64, debits);
        QFETCH(int, skipped);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFile f(QFINDTESTDATA(QStringLiteral("statements/") + file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const sb::Statement s = sb::readStatement(f.readAll().toStdString());
        QCOMPARE(lines(s.unreadable), QString());
        QCOMPARE(int(s.lines.size()), count);
        qint64 in = 0, out = 0;
        for (const auto &l : s.lines) {
            QVERIFY2((l.credit > 0) != (l.debit > 0), qPrintable(shown(l)));
            QVERIFY(!l.description.empty());
            in += l.credit;
            out += l.debit;
        }
        QCOMPARE(in, credits);
        QCOMPARE(out, debits);
        QCOMPARE(s.skipped, skipped);
        QCOMPARE(shown(s.lines.front()), first);
        QCOMPARE(shown(s.lines.back()), last);
    }

    // Rows that are no transaction are counted; rows that look like one but cannot be read are
    // named by line, and the others are still taken.
    void rowsThatAreNoEntry_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<QString>("unreadable");
        const QByteArray header("Date,Narration,Ref No,Withdrawal,Deposit,Balance\n");
        const QByteArray entry("01/11/2026,UPI-RAVI,R1,,1250,51250\n");
        const QStringList one{"2026-11-01 125000 0 5125000"};
        QTest::newRow("a rule in the middle")
            << header + entry + "********,********,,,,\n" + entry << QStringList{one + one} << 1 << "";
        QTest::newRow("opening balance without a date")
            << header + ",OPENING BALANCE,,,,50000\n" + entry << one << 1 << "";
        QTest::newRow("opening balance with a date")
            << header + "01/11/2026,Opening Balance,,,,50000\n" + entry << one << 1 << "";
        QTest::newRow("carried forward, moves nothing")
            << header + "01/11/2026,B/F,,,,50000\n" + entry << one << 1 << "";
        QTest::newRow("totals and closing balance")
            << header + entry + ",TRANSACTION TOTAL DR/CR,,0,1250,\n,CLOSING BALANCE,,,,51250\n"
            << one << 2 << "";
        QTest::newRow("summary block: everything after it")
            << header + entry + "STATEMENT SUMMARY :-\nOpening Balance,Dr Count,Cr Count\n50000,0,1\n"
            << one << 3 << "";
        QTest::newRow("footer note, empty rows not counted")
            << header + entry + ",,,,,\n\n**This is a computer generated statement**\n" << one << 1 << "";
        QTest::newRow("the header again on the next page") << header + entry + header + entry
                                                           << QStringList{one + one} << 1 << "";
        QTest::newRow("a date that does not exist, with an amount")
            << header + entry + "31/02/2026,B,2,,10,\n" + entry << QStringList{one + one} << 0 << "3";
        QTest::newRow("an amount that is no number")
            << header + "01/11/2026,A,1,,ten,\n" + entry + "02/11/2026,C,3,1O.00,,\n" << one << 0
            << "2,4";
        QTest::newRow("an amount without a date") << header + ",LOST,9,,500,\n" + entry << one << 0 << "2";
        // Found by fuzzing: money in both columns cannot say which way it went.
        QTest::newRow("money in both columns")
            << header + "01/11/2026,BOTH,2,100,1250,51150\n" + entry << one << 0 << "2";
        QTest::newRow("a narration on its own line")
            << header + entry + ",CONTINUED NARRATION,,,,\n" << one << 1 << "";
    }
    void rowsThatAreNoEntry() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, entries);
        QFETCH(int, skipped);
        QFETCH(QString, unreadable);
        const sb::Statement s = sb::readStatement(text.toStdString());
        QStringList got;
        for (const auto &l : s.lines)
            got << shown(l);
        QCOMPARE(got, entries);
        QCOMPARE(s.skipped, skipped);
        QCOMPARE(lines(s.unreadable), unreadable);
    }

    // Which way the money went comes from one place only.
    void directionComesFromOnePlace_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("entry"); // "credit debit"
        const QByteArray twoColumns("Date,Narration,Withdrawal,Deposit\n");
        QTest::newRow("Dr in a withdrawal column") << twoColumns + "01/11/2026,X,500.00 Dr,\n" << "0 50000";
        QTest::newRow("minus in a withdrawal column") << twoColumns + "01/11/2026,X,-500.00,\n" << "0 50000";
        QTest::newRow("Cr in a deposit column") << twoColumns + "01/11/2026,X,,500.00 Cr\n" << "50000 0";
        QTest::newRow("bracketed in a deposit column") << twoColumns + "01/11/2026,X,,(500.00)\n" << "50000 0";
        const QByteArray marked("Date,Narration,Amount,Dr/Cr\n");
        QTest::newRow("Dr/Cr column over the sign") << marked + "01/11/2026,X,-500,CR\n" << "50000 0";
        QTest::newRow("Dr/Cr column, D") << marked + "01/11/2026,X,500,D\n" << "0 50000";
        const QByteArray single("Date,Narration,Amount (Rs.)\n");
        QTest::newRow("(Dr) in the cell") << single + "01/11/2026,X,500.00 (Dr)\n" << "0 50000";
        QTest::newRow("(Cr) over a minus") << single + "01/11/2026,X,-500.00 (Cr)\n" << "50000 0";
        QTest::newRow("signed, minus") << single + "01/11/2026,X,-500.00\n" << "0 50000";
        QTest::newRow("signed, trailing minus") << single + "01/11/2026,X,500.00-\n" << "0 50000";
        QTest::newRow("signed, brackets") << single + "01/11/2026,X,\"(1,250.00)\"\n" << "0 125000";
        QTest::newRow("signed, plus") << single + "01/11/2026,X,+ Rs.500.00\n" << "50000 0";
    }
    void directionComesFromOnePlace() {
        QFETCH(QByteArray, text);
        QFETCH(QString, entry);
        const sb::Statement s = sb::readStatement(text.toStdString());
        QCOMPARE(lines(s.unreadable), QString());
        QCOMPARE(int(s.lines.size()), 1);
        QCOMPARE(QStringLiteral("%1 %2").arg(s.lines[0].credit).arg(s.lines[0].debit), entry);
    }

    void datesAsBanksWriteThem_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("day"); // empty: not a date
        QTest::newRow("day/month/year") << "01/04/2024" << "2024-04-01";
        QTest::newRow("two-digit year") << "01-04-24" << "2024-04-01";
        QTest::newRow("dots") << "01.04.2024" << "2024-04-01";
        QTest::newRow("ISO") << "2024-04-01" << "2024-04-01";
        QTest::newRow("ISO with time") << "2024-04-01T10:23:00" << "2024-04-01";
        QTest::newRow("spaced, short month") << "1 Apr 2024" << "2024-04-01";
        QTest::newRow("spaced with time") << "01 Apr 2024 10:23" << "2024-04-01";
        QTest::newRow("capital month with time") << "12-OCT-2026 10:30" << "2026-10-12";
        QTest::newRow("time with seconds and AM") << "01/04/2024 10:23:45 AM" << "2024-04-01";
        QTest::newRow("month first") << "Apr 01, 2024" << "2024-04-01";
        QTest::newRow("full month name") << "September 3, 2024" << "2024-09-03";
        QTest::newRow("Excel day number") << "45383" << "2024-04-01";
        QTest::newRow("Excel day number with time") << "45383.4375" << "2024-04-01";
        QTest::newRow("29 February of a leap year") << "29/02/2024" << "2024-02-29";
        QTest::newRow("29 February otherwise") << "29/02/2025" << "";
        QTest::newRow("month 13") << "01/13/2024" << "";
        QTest::newRow("a plain number") << "1234" << "";
        QTest::newRow("words") << "Page 1 of 2" << "";
        QTest::newRow("no month") << "01 Foo 2024" << "";
    }
    void datesAsBanksWriteThem() {
        QFETCH(QString, text);
        QFETCH(QString, day);
        const auto read = sb::parseDate(text.toStdString());
        QCOMPARE(read ? QString::fromStdString(devserver::businessday::text(*read)) : QString(), day);
    }

    void amountsAsBanksWriteThem_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<qint64>("paise");
        QTest::addColumn<bool>("negative");
        QTest::addColumn<int>("mark"); // 0 none, 1 Cr, 2 Dr
        QTest::newRow("grouped") << "1,25,000.50" << true << qint64(12500050) << false << 0;
        QTest::newRow("rupee sign") << "₹ 1,250" << true << qint64(125000) << false << 0;
        QTest::newRow("INR") << "INR 99.9" << true << qint64(9990) << false << 0;
        QTest::newRow("brackets") << "(1,250.00)" << true << qint64(125000) << true << 0;
        QTest::newRow("trailing minus") << "1250.00-" << true << qint64(125000) << true << 0;
        QTest::newRow("three decimals") << "1250.000" << true << qint64(125000) << false << 0;
        QTest::newRow("three decimals, half up") << "10.125" << true << qint64(1013) << false << 0;
        QTest::newRow("three decimals, down") << "10.124" << true << qint64(1012) << false << 0;
        QTest::newRow("Cr.") << "9,500.00 Cr." << true << qint64(950000) << false << 1;
        QTest::newRow("(Dr)") << "500.00 (Dr)" << true << qint64(50000) << false << 2;
        QTest::newRow("Dr stuck on") << "500.00Dr" << true << qint64(50000) << false << 2;
        QTest::newRow("empty") << "" << true << qint64(0) << false << 0;
        QTest::newRow("dash") << "-" << true << qint64(0) << false << 0;
        QTest::newRow("letter O for zero") << "1O.00" << false << qint64(0) << false << 0;
        QTest::newRow("two points") << "1.2.3" << false << qint64(0) << false << 0;
    }
    void amountsAsBanksWriteThem() {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        QFETCH(qint64, paise);
        QFETCH(bool, negative);
        QFETCH(int, mark);
        const auto a = sb::parseAmount(text.toStdString());
        QCOMPARE(a.has_value(), readable);
        if (!a)
            return;
        QCOMPARE(qint64(a->paise), paise);
        QCOMPARE(a->negative, negative);
        QCOMPARE(int(a->mark), mark);
    }

    void overdrawnBalances_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("paise");
        QTest::newRow("Dr") << "1,18,501.00 Dr" << qint64(-11850100);
        QTest::newRow("minus and Dr") << "-1,18,501.00 Dr" << qint64(-11850100);
        QTest::newRow("(Cr)") << "18,871.50 (Cr)" << qint64(1887150);
        QTest::newRow("minus") << "-12.00" << qint64(-1200);
    }
    void overdrawnBalances() {
        QFETCH(QString, text);
        QFETCH(qint64, paise);
        QCOMPARE(sb::parseBalance(text.toStdString()).value_or(0), paise);
    }

    void unreadableFilesAreRefused_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("no header") << QByteArray("a,b\n1,2\n") << "No header row found";
        QTest::newRow("open quote")
            << QByteArray("Date,Narration,Withdrawal,Deposit\n01/11/2026,\"A,1,10,\n")
            << "Line 2: a quoted field is not closed";
    }
    void unreadableFilesAreRefused() {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        QString error;
        try {
            sb::readStatement(text.toStdString());
        } catch (const sb::StatementError &e) {
            error = QString::fromUtf8(e.what());
        }
        QVERIFY2(error.startsWith(message), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestBankStatements)
#include "tst_bank_statements.moc"
