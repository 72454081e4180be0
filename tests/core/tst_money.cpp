// Amounts in whole paise: reading typed and wire amounts, the back end's rounding to the paisa,
// percentages at tied half paise, and the two-decimal text.

#include "core/Money.h"

#include <QTest>

using tavel::core::Money;

class TestMoney : public QObject {
    Q_OBJECT

private slots:
    void parsesDecimalTextDigitByDigit_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("paise");
        QTest::newRow("whole") << "45" << true << qint64(4500);
        QTest::newRow("two decimals") << "84.75" << true << qint64(8475);
        QTest::newRow("one decimal") << "0.5" << true << qint64(50);
        QTest::newRow("leading point") << ".05" << true << qint64(5);
        QTest::newRow("trailing point") << "12." << true << qint64(1200);
        QTest::newRow("spaces and sign") << " -3 " << true << qint64(-300);
        // 100.005 has no exact binary form; read as text it is exactly half a paisa over.
        QTest::newRow("half a paisa rounds up") << "100.005" << true << qint64(10001);
        QTest::newRow("less than half a paisa") << "100.00499" << true << qint64(10000);
        QTest::newRow("negative half") << "-0.125" << true << qint64(-13);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("point alone") << "." << false << qint64(0);
        QTest::newRow("letters after") << "12abc" << false << qint64(0);
        QTest::newRow("exponent") << "1e3" << false << qint64(0);
        QTest::newRow("too large") << "12345678901234" << false << qint64(0);
    }

    void parsesDecimalTextDigitByDigit() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, paise);
        const auto money = Money::parse(text);
        QCOMPARE(money.has_value(), ok);
        if (ok)
            QCOMPARE(money->paise(), paise);
    }

    void readsTheLeadingNumberOfATypedAmount_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("paise");
        QTest::newRow("plain") << "288.50" << qint64(28850);
        QTest::newRow("junk after") << "12abc" << qint64(1200);
        QTest::newRow("unreadable") << "abc" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("negative") << "-5" << qint64(-500);
    }

    void readsTheLeadingNumberOfATypedAmount() {
        QFETCH(QString, text);
        QFETCH(qint64, paise);
        QCOMPARE(Money::read(text).paise(), paise);
    }

    void roundsDoublesAndPercentagesHalfAwayFromZero_data() {
        QTest::addColumn<qint64>("base");
        QTest::addColumn<double>("rate");
        QTest::addColumn<qint64>("paise");
        // 84.75 × 18 % = 15.255: a tie, which goes up.
        QTest::newRow("18 % tie") << qint64(8475) << 18.0 << qint64(1526);
        QTest::newRow("5 % exact") << qint64(20000) << 5.0 << qint64(1000);
        QTest::newRow("12.5 %") << qint64(999) << 12.5 << qint64(125);
        QTest::newRow("0.25 % below half") << qint64(100) << 0.25 << qint64(0);
        QTest::newRow("negative base tie") << qint64(-8475) << 18.0 << qint64(-1526);
        QTest::newRow("large amount")
            << qint64(999'999'999'999) << 28.0 << qint64(280'000'000'000);
    }

    void roundsDoublesAndPercentagesHalfAwayFromZero() {
        QFETCH(qint64, base);
        QFETCH(double, rate);
        QFETCH(qint64, paise);
        QCOMPARE(Money::fromPaise(base).percent(rate).paise(), paise);
    }

    void convertsFromAndToRupees() {
        // The back end's cut of a rupee value: the value scaled to paise, rounded.
        QCOMPARE(Money::fromRupees(84.75).paise(), qint64(8475));
        QCOMPARE(Money::fromRupees(33.333).paise(), qint64(3333));
        QCOMPARE(Money::fromRupees(0.125).paise(), qint64(13));
        QCOMPARE(Money::fromRupees(-0.004).paise(), qint64(0));
        QCOMPARE(Money::fromRupees(qQNaN()).paise(), qint64(0));
        QCOMPARE(Money::fromPaise(10001).rupees(), 100.01);
        QCOMPARE(Money::fromPaise(123450).text(), QStringLiteral("1234.50"));
        QCOMPARE(Money::fromPaise(5).text(), QStringLiteral("0.05"));
        QCOMPARE(Money::fromPaise(-300).text(), QStringLiteral("-3.00"));
        QCOMPARE(Money::fromPaise(28850).roundedUpTo(Money::fromPaise(10000)).paise(),
                 qint64(30000));
        QCOMPARE(Money::fromPaise(30000).roundedUpTo(Money::fromPaise(10000)).paise(),
                 qint64(30000));
    }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
