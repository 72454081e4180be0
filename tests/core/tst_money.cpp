// Amounts in whole paise: reading typed and wire amounts, the back end's rounding to the paisa,
// percentages at tied half paise, and the two-decimal text.

#include "core/Money.h"

#include <QTest>

#include <cmath>
#include <limits>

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
        QCOMPARE(Money::checkedRead(text).value_or(Money::fromPaise(-1)).paise(), paise);
    }

    void aTypedAmountTooLargeIsNotReadAsZero() {
        QCOMPARE(Money::checkedRead(u"99999999999999"), std::nullopt);
        QCOMPARE(Money::checkedRead(u"99999999999999 kg"), std::nullopt);
        QCOMPARE(Money::checkedRead(u"9999999999999.99")->paise(), Money::maxPaise);
    }

    /// Edge values of every checked step: at the limit, one paisa past it, and where the 64-bit
    /// arithmetic itself would overflow (undefined behaviour if unchecked; the suite also runs
    /// under UndefinedBehaviorSanitizer).
    void checkedArithmeticRefusesWhatItCannotHold_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<qint64>("a");
        QTest::addColumn<qint64>("b");
        QTest::addColumn<double>("rate");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("paise");
        constexpr qint64 max = Money::maxPaise;
        constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
        constexpr qint64 int64Min = std::numeric_limits<qint64>::min();
        // A typed price of 9,999,999,999,999 × 10,000: 10^20 paise, past 64 bits.
        QTest::newRow("largest typed price times 10,000")
            << "times" << qint64(999'999'999'999'900) << qint64(10'000) << 0.0 << false
            << qint64(0);
        QTest::newRow("times at the limit") << "times" << max << qint64(1) << 0.0 << true << max;
        QTest::newRow("times negative at the limit")
            << "times" << max << qint64(-1) << 0.0 << true << -max;
        QTest::newRow("times past the limit") << "times" << max << qint64(2) << 0.0 << false
                                              << qint64(0);
        QTest::newRow("times by the largest quantity")
            << "times" << qint64(1) << int64Max << 0.0 << false << qint64(0);
        QTest::newRow("times by the smallest quantity")
            << "times" << qint64(-1) << int64Min << 0.0 << false << qint64(0);
        QTest::newRow("times zero") << "times" << max << qint64(0) << 0.0 << true << qint64(0);
        QTest::newRow("ordinary line") << "times" << qint64(8475) << qint64(12) << 0.0 << true
                                       << qint64(101700);
        QTest::newRow("plus at the limit")
            << "plus" << max - 1 << qint64(1) << 0.0 << true << max;
        QTest::newRow("plus past the limit")
            << "plus" << max << qint64(1) << 0.0 << false << qint64(0);
        QTest::newRow("plus past 64 bits")
            << "plus" << int64Max << qint64(1) << 0.0 << false << qint64(0);
        QTest::newRow("minus past the limit")
            << "minus" << -max << qint64(1) << 0.0 << false << qint64(0);
        QTest::newRow("minus past 64 bits")
            << "minus" << int64Min + 1 << qint64(2) << 0.0 << false << qint64(0);
        QTest::newRow("minus to zero") << "minus" << max << max << 0.0 << true << qint64(0);
        QTest::newRow("18 % of the limit")
            << "percent" << max << qint64(0) << 18.0 << true << qint64(180'000'000'000'000);
        QTest::newRow("100 % of the limit")
            << "percent" << max << qint64(0) << 100.0 << true << max;
        QTest::newRow("101 % of the limit")
            << "percent" << max << qint64(0) << 101.0 << false << qint64(0);
        QTest::newRow("a rate from nowhere")
            << "percent" << qint64(100) << qint64(0) << 1e300 << false << qint64(0);
        QTest::newRow("not a rate")
            << "percent" << qint64(100) << qint64(0) << std::nan("") << false << qint64(0);
        QTest::newRow("percent of an amount outside the range")
            << "percent" << int64Min << qint64(0) << 18.0 << false << qint64(0);
        QTest::newRow("rupees at the limit")
            << "rupees" << qint64(0) << qint64(0) << 9'999'999'999'999.99 << true << max;
        QTest::newRow("rupees past the limit")
            << "rupees" << qint64(0) << qint64(0) << 10'000'000'000'000.0 << false << qint64(0);
        QTest::newRow("rupees past 64 bits")
            << "rupees" << qint64(0) << qint64(0) << 1e300 << false << qint64(0);
        QTest::newRow("rupees not a number")
            << "rupees" << qint64(0) << qint64(0) << std::nan("") << false << qint64(0);
        QTest::newRow("rupees infinite")
            << "rupees" << qint64(0) << qint64(0) << -HUGE_VAL << false << qint64(0);
        QTest::newRow("paise past the limit")
            << "paise" << max + 1 << qint64(0) << 0.0 << false << qint64(0);
        QTest::newRow("paise at the negative limit")
            << "paise" << -max << qint64(0) << 0.0 << true << -max;
    }

    void checkedArithmeticRefusesWhatItCannotHold() {
        QFETCH(QString, operation);
        QFETCH(qint64, a);
        QFETCH(qint64, b);
        QFETCH(double, rate);
        QFETCH(bool, ok);
        QFETCH(qint64, paise);
        const Money amount = Money::fromPaise(a);
        std::optional<Money> result;
        if (operation == u"times")
            result = amount.checkedTimes(b);
        else if (operation == u"plus")
            result = amount.checkedPlus(Money::fromPaise(b));
        else if (operation == u"minus")
            result = amount.checkedMinus(Money::fromPaise(b));
        else if (operation == u"percent")
            result = amount.checkedPercent(rate);
        else if (operation == u"rupees")
            result = Money::checkedFromRupees(rate);
        else
            result = Money::checkedFromPaise(a);
        QCOMPARE(result.has_value(), ok);
        if (ok)
            QCOMPARE(result->paise(), paise);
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
