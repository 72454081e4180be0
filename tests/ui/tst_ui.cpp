// The shared screen elements, toasts, theme and value formatting.

#include "ui/Format.h"
#include "ui/Theme.h"
#include "ui/ToastCenter.h"

#include "host/QmlConfinement.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTimeZone>
#include <QUuid>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>
#include <limits>
#include <memory>

// Links in the statically built plugins, so the scenes can use `import Tavel.Ui` and the host
// module without looking for plugin files on disk.
Q_IMPORT_QML_PLUGIN(Tavel_UiPlugin)
Q_IMPORT_QML_PLUGIN(Tavel_HostPlugin)

using namespace tavel::ui;
using namespace std::chrono_literals;

namespace {

// Every warning, critical or fatal message text logged since init() last cleared it. Many tests
// end by requiring it to be empty, so any QML binding error or type warning raised while an
// element builds fails that test.
QStringList g_warnings;
// The handler that was installed before collectWarnings. Messages are passed on to it, so they
// still reach the test log as usual.
QtMessageHandler g_previous = nullptr;

// Messages about XDG_RUNTIME_DIR, or saying the platform does not support raise(), come from the
// environment the tests run in rather than from the elements under test. Counting them would fail
// every warning check on such machines.
bool isPlatformNoise(const QString &message) {
    return message.contains(u"XDG_RUNTIME_DIR") || message.contains(u"does not support raise()");
}

// Debug and info messages are never recorded. Every other type is recorded unless it is platform
// noise, and every message is forwarded to the earlier handler whatever its type.
void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type != QtDebugMsg && type != QtInfoMsg && !isPlatformNoise(message))
        g_warnings << message;
    g_previous(type, context, message);
}

// A wall-clock time pinned to UTC, so the date tests are the same on any machine. For example,
// utc(2026, 3, 5, 9, 0) is 09:00 UTC, which is 14:30 in India at +05:30.
QDateTime utc(int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

// A window built from QML text that imports the module as screens do, offscreen and active.
struct Scene {
    // Declared before root, so root is destroyed first and the QML objects never outlive the
    // engine that created them.
    QQmlEngine engine;
    std::unique_ptr<QObject> root;

    // Null when the QML root is not a window. items() and find() dereference this pointer without
    // checking it, so they are only used on scenes whose root is a Window.
    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(root.get()); }

    // Every item drawn in the window, popups and view delegates included (those are not
    // QObject children of the root).
    QList<QQuickItem *> items() const {
        // Collected breadth first from the content item, so every item comes after its parent and
        // shallower items come before deeper ones.
        QList<QQuickItem *> all;
        // Starts at the content item instead of the root object. Visual children such as popups
        // and delegates are reached through childItems() even when they are not QObject children
        // of the root.
        QList<QQuickItem *> pending{window()->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            all << item;
            pending << item->childItems();
        }
        return all;
    }

    // Returns the shallowest item with that name, cast to T. If that first match is not a T, the
    // result is null even when a deeper item of the same name would fit.
    template <typename T = QQuickItem> T *find(const QString &name) const {
        for (QQuickItem *item : items()) {
            if (item->objectName() == name)
                return qobject_cast<T *>(item);
        }
        return nullptr;
    }
};

// Builds a scene in one of two ways. With a url, it loads that QML file as it stands. Without one,
// it wraps `body` in an 800 × 600 window that imports QtQuick and Tavel.Ui and is painted in
// Theme.bg. It returns null when the component fails to build or the window never becomes exposed
// and active; callers check this with QVERIFY(scene).
std::unique_ptr<Scene> makeScene(const QByteArray &body, const QUrl &url = {}) {
    auto scene = std::make_unique<Scene>();
    // The engine is confined before any component is created on it, so the scenes load under the
    // same rules as the real screens.
    tavel::host::confineEngine(scene->engine);
    QQmlComponent component(&scene->engine);
    // Only a valid url selects the file. The default-constructed QUrl falls through to the inline
    // body.
    if (url.isValid())
        component.loadUrl(url);
    else
        component.setData("import QtQuick\nimport Tavel.Ui\n"
                          "Window { width: 800; height: 600; visible: true; color: Theme.bg\n" +
                              body + "\n}",
                          QUrl(QStringLiteral("qrc:/tavel-ui-tests/Scene.qml")));
    // create() needs no initial properties here: the inline window has none that are required.
    scene->root.reset(component.create());
    if (!scene->root) {
        // This warning is also caught by collectWarnings, so the QML error text appears in the log
        // next to the failed QVERIFY(scene).
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    // A root that is not a window gets no activation wait. The scene is still returned.
    if (auto *window = scene->window()) {
        // Activation is requested before the waits. The key-press and focus tests below need the
        // window to hold the keyboard, not just to be visible.
        window->requestActivate();
        if (!QTest::qWaitForWindowExposed(window) || !QTest::qWaitForWindowActive(window))
            return nullptr;
    }
    return scene;
}

// The item's centre in window coordinates, rounded to whole pixels for QTest mouse events. For
// example, a 384-wide panel at scene x 208 has its centre at x 400.
QPoint centreOf(QQuickItem *item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

// QtTest runs every private slot below as a test, feeding each one from the rows of its `_data`
// slot. init() runs before each test and clears the warnings collected by the one before.
class TestUi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The style is set before any engine loads a control. A style chosen after controls have
        // been created does not apply to them, and Basic keeps control sizes the same across
        // platforms.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        // Installed once for the whole run. The previous handler is kept so that collectWarnings
        // can still forward each message to it.
        g_previous = qInstallMessageHandler(collectWarnings);
    }

    // Warnings from earlier tests or from data slots would otherwise fail the next test that
    // checks g_warnings.
    void init() { g_warnings.clear(); }

    // --- numbers -------------------------------------------------------------------------------

    void toNumberReadsNumbersAndNumericTexts_data() {
        // Each row gives the input value and the number toNumber should return for it with a
        // fallback of 9.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("expected");
        // A null held in a QVariant, which is different from the invalid QVariant() used in the
        // "absent" row.
        const QVariant null = QVariant::fromValue(nullptr);
        // The fallback is 9 throughout, so a result of 9 always means "fell back".
        QTest::newRow("int") << QVariant(5) << 5.0;
        QTest::newRow("double") << QVariant(12.5) << 12.5;
        QTest::newRow("negative") << QVariant(-3.25) << -3.25;
        QTest::newRow("text 12.50") << QVariant("12.50") << 12.5;
        // White space around the number is trimmed first, so " \t7\n " reads as 7.
        QTest::newRow("surrounding white space") << QVariant(" \t7\n ") << 7.0;
        // The sign, a missing integer part and an exponent all combine: -.5 × 10¹ = -5.
        QTest::newRow("signed, bare point, exponent") << QVariant("-.5e1") << -5.0;
        QTest::newRow("plus sign") << QVariant("+3") << 3.0;
        QTest::newRow("trailing point") << QVariant("5.") << 5.0;
        QTest::newRow("boolean") << QVariant(true) << 1.0;
        // A value that underflows reads as 0, while one that overflows ("1e999" below) falls back.
        // Only an infinite result is rejected.
        QTest::newRow("tiny reads as zero") << QVariant("1e-400") << 0.0;
        // Text made only of white space reads as 0, but empty text falls back. The two cases are
        // checked separately.
        QTest::newRow("white space only is 0") << QVariant("   ") << 0.0;
        QTest::newRow("empty text") << QVariant("") << 9.0;
        QTest::newRow("null") << null << 9.0;
        QTest::newRow("absent") << QVariant() << 9.0;
        QTest::newRow("letters") << QVariant("abc") << 9.0;
        // The whole text must be a number. A valid prefix such as "12" does not count.
        QTest::newRow("number then letters") << QVariant("12abc") << 9.0;
        // Group separators are not accepted, so "1,000" is not read as 1000.
        QTest::newRow("digit grouping") << QVariant("1,000") << 9.0;
        QTest::newRow("inner space") << QVariant("12 5") << 9.0;
        // Only decimal notation is read. Hex text falls back.
        QTest::newRow("hex") << QVariant("0x10") << 9.0;
        QTest::newRow("Infinity") << QVariant("Infinity") << 9.0;
        QTest::newRow("overflow") << QVariant("1e999") << 9.0;
        QTest::newRow("lone sign") << QVariant("-") << 9.0;
        QTest::newRow("lone point") << QVariant(".") << 9.0;
        QTest::newRow("dangling exponent") << QVariant("1e") << 9.0;
        // Digits from other scripts are not read as numbers. Only ASCII digits count.
        QTest::newRow("non-ASCII digits") << QVariant(QStringLiteral("١٢")) << 9.0;
        // A stored NaN is rejected like text that is not a number, so it never spreads into sums.
        QTest::newRow("NaN") << QVariant(std::numeric_limits<double>::quiet_NaN()) << 9.0;
        // Containers fall back even when they hold a single number.
        QTest::newRow("a list") << QVariant(QVariantList{1}) << 9.0;
        // A QJsonValue inside the QVariant is unwrapped and read by the same rules as a plain
        // value.
        QTest::newRow("JSON number") << QVariant(QJsonValue(4)) << 4.0;
        QTest::newRow("JSON text") << QVariant(QJsonValue("3.5")) << 3.5;
        // JSON null and JSON objects fall back, just like their plain QVariant counterparts.
        QTest::newRow("JSON null") << QVariant(QJsonValue(QJsonValue::Null)) << 9.0;
        QTest::newRow("JSON object") << QVariant(QJsonValue(QJsonObject{})) << 9.0;
    }
    void toNumberReadsNumbersAndNumericTexts() {
        QFETCH(QVariant, value);
        QFETCH(double, expected);
        // The fallback is passed explicitly as 9. The next test covers the default fallback.
        QCOMPARE(format::toNumber(value, 9), expected);
    }

    void toNumberDefaultFallbackIsZero() {
        // When the second argument is left out, the fallback is 0.
        QCOMPARE(format::toNumber(QVariant("abc")), 0.0);
        // A QJsonValue can also be passed directly. An undefined one falls back to 0.
        QCOMPARE(format::toNumber(QJsonValue()), 0.0);
        // The fallback of 1 is unused here because "12.50" parses as 12.5.
        QCOMPARE(format::toNumber(QJsonValue("12.50"), 1), 12.5);
    }

    // Rounding works on the binary double that is actually stored, not on the decimal text that
    // was written, and halves go away from zero.
    void fixedRoundsHalfAwayFromZeroOnTheStoredValue_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        QTest::newRow("default two") << QVariant(3) << 2 << "3.00";
        // The literal 1.005 is stored a little below 1.005, so rounding to two places gives 1.00,
        // not 1.01.
        QTest::newRow("1.005 is stored below the half") << QVariant(1.005) << 2 << "1.00";
        // 0.125 is stored exactly, so it is a true half and goes up to 0.13.
        QTest::newRow("0.125 is an exact half") << QVariant(0.125) << 2 << "0.13";
        QTest::newRow("2.5 to whole") << QVariant(2.5) << 0 << "3";
        QTest::newRow("-2.5 away from zero") << QVariant(-2.5) << 0 << "-3";
        // Rounding 99.995001 up carries through every digit. The output grows a digit: "100.00".
        QTest::newRow("carry into a new digit") << QVariant(99.995001) << 2 << "100.00";
        // The stored sum is 0.30000000000000004, which rounds to "0.30".
        QTest::newRow("0.1 + 0.2") << QVariant(0.1 + 0.2) << 2 << "0.30";
        // -0.001 rounds to zero and prints without a sign, never as "-0.00".
        QTest::newRow("small negative shows no minus") << QVariant(-0.001) << 2 << "0.00";
        QTest::newRow("numeric text") << QVariant("12.50") << 1 << "12.5";
        // Text that is not a number is formatted as 0, with the requested decimals.
        QTest::newRow("letters give 0") << QVariant("abc") << 2 << "0.00";
        // Large values are written out in full, with no exponent form.
        QTest::newRow("large") << QVariant(1e21) << 2 << "1000000000000000000000.00";
        // With 20 places, the digits of the stored double appear in full. This shows that no
        // decimal rounding is done first.
        QTest::newRow("many decimals") << QVariant(0.1) << 20 << "0.10000000000000000555";
        // The smallest positive double rounds to zero.
        QTest::newRow("tiny") << QVariant(5e-324) << 2 << "0.00";
        QTest::newRow("half at the last place") << QVariant(0.5) << 0 << "1";
    }
    void fixedRoundsHalfAwayFromZeroOnTheStoredValue() {
        QFETCH(QVariant, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(format::fixed(value, decimals), expected);
    }

    void quantityPercentAndRatio_data() {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        // quantity shows whole values without decimals and everything else with two: 3 → "3", 2.5
        // → "2.50".
        QTest::newRow("quantity 3") << format::quantity(3) << "3";
        QTest::newRow("quantity 2.5") << format::quantity(2.5) << "2.50";
        // Numeric text that is a whole number loses its trailing zeros: "7.000" → "7".
        QTest::newRow("quantity text 7.000") << format::quantity("7.000") << "7";
        QTest::newRow("quantity negative fraction") << format::quantity(-1.25) << "-1.25";
        // Text that is not a number shows as "0", following toNumber's fallback.
        QTest::newRow("quantity letters") << format::quantity("abc") << "0";
        // percent keeps one decimal by default and appends a percent sign.
        QTest::newRow("percent 12.345") << format::percent(12.345) << "12.3%";
        QTest::newRow("percent letters") << format::percent("abc") << "0.0%";
        // The second argument sets the number of decimals: 0 gives "50%".
        QTest::newRow("percent whole") << format::percent(50, 0) << "50%";
        QTest::newRow("percent text") << format::percent("7.25", 2) << "7.25%";
    }
    void quantityPercentAndRatio() {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // Each row gives the dividend, the divisor and the expected ratio, with a fallback of -1.
    void safeRatioFallsBackOnZeroDivisor_data() {
        QTest::addColumn<QVariant>("a");
        QTest::addColumn<QVariant>("b");
        QTest::addColumn<double>("expected");
        // 10 / 4 = 2.5. Numeric texts are read the same way: "9" / "3" = 3.
        QTest::newRow("plain") << QVariant(10) << QVariant(4) << 2.5;
        QTest::newRow("texts") << QVariant("9") << QVariant("3") << 3.0;
        // A dividend that is not a number reads as 0. The division still happens, 0 / 4 = 0, so
        // the fallback is not used.
        QTest::newRow("a not a number") << QVariant("abc") << QVariant(4) << 0.0;
        // Every divisor that reads as zero returns the fallback -1: the number 0, empty text,
        // letters, null and "0.00". None of them ever produces a division by zero.
        QTest::newRow("b zero") << QVariant(10) << QVariant(0) << -1.0;
        QTest::newRow("b empty") << QVariant(10) << QVariant("") << -1.0;
        QTest::newRow("b letters") << QVariant(10) << QVariant("abc") << -1.0;
        QTest::newRow("b null") << QVariant(10) << QVariant::fromValue(nullptr) << -1.0;
        QTest::newRow("b zero text") << QVariant(10) << QVariant("0.00") << -1.0;
    }
    void safeRatioFallsBackOnZeroDivisor() {
        QFETCH(QVariant, a);
        QFETCH(QVariant, b);
        QFETCH(double, expected);
        QCOMPARE(format::safeRatio(a, b, -1), expected);
    }

    void moneyPlainAndGrouped_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("grouped");
        // Each row gives the plain form and the grouped form. Both carry the rupee sign and two
        // decimals.
        QTest::newRow("zero") << QVariant(0) << "₹0.00"
                              << "₹0.00";
        QTest::newRow("999.5") << QVariant(999.5) << "₹999.50"
                               << "₹999.50";
        // The plain form has no separators. The grouped form uses Indian grouping: the last three
        // digits, then groups of two.
        QTest::newRow("thousand") << QVariant(1000) << "₹1000.00"
                                  << "₹1,000.00";
        QTest::newRow("lakh") << QVariant(100000) << "₹100000.00"
                              << "₹1,00,000.00";
        // 1234567.5 groups as 12 | 34 | 567 with ".50" after it, giving "₹12,34,567.50".
        QTest::newRow("1234567.5") << QVariant(1234567.5) << "₹1234567.50"
                                   << "₹12,34,567.50";
        QTest::newRow("crore") << QVariant(123456789.5) << "₹123456789.50"
                               << "₹12,34,56,789.50";
        // Rounding happens before grouping. 99999.999 becomes 100000.00 first and is then grouped
        // as "1,00,000.00".
        QTest::newRow("rounding carries into a group") << QVariant(99999.999) << "₹100000.00"
                                                       << "₹1,00,000.00";
        // The minus sign comes after the rupee sign and before the digits, and grouping ignores
        // it.
        QTest::newRow("negative") << QVariant(-1234) << "₹-1234.00"
                                  << "₹-1,234.00";
        QTest::newRow("negative text") << QVariant("-12") << "₹-12.00"
                                       << "₹-12.00";
        // A negative amount that rounds to zero shows no minus sign.
        QTest::newRow("negative rounding to zero") << QVariant(-0.004) << "₹0.00"
                                                   << "₹0.00";
        QTest::newRow("numeric text") << QVariant("2500.5") << "₹2500.50"
                                      << "₹2,500.50";
        QTest::newRow("letters") << QVariant("abc") << "₹0.00"
                                 << "₹0.00";
    }
    void moneyPlainAndGrouped() {
        QFETCH(QVariant, value);
        QFETCH(QString, plain);
        QFETCH(QString, grouped);
        QCOMPARE(format::money(value), plain);
        QCOMPARE(format::groupedMoney(value), grouped);
    }

    // --- dates ---------------------------------------------------------------------------------

    void datesInIndiaStandardTime_data() {
        // Each row gives an instant and its four India Standard Time forms: date, date and time,
        // numeric date, and short time.
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("dateTime");
        QTest::addColumn<QString>("numeric");
        QTest::addColumn<QString>("time");
        // 09:00 UTC plus 05:30 is 14:30, shown on a 12-hour clock with a lower-case "pm".
        QTest::newRow("afternoon") << utc(2026, 3, 5, 9, 0) << "05 Mar 2026"
                                   << "05 Mar 2026, 02:30 pm"
                                   << "5/3/2026"
                                   << "02:30 pm";
        // 18:45 UTC on 4 March plus 05:30 is 00:15 on 5 March. That shows as "12:15 am" on the
        // next day's date.
        QTest::newRow("UTC evening is the next day in India")
            << utc(2026, 3, 4, 18, 45) << "05 Mar 2026"
            << "05 Mar 2026, 12:15 am"
            << "5/3/2026"
            << "12:15 am";
        // 06:30 UTC is exactly noon in India, written as "12:00 pm". The numeric form has no
        // leading zeros, and "31/12/2025" shows two-digit days and months.
        QTest::newRow("noon, two-digit day and month") << utc(2025, 12, 31, 6, 30) << "31 Dec 2025"
                                                       << "31 Dec 2025, 12:00 pm"
                                                       << "31/12/2025"
                                                       << "12:00 pm";
        // 23:05 at UTC-4 on 1 September is 03:05 UTC on 2 September, which is 08:35 in India. The
        // instant's own offset is converted; its wall clock is not taken as it stands.
        QTest::newRow("given with its own offset")
            << QDateTime(QDate(2026, 9, 1), QTime(23, 5), QTimeZone(-4 * 3600)) << "02 Sep 2026"
            << "02 Sep 2026, 08:35 am"
            << "2/9/2026"
            << "08:35 am";
        // An invalid QDateTime gives empty text for all four forms.
        QTest::newRow("invalid") << QDateTime() << ""
                                 << ""
                                 << ""
                                 << "";
    }
    void datesInIndiaStandardTime() {
        QFETCH(QDateTime, instant);
        QFETCH(QString, date);
        QFETCH(QString, dateTime);
        QFETCH(QString, numeric);
        QFETCH(QString, time);
        QCOMPARE(format::date(instant), date);
        QCOMPARE(format::dateTime(instant), dateTime);
        QCOMPARE(format::numericDate(instant), numeric);
        QCOMPARE(format::shortTime(instant), time);
    }

    void instantsFromWhatTheWireAndViewsHandOver_data() {
        // Each row gives a value as it arrives from the network or a view, and the instant it
        // should stand for.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime nine = utc(2026, 3, 5, 9, 0);
        QTest::newRow("ISO with Z") << QVariant("2026-03-05T09:00:00.000Z") << nine;
        // 14:30 at +05:30 is the same instant as 09:00Z. The rows are compared as instants, not by
        // time spec.
        QTest::newRow("ISO with offset") << QVariant("2026-03-05T14:30:00+05:30") << nine;
        // Six fraction digits are accepted as well as three.
        QTest::newRow("microseconds") << QVariant("2026-03-05T09:00:00.000000Z") << nine;
        // A space can stand in for the "T" separator.
        QTest::newRow("space separator") << QVariant("2026-03-05 09:00:00Z") << nine;
        // A date on its own is taken as midnight UTC, not local midnight.
        QTest::newRow("date only is UTC midnight")
            << QVariant("2026-03-05") << utc(2026, 3, 5, 0, 0);
        QTest::newRow("QDate is UTC midnight")
            << QVariant(QDate(2026, 3, 5)) << utc(2026, 3, 5, 0, 0);
        // A double holding epoch milliseconds, which is how a JavaScript Date number arrives, is
        // read as that instant.
        QTest::newRow("epoch milliseconds") << QVariant(double(nine.toMSecsSinceEpoch())) << nine;
        QTest::newRow("QDateTime") << QVariant(nine) << nine;
        QTest::newRow("garbage") << QVariant("yesterday") << QDateTime();
        QTest::newRow("empty") << QVariant("") << QDateTime();
        QTest::newRow("null") << QVariant::fromValue(nullptr) << QDateTime();
    }
    void instantsFromWhatTheWireAndViewsHandOver() {
        QFETCH(QVariant, value);
        QFETCH(QDateTime, expected);
        const QDateTime actual = format::toInstant(value);
        // Validity is compared first, so a failed parse is reported as a validity mismatch instead
        // of a meaningless epoch comparison.
        QCOMPARE(actual.isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(actual.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    }

    void textWithoutOffsetMeansLocalTime() {
        // Date-time text without an offset is read in the machine's local zone. This differs from
        // date-only text, which is read as UTC midnight.
        const QDateTime local(QDate(2026, 3, 5), QTime(10, 15), Qt::LocalTime);
        QCOMPARE(format::toInstant(QVariant("2026-03-05T10:15:00")), local);
    }

    void wireForms() {
        // 14:30:00.007 in Kolkata is 09:00:00.007 UTC. The wire form keeps the milliseconds and
        // ends in "Z".
        const QDateTime india(QDate(2026, 3, 5), QTime(14, 30, 0, 7), QTimeZone("Asia/Kolkata"));
        QCOMPARE(format::isoDateTime(india), QStringLiteral("2026-03-05T09:00:00.007Z"));
        QCOMPARE(format::isoDate(QDate(2026, 3, 5)), QStringLiteral("2026-03-05"));
        // An invalid instant gives an empty wire string.
        QCOMPARE(format::isoDateTime(QDateTime()), QString());
        // utcToday uses the UTC date, which can differ from the local date near midnight.
        QCOMPARE(format::utcToday(), QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate));
    }

    void defaultDateRangeGoesBackThirtyCalendarDays_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // The range ends today and starts 30 days earlier: 31 March minus 30 days is 1 March.
        QTest::newRow("31 March") << QDate(2026, 3, 31) << "2026-03-01"
                                  << "2026-03-31";
        // 2024 is a leap year, so counting 30 days back from 1 March passes 29 February days and
        // lands on 31 January.
        QTest::newRow("across a leap February") << QDate(2024, 3, 1) << "2024-01-31"
                                                << "2024-03-01";
        // Counting back from 15 January crosses into the previous year and lands on 16 December
        // 2025.
        QTest::newRow("across the year") << QDate(2026, 1, 15) << "2025-12-16"
                                         << "2026-01-15";
    }
    void defaultDateRangeGoesBackThirtyCalendarDays() {
        QFETCH(QDate, today);
        QFETCH(QString, from);
        QFETCH(QString, to);
        const auto range = format::defaultDateRange(today);
        QCOMPARE(range.from, from);
        QCOMPARE(range.to, to);
        // With no argument, the range ends at today's local date.
        const auto now = format::defaultDateRange();
        QCOMPARE(now.to, QDate::currentDate().toString(Qt::ISODate));
    }

    void systemFormsFollowTheRegionalSettings() {
        const QDateTime instant = utc(2026, 3, 5, 9, 0);
        // These forms follow the machine's regional short formats in local time, so the expected
        // values are built with the same QLocale calls.
        const QLocale system = QLocale::system();
        QCOMPARE(format::systemDate(instant),
                 system.toString(instant.toLocalTime().date(), QLocale::ShortFormat));
        QCOMPARE(format::systemDateTime(instant),
                 system.toString(instant.toLocalTime(), QLocale::ShortFormat));
        QCOMPARE(format::systemTime(instant),
                 system.toString(instant.toLocalTime().time(), QLocale::ShortFormat));
        // An invalid instant gives empty text here too.
        QCOMPARE(format::systemDate(QDateTime()), QString());
        // systemNumber uses fixed notation with the given number of decimals, in the system
        // locale.
        QCOMPARE(format::systemNumber(1234567, 0), system.toString(1234567.0, 'f', 0));
    }

    // The views call the same rules through the Format singleton with JS values.
    void formatSingletonTakesJsValues() {
        // JavaScript Date months count from zero, so Date.UTC(2026, 2, 5, 9, 0) is 09:00 UTC on 5
        // March.
        auto scene = makeScene(R"(
            property string money: Format.groupedMoney("1234567.5")
            property string quantity: Format.quantity("7.000")
            property string nothing: Format.money(undefined)
            property string when: Format.dateTime(new Date(Date.UTC(2026, 2, 5, 9, 0)))
            property string text: Format.date("2026-03-05T09:00:00Z")
            property string wire: Format.isoDateTime(new Date(Date.UTC(2026, 2, 5, 9, 0)))
            property var range: Format.defaultDateRange()
            property real ratio: Format.safeRatio(1, null, 7)
        )");
        QVERIFY(scene);
        QObject *root = scene->root.get();
        // The string "1234567.5" from JavaScript is grouped just as the C++ test above groups the
        // number.
        QCOMPARE(root->property("money").toString(), QStringLiteral("₹12,34,567.50"));
        QCOMPARE(root->property("quantity").toString(), QStringLiteral("7"));
        // undefined from JavaScript reads like an absent value and formats as ₹0.00.
        QCOMPARE(root->property("nothing").toString(), QStringLiteral("₹0.00"));
        QCOMPARE(root->property("when").toString(), QStringLiteral("05 Mar 2026, 02:30 pm"));
        QCOMPARE(root->property("text").toString(), QStringLiteral("05 Mar 2026"));
        QCOMPARE(root->property("wire").toString(), QStringLiteral("2026-03-05T09:00:00.000Z"));
        // The range comes back to C++ as a map with "from" and "to" text dates.
        const QVariantMap range = root->property("range").toMap();
        QCOMPARE(range.value("to").toString(), QDate::currentDate().toString(Qt::ISODate));
        QCOMPARE(range.value("from").toString(),
                 QDate::currentDate().addDays(-30).toString(Qt::ISODate));
        // A null divisor from JavaScript triggers the fallback 7.
        QCOMPARE(root->property("ratio").toDouble(), 7.0);
        // Passing JavaScript values through the singleton must not raise any conversion warnings.
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // --- theme ---------------------------------------------------------------------------------

    void themeHasEveryColourRole_data() {
        // Each row names a Theme property and the colour it must hold.
        QTest::addColumn<QByteArray>("role");
        QTest::addColumn<QString>("value");
        const std::pair<const char *, const char *> roles[] = {{"bg", "#0c1015"},
                                                               {"surface", "#141920"},
                                                               {"surfaceRaised", "#1c2128"},
                                                               {"surfaceOverlay", "#242b34"},
                                                               {"border", "#2e363f"},
                                                               {"borderSubtle", "#1e242b"},
                                                               {"focusRing", "#4a8cb8"},
                                                               {"text", "#e6ebf1"},
                                                               {"textSecondary", "#9aa4b0"},
                                                               {"textMuted", "#6b7683"},
                                                               {"textDisabled", "#4a5260"},
                                                               {"accent", "#4a8cb8"},
                                                               {"accentHover", "#5a9cc8"},
                                                               {"accentMuted", "#3a6c8e"},
                                                               {"accentBg", "#172533"},
                                                               {"success", "#3c9a4f"},
                                                               {"successHover", "#4caa5f"},
                                                               {"successBg", "#142818"},
                                                               {"warning", "#c98e1a"},
                                                               {"warningHover", "#d9a030"},
                                                               {"warningBg", "#261e0c"},
                                                               {"error", "#d45454"},
                                                               {"errorHover", "#e06464"},
                                                               {"errorBg", "#2a1515"},
                                                               {"info", "#4a8fd6"},
                                                               {"infoHover", "#5a9fe6"},
                                                               {"infoBg", "#152030"},
                                                               {"navBg", "#090c10"},
                                                               {"navHover", "#141920"},
                                                               {"navActive", "#1a2230"},
                                                               {"navText", "#8b939e"},
                                                               {"navTextActive", "#e6ebf1"},
                                                               {"topbarBg", "#0c1015"},
                                                               {"topbarBorder", "#2e363f"},
                                                               {"tableBg", "#141920"},
                                                               {"tableBorder", "#1e242b"},
                                                               {"tableHeader", "#1c2128"},
                                                               {"tableHeaderText", "#9aa4b0"},
                                                               {"tableRowAlt", "#0c1015"},
                                                               {"tableRowHover", "#1c2128"},
                                                               {"tableRowSelected", "#172533"},
                                                               {"chartRevenue", "#4a8cb8"},
                                                               {"chartProfit", "#4ca464"},
                                                               {"chartLoss", "#d45454"},
                                                               {"chartExpense", "#9a7b4c"},
                                                               {"chartBaseline", "#6b7683"},
                                                               {"chartGrid", "#1e242b"},
                                                               {"white", "#ffffff"},
                                                               {"black", "#000000"}};
        // Each role name is also used as its row's tag, so a failure names the missing or wrong
        // role.
        for (const auto &[role, value] : roles)
            QTest::newRow(role) << QByteArray(role) << QString::fromLatin1(value);
    }
    void themeHasEveryColourRole() {
        QFETCH(QByteArray, role);
        QFETCH(QString, value);
        Theme theme;
        // The colour is read by property name through the meta-object. A role that is not declared
        // gives an invalid QVariant.
        const QVariant colour = theme.property(role.constData());
        // Checking validity first reports a missing role by name instead of as a colour mismatch.
        QVERIFY2(colour.isValid(), role.constData());
        QCOMPARE(colour.value<QColor>(), QColor(value));
    }

    // Amount columns rely on the interface font's default figures all being one width.
    void interfaceFontHasTabularFigures() {
        // The font is measured at the base pixel size that the elements use for their text.
        QFont font(Theme::fontFamily());
        font.setPixelSize(Theme::fontBase());
        const QFontMetricsF metrics(font);
        // The width of every digit from 1 to 9 must equal the width of 0, so the digits of amounts
        // line up in columns.
        const qreal zero = metrics.horizontalAdvance(u'0');
        for (char16_t digit = u'1'; digit <= u'9'; ++digit)
            QCOMPARE(metrics.horizontalAdvance(QChar(digit)), zero);
    }

    // --- toasts --------------------------------------------------------------------------------

    void toastsGetFreshIdsAndKnownKinds() {
        // A ToastCenter with no lifetime set, used to check its defaults.
        ToastCenter center;
        // The tester checks that the rows model stays consistent on every insertion, with failures
        // reported as QtTest failures.
        QAbstractItemModelTester tester(&center.rows(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(center.lifetime(), 4000ms);
        // show() returns the id of the new toast.
        const QString first = center.show(QStringLiteral("Saved"), QStringLiteral("success"));
        // When no kind is given, the toast gets "info".
        const QString second = center.show(QStringLiteral("Neutral news"));
        // An unknown kind, here "fatal", is replaced with "info". The message is kept as given.
        const QString third = center.show(QStringLiteral("Odd"), QStringLiteral("fatal"));
        QCOMPARE(center.count(), 3);
        QVERIFY(first != second && second != third && first != third);
        // Each id is a random (version 4) UUID.
        for (const QString &id : {first, second, third})
            QCOMPARE(QUuid::fromString(id).version(), QUuid::Random);

        // Reads a row's field by its role name through the rows model.
        const auto at = [&](int row, const char *key) {
            return center.rows().value(row, key).toString();
        };
        QCOMPARE(at(0, "toastId"), first); // oldest first: shown at the top
        QCOMPARE(at(0, "kind"), QStringLiteral("success"));
        QCOMPARE(at(1, "kind"), QStringLiteral("info"));
        QCOMPARE(at(2, "kind"), QStringLiteral("info"));
        QCOMPARE(at(2, "message"), QStringLiteral("Odd"));
    }

    void eachToastLeavesAfterItsOwnLifetime() {
        ToastCenter center;
        // A short lifetime keeps the test quick: each toast should go about 400 ms after it
        // appears.
        center.setLifetime(400ms);
        QElapsedTimer clock;
        clock.start();
        QHash<QString, qint64> shownAt;
        QHash<QString, qint64> goneAt;
        // rowsAboutToBeRemoved fires while the row is still in the model, so its message can still
        // be read to work out which toast is leaving.
        connect(&center.rows(), &QAbstractItemModel::rowsAboutToBeRemoved, &center,
                [&](const QModelIndex &, int first, int) {
                    goneAt.insert(center.rows().value(first, "message").toString(),
                                  clock.elapsed());
                });
        // Toasts appear at about 0, 300 and 600 ms, so they should go at about 400, 700 and 1000
        // ms. If each toast did not have its own timer, they would leave together.
        for (const QString &name : QStringList{"a", "b", "c"}) {
            shownAt.insert(name, clock.elapsed());
            center.show(name, QStringLiteral("info"));
            QTest::qWait(300); // more than the tolerance below, so toasts leaving together fail
        }
        // Waits up to 3 seconds for every toast to leave before checking the timings.
        QTRY_COMPARE_WITH_TIMEOUT(center.count(), 0, 3000);
        for (const QString &name : QStringList{"a", "b", "c"}) {
            const qint64 lived = goneAt.value(name) - shownAt.value(name);
            // Each toast must live at least its lifetime and less than 250 ms over it. The 250 ms
            // tolerance is smaller than the 300 ms spacing between toasts.
            QVERIFY2(lived >= 400 && lived < 400 + 250,
                     qPrintable(name + u' ' + QString::number(lived)));
        }
        // The toasts leave in the order they were shown.
        QVERIFY(goneAt.value("a") < goneAt.value("b") && goneAt.value("b") < goneAt.value("c"));
    }

    void dismissRemovesAtOnceAndLeavesTheOthersTheirTime() {
        ToastCenter center;
        // Both toasts start a 300 ms lifetime.
        center.setLifetime(300ms);
        const QString a = center.show(QStringLiteral("a"));
        const QString b = center.show(QStringLiteral("b"));
        // Dismissing removes the toast at once, without waiting for its timer.
        center.dismiss(a);
        QCOMPARE(center.count(), 1);
        // Dismissing an id that is gone or was never shown changes nothing.
        center.dismiss(a); // already gone
        center.dismiss(QStringLiteral("not-a-toast"));
        QCOMPARE(center.count(), 1);
        // b is left with its own timer still running.
        QCOMPARE(center.rows().value(0, "toastId").toString(), b);
        // b leaves by itself when its 300 ms are up.
        QTRY_COMPARE_WITH_TIMEOUT(center.count(), 0, 2000);
        // a's stopped timer never fires on a later toast
        center.show(QStringLiteral("c"));
        // 150 ms is less than c's own 300 ms. A leftover timer from a that fired now would remove
        // c early.
        QTest::qWait(150);
        QCOMPARE(center.count(), 1);
    }

    void toastHostShowsEachToastAsAnAlert() {
        // The 60 s lifetime keeps both toasts on screen for the whole test. The TextInput holds
        // focus, so the test can check that toasts never take it.
        auto scene = makeScene(R"(
            property alias center: toasts
            property alias field: field
            ToastCenter { id: toasts; lifetime: 60000 }
            ToastHost { center: toasts }
            TextInput { id: field; width: 100; height: 20; focus: true }
        )");
        QVERIFY(scene);
        auto *center = scene->root->property("center").value<ToastCenter *>();
        QVERIFY(center);
        auto *field = scene->root->property("field").value<QQuickItem *>();
        // Focus is set when the window becomes active, so the test waits for it.
        QTRY_VERIFY(field->hasActiveFocus());
        center->show(QStringLiteral("First"), QStringLiteral("success"));
        center->show(QStringLiteral("Second"), QStringLiteral("error"));
        // The wait gives the host time to create and show the alerts before focus is checked.
        QTest::qWait(50);
        QVERIFY(field->hasActiveFocus()); // a toast never takes the typing away

        // Alerts are found by having a toastId property, because they are delegates of the host's
        // view, not named items.
        QList<QQuickItem *> alerts;
        for (QQuickItem *item : scene->items()) {
            if (item->property("toastId").isValid())
                alerts << item;
        }
        QCOMPARE(alerts.size(), 2);
        // Sorted from top to bottom by scene y, so index 0 is the upper alert.
        std::sort(alerts.begin(), alerts.end(), [](QQuickItem *l, QQuickItem *r) {
            return l->mapToScene({}).y() < r->mapToScene({}).y();
        });
        QCOMPARE(alerts[0]->property("message").toString(), QStringLiteral("First"));
        // The newest toast is drawn at the bottom of the stack.
        QCOMPARE(alerts[1]->property("message").toString(),
                 QStringLiteral("Second")); // newest last
        const QRectF lower = alerts[1]->mapRectToScene(alerts[1]->boundingRect());
        const QRectF upper = alerts[0]->mapRectToScene(alerts[0]->boundingRect());
        // The alerts are 8 px apart and 16 px in from the bottom-right corner of the 800 × 600
        // window.
        QCOMPARE(lower.top() - upper.bottom(), 8.0);
        QCOMPARE(lower.right(), 800.0 - 16); // bottom-right corner
        QCOMPARE(lower.bottom(), 600.0 - 16);
        // The width must stay between 320 and 420 px.
        QVERIFY(lower.width() >= 320 && lower.width() <= 420);

        // the dismiss button removes its own toast
        QQuickItem *dismiss = nullptr;
        // The dismiss button is the child of the alert that has a clicked() signal. If there were
        // several, the last one found would be used.
        for (QQuickItem *item : alerts[0]->childItems()) {
            if (item->metaObject()->indexOfSignal("clicked()") >= 0)
                dismiss = item;
        }
        QVERIFY(dismiss);
        QTest::mouseClick(scene->window(), Qt::LeftButton, {}, centreOf(dismiss));
        // The click removes only the alert it belongs to. The remaining row is "Second".
        QTRY_COMPARE(center->count(), 1);
        QCOMPARE(center->rows().value(0, "message").toString(), QStringLiteral("Second"));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // --- modal ---------------------------------------------------------------------------------

    void modalAsksToCloseOnEscapeOnlyWhileOpen() {
        // The modal starts closed because open is not set.
        auto scene = makeScene(R"(
            property alias modal: dialog
            Modal { id: dialog; title: "Adjust stock"; Text { text: "body" } }
        )");
        QVERIFY(scene);
        QObject *modal = scene->root->property("modal").value<QObject *>();
        // closeRequested is what the modal emits when asked to close; the modal's owner decides
        // whether to close it.
        QSignalSpy closeRequested(modal, SIGNAL(closeRequested()));

        // Escape is ignored while the modal is closed.
        QTest::keyClick(scene->window(), Qt::Key_Escape);
        QCOMPARE(closeRequested.count(), 0); // closed: Escape does nothing

        // open is set by the owner. showing follows it and may lag behind, so the test waits for
        // showing with QTRY.
        modal->setProperty("open", true);
        QTRY_VERIFY(modal->property("showing").toBool());
        QTest::keyClick(scene->window(), Qt::Key_Escape);
        // Escape emits one request to close.
        QCOMPARE(closeRequested.count(), 1);
        // Only the owner closes it.
        QTest::qWait(50);
        // The modal stays showing because only open, set by its owner, closes it.
        QVERIFY(modal->property("showing").toBool());

        // Once the modal is hidden, Escape no longer emits anything.
        modal->setProperty("open", false);
        QTRY_VERIFY(!modal->property("showing").toBool());
        QTest::keyClick(scene->window(), Qt::Key_Escape);
        QCOMPARE(closeRequested.count(), 1);
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    void modalAsksToCloseOnBackdropAndCloseButtonButNotInside() {
        // Opened with size "sm" in an 800 × 600 window, so the panel layout can be checked
        // directly.
        auto scene = makeScene(R"(
            property alias modal: dialog
            Modal { id: dialog; open: true; size: "sm"; title: "Adjust stock"
                    Text { text: "body" } }
        )");
        QVERIFY(scene);
        QObject *modal = scene->root->property("modal").value<QObject *>();
        QTRY_VERIFY(modal->property("showing").toBool());
        QSignalSpy closeRequested(modal, SIGNAL(closeRequested()));
        auto *panel = scene->find(QStringLiteral("modalPanel"));
        QVERIFY(panel);
        // The "sm" panel is 384 px wide and sits in the middle of the window: (800/2, 600/2) =
        // (400, 300).
        QCOMPARE(panel->width(), 384.0);
        QCOMPARE(centreOf(panel), QPoint(400, 300));

        // A click inside the panel emits nothing.
        QTest::mouseClick(scene->window(), Qt::LeftButton, {}, centreOf(panel));
        QCOMPARE(closeRequested.count(), 0);
        // A click at (10, 10) lands on the backdrop outside the panel and emits a request to
        // close.
        QTest::mouseClick(scene->window(), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(closeRequested.count(), 1);
        auto *close = scene->find(QStringLiteral("modalClose"));
        QVERIFY(close);
        // The close button emits the same signal as the backdrop.
        QTest::mouseClick(scene->window(), Qt::LeftButton, {}, centreOf(close));
        QCOMPARE(closeRequested.count(), 2);
        // After two requests the modal is still showing, because neither one closed it.
        QVERIFY(modal->property("showing").toBool());
    }

    void modalWidthFollowsSizeAndWindow_data() {
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<double>("expected");
        // Each size has a fixed panel width in a window wide enough for it: sm 384, md 448, lg
        // 512, xl 672, full 896.
        QTest::newRow("sm") << "sm" << 1280 << 384.0;
        QTest::newRow("md") << "md" << 1280 << 448.0;
        QTest::newRow("lg") << "lg" << 1280 << 512.0;
        QTest::newRow("xl") << "xl" << 1280 << 672.0;
        QTest::newRow("full") << "full" << 1280 << 896.0;
        // In a 600 px window, "full" shrinks to 600 − 2 × 16 = 568, keeping a 16 px margin on each
        // side.
        QTest::newRow("narrow window keeps 16 px margins") << "full" << 600 << 568.0;
    }
    void modalWidthFollowsSizeAndWindow() {
        QFETCH(QString, size);
        QFETCH(int, windowWidth);
        QFETCH(double, expected);
        auto scene = makeScene(QStringLiteral(R"(
            Modal { open: true; size: "%1"; title: "T" }
        )")
                                   .arg(size)
                                   .toUtf8());
        QVERIFY(scene);
        // The window is resized after it is built, so the panel width must follow the window, not
        // just its starting size.
        scene->window()->resize(windowWidth, 600);
        auto *panel = scene->find(QStringLiteral("modalPanel"));
        QVERIFY(panel);
        // QTRY_COMPARE waits for the panel's bindings to catch up with the new window size.
        QTRY_COMPARE(panel->width(), expected);
    }

    // --- data table ----------------------------------------------------------------------------

    void dataTableShowsSpinnerOnlyWhileLoadingAndTheEmptyMessage_data() {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<bool>("spinner");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("message");
        // Each row gives the extra DataTable settings, whether the spinner and the empty message
        // should show, and which message to expect. With no rows and no message set, the default
        // "No data available" is shown.
        QTest::newRow("no rows") << QByteArray("rows: []") << false << true << "No data available";
        QTest::newRow("own message") << QByteArray("rows: []; emptyMessage: \"No sales yet\"")
                                     << false << true << "No sales yet";
        // While loading, the spinner shows and the empty message is hidden, even when there are no
        // rows yet.
        QTest::newRow("loading without rows")
            << QByteArray("rows: []; loading: true") << true << false << "";
        // The spinner also shows over rows that are already there.
        QTest::newRow("loading with rows")
            << QByteArray("rows: [{ name: \"a\" }]; loading: true") << true << false << "";
        QTest::newRow("rows") << QByteArray("rows: [{ name: \"a\" }]") << false << false << "";
    }
    void dataTableShowsSpinnerOnlyWhileLoadingAndTheEmptyMessage() {
        QFETCH(QByteArray, setup);
        auto scene =
            makeScene("DataTable { width: 400; columns: [{ key: \"name\", header: \"Name\" }]; " +
                      setup + " }");
        QVERIFY(scene);
        // Both items are looked up by name. The test requires both to exist in every state and
        // checks only their visibility.
        auto *spinnerItem = scene->find<QQuickItem>(QStringLiteral("tableLoading"));
        auto *emptyItem = scene->find<QQuickItem>(QStringLiteral("tableEmpty"));
        QVERIFY(spinnerItem && emptyItem);
        QFETCH(bool, spinner);
        QFETCH(bool, empty);
        QCOMPARE(spinnerItem->isVisible(), spinner);
        QCOMPARE(emptyItem->isVisible(), empty);
        QFETCH(QString, message);
        // The message is searched for among the direct children of the empty-state item that have
        // a text property.
        if (!message.isEmpty()) {
            bool found = false;
            for (QObject *child : emptyItem->children())
                found = found || child->property("text").toString() == message;
            QVERIFY2(found, qPrintable(message));
        }
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    void dataTableDrawsRowsShadesEverySecondAndReportsClicks() {
        // Three columns: text, a right-aligned numeric column, and a second column on the "name"
        // key drawn by a custom delegate that receives the row through a required property.
        auto scene = makeScene(R"(
            property alias table: table
            Component { id: upper; Text { required property var row; text: row.name.toUpperCase(); objectName: "drawn-" + row.name } }
            DataTable {
                id: table
                width: 600
                clickable: true
                rowKey: "name"
                columns: [{ key: "name", header: "Name" },
                          { key: "qty", header: "Qty", align: "right", numeric: true, width: 80 },
                          { key: "name", header: "Loud", delegate: upper }]
                rows: [{ name: "a", qty: 1 }, { name: "b", qty: 2 }, { name: "c" }]
            }
        )");
        QVERIFY(scene);
        QObject *table = scene->root->property("table").value<QObject *>();
        // rowCount matches the three rows passed in.
        QCOMPARE(table->property("rowCount").toInt(), 3);
        // Row items are named "row-" plus the row's value at rowKey.
        auto *first = scene->find<QQuickItem>(QStringLiteral("row-a"));
        auto *second = scene->find<QQuickItem>(QStringLiteral("row-b"));
        auto *third = scene->find<QQuickItem>(QStringLiteral("row-c"));
        QVERIFY(first && second && third);
        // Rows are shaded alternately: rows 0 and 2 use tableBg and row 1 uses tableRowAlt.
        QCOMPARE(first->property("color").value<QColor>(), Theme::tableBg());
        QCOMPARE(second->property("color").value<QColor>(), Theme::tableRowAlt());
        QCOMPARE(third->property("color").value<QColor>(), Theme::tableBg());
        auto *drawn = scene->find<QQuickItem>(QStringLiteral("drawn-b"));
        QVERIFY(drawn);
        // The custom delegate is given row b, and its text is drawn upper-cased.
        QCOMPARE(drawn->property("text").toString(), QStringLiteral("B"));

        // rowClicked carries the row object and its index.
        QSignalSpy clicked(table, SIGNAL(rowClicked(QVariant, int)));
        QTest::mouseClick(scene->window(), Qt::LeftButton, {}, centreOf(second));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked[0][0].toMap().value("name").toString(), QStringLiteral("b"));
        // Clicking the middle of row b reports b's data and index 1.
        QCOMPARE(clicked[0][1].toInt(), 1);

        // When clickable is off, clicks on a row emit nothing.
        table->setProperty("clickable", false);
        QTest::mouseClick(scene->window(), Qt::LeftButton, {}, centreOf(second));
        QCOMPARE(clicked.count(), 1);
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    void dataTableReadsItemModelRowsByRoleName_data() {
        QTest::addColumn<bool>("itemModel");
        // The same table is filled once from an item model and once from a list of maps, and both
        // must show the same cells.
        QTest::newRow("QAbstractItemModel") << true;
        QTest::newRow("QVariantList of maps") << false;
    }
    void dataTableReadsItemModelRowsByRoleName() {
        QFETCH(bool, itemModel);
        const QVariantList list = {QVariantMap{{"name", "tea"}, {"qty", 3}},
                                   QVariantMap{{"name", "rice"}, {"qty", 5}}};
        QStandardItemModel model;
        // The role names are the keys the columns use, so the table reads item-model data by role
        // name.
        model.setItemRoleNames({{Qt::UserRole + 1, "name"}, {Qt::UserRole + 2, "qty"}});
        for (const auto &[name, qty] : {std::pair{"tea", 3}, std::pair{"rice", 5}}) {
            auto *item = new QStandardItem;
            item->setData(QString::fromLatin1(name), Qt::UserRole + 1);
            item->setData(qty, Qt::UserRole + 2);
            model.appendRow(item);
        }
        auto scene = makeScene(R"(
            property alias table: table
            DataTable { id: table; width: 400; rowKey: "name"
                        columns: [{ key: "name", header: "Name" }, { key: "qty", header: "Qty" }] }
        )");
        QVERIFY(scene);
        QObject *table = scene->root->property("table").value<QObject *>();
        // The rows are set after the table is built, so the test also checks that it reacts when
        // its rows change.
        table->setProperty("rows", itemModel ? QVariant::fromValue(&model) : QVariant(list));
        // QTRY_COMPARE waits for the table to catch up with the new rows.
        QTRY_COMPARE(table->property("rowCount").toInt(), 2);
        auto *rice = scene->find<QQuickItem>(QStringLiteral("row-rice"));
        QVERIFY(rice);
        QStringList texts;
        // Collects the texts of every descendant of the rice row, in whatever item each cell draws
        // them.
        QList<QQuickItem *> pending = rice->childItems();
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            pending << item->childItems();
            const QString text = item->property("text").toString();
            if (!text.isEmpty())
                texts << text;
        }
        // The cells show the name "rice" and the quantity 5 as "5".
        QVERIFY2(texts.contains(u"rice") && texts.contains(u"5"), qPrintable(texts.join(u',')));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // --- buttons, fields, cards ----------------------------------------------------------------

    void buttonTakesNoInputWhileLoadingOrDisabled_data() {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<bool>("clicks");
        // Each row gives one way of setting the button's state, and whether a click should then
        // get through.
        QTest::newRow("ready") << QByteArray("") << true;
        QTest::newRow("loading") << QByteArray("loading: true") << false;
        QTest::newRow("disabled") << QByteArray("disabled: true") << false;
        // All three, loading, disabled: true and enabled: false, block clicks.
        QTest::newRow("not enabled") << QByteArray("enabled: false") << false;
    }
    void buttonTakesNoInputWhileLoadingOrDisabled() {
        QFETCH(QByteArray, state);
        auto scene = makeScene("property alias button: button\n"
                               "Button { id: button; x: 20; y: 20; text: \"Save\"; " +
                               state + " }");
        QVERIFY(scene);
        auto *button = scene->root->property("button").value<QQuickItem *>();
        QSignalSpy clicked(button, SIGNAL(clicked()));
        QTest::mouseClick(scene->window(), Qt::LeftButton, {}, centreOf(button));
        QFETCH(bool, clicks);
        // Exactly one click must arrive when input is expected, and none when it is blocked.
        QCOMPARE(clicked.count() == 1, clicks);
        // interactive follows the same rule, so the views can read it without checking each flag.
        QCOMPARE(button->property("interactive").toBool(), clicks);
    }

    void selectPlaceholderIsFirstDisabledEmptyOption() {
        auto scene = makeScene(R"(
            property alias select: select
            Select { id: select; placeholder: "Select a reason"
                     options: [{ value: "damaged", label: "Damaged" }, { value: 2, label: "Two" }] }
        )");
        QVERIFY(scene);
        QObject *select = scene->root->property("select").value<QObject *>();
        const QVariantList entries = select->property("entries").toList();
        // The placeholder is added before the two options, giving three entries.
        QCOMPARE(entries.size(), 3);
        const QVariantMap placeholder = entries[0].toMap();
        // The placeholder entry has an empty value, carries the placeholder text as its label and
        // is disabled, so it cannot be chosen.
        QCOMPARE(placeholder.value("value").toString(), QString());
        QCOMPARE(placeholder.value("label").toString(), QStringLiteral("Select a reason"));
        QVERIFY(placeholder.value("disabled").toBool());

        // Choosing with the keyboard: the next option is taken and reported; stepping back onto
        // the placeholder is refused and the choice stays.
        QSignalSpy activated(select, SIGNAL(activated(QVariant)));
        // focusField gives the control the keyboard so the arrow keys act on it.
        QMetaObject::invokeMethod(select, "focusField");
        QTest::keyClick(scene->window(), Qt::Key_Down);
        // Down moves from the placeholder to "damaged" and reports the choice through activated.
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated[0][0].toString(), QStringLiteral("damaged"));
        QCOMPARE(select->property("value").toString(), QStringLiteral("damaged"));
        // Up would land on the disabled placeholder, so it is refused: no signal and no change of
        // value.
        QTest::keyClick(scene->window(), Qt::Key_Up);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(select->property("value").toString(), QStringLiteral("damaged"));

        // A value set by the owner selects its option, numbers and texts alike.
        select->setProperty("value", QStringLiteral("2"));
        // Setting value to "2" as text selects the option whose value is the number 2, and emits
        // nothing. Up then moves from there back to "damaged" and is reported, so activated
        // reaches 2.
        QTest::keyClick(scene->window(), Qt::Key_Up);
        QCOMPARE(activated.count(), 2);
        QCOMPARE(select->property("value").toString(), QStringLiteral("damaged"));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    void statCardShowsTrendOnlyWithBothTrendAndValue_data() {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<bool>("shows");
        // Each row gives the trend settings and whether the trend should show. It shows only when
        // both trend and trendValue are set.
        QTest::newRow("both") << QByteArray("trend: \"up\"; trendValue: \"5%\"") << true;
        QTest::newRow("trend only") << QByteArray("trend: \"down\"") << false;
        QTest::newRow("value only") << QByteArray("trendValue: \"5%\"") << false;
    }
    void statCardShowsTrendOnlyWithBothTrendAndValue() {
        QFETCH(QByteArray, setup);
        auto scene = makeScene("property alias stat: stat\nStatCard { id: stat; title: \"Sales\"; "
                               "value: \"₹10.00\"; " +
                               setup + " }");
        QVERIFY(scene);
        QObject *stat = scene->root->property("stat").value<QObject *>();
        QFETCH(bool, shows);
        QCOMPARE(stat->property("showsTrend").toBool(), shows);
    }

    // A name from the back end or from a user that looks like markup is shown as it is written:
    // neither drawn as rich text nor, for an image tag, fetched.
    void elementsShowTextsAsWritten() {
        // Markup appears in headers, cells, labels, hints, errors, the placeholder, option labels,
        // stat texts, the button, the dialog title and a toast. The image URL is built by joining
        // strings.
        auto scene = makeScene(R"(
            property alias center: toasts
            property alias select: select
            readonly property string bold: "<b>Ravi</b> & Sons"
            readonly property string image: "<img src=https:" + "/" + "/example.com/x.png>Tea"
            ToastCenter { id: toasts; lifetime: 60000 }
            Column {
                width: 700
                DataTable {
                    width: 700
                    columns: [{ key: "name", header: bold }, { key: "qty", header: "Qty" }]
                    rows: [{ name: bold, qty: image }]
                }
                DataTable { width: 700; columns: [{ key: "a", header: "A" }]; rows: []; emptyMessage: image }
                Select { id: select; width: 300; label: bold; hint: image; placeholder: bold
                         options: [{ value: 1, label: image }] }
                Select { width: 300; label: "Reason"; error: bold; options: [] }
                Input { width: 300; label: bold; hint: image }
                Input { width: 300; label: "Name"; error: bold }
                StatCard { width: 300; title: bold; value: image; subtitle: bold
                           trend: "up"; trendValue: image }
                Button { text: bold }
            }
            Modal { open: true; title: bold; size: "sm" }
            ToastHost { center: toasts }
        )");
        QVERIFY(scene);
        auto *center = scene->root->property("center").value<ToastCenter *>();
        // The toast is added from C++ while the scene is running.
        center->show(QStringLiteral("Saved <b>Ravi</b> & Sons"), QStringLiteral("success"));
        QObject *select = scene->root->property("select").value<QObject *>();
        // The ComboBox inside the first Select is found as the QQuickComboBox whose grandparent is
        // that Select.
        QQuickItem *combo = nullptr;
        for (QQuickItem *item : scene->items())
            if (item->inherits("QQuickComboBox") && item->parentItem() &&
                item->parentItem()->parentItem() == select)
                combo = item;
        QVERIFY(combo);
        // The popup is opened so that its option entry is drawn too and can be checked.
        QMetaObject::invokeMethod(combo->property("popup").value<QObject *>(), "open");
        QTest::qWait(100);

        const QString bold = QStringLiteral("<b>Ravi</b> & Sons");
        int shown = 0;
        int measured = 0;
        QSet<QString> texts;
        for (QQuickItem *item : scene->items()) {
            // Only visible Text items whose text contains "<" are checked.
            if (!item->inherits("QQuickText") || !item->isVisible())
                continue;
            const QString text = item->property("text").toString();
            if (!text.contains(u'<'))
                continue;
            ++shown;
            texts.insert(text);
            // textFormat 0 is PlainText. Any other format, including AutoText, could render the
            // markup or fetch the image.
            QVERIFY2(item->property("textFormat").toInt() == 0, // Text.PlainText
                     qPrintable(QStringLiteral("%1 in a %2 is not plain text")
                                    .arg(text, item->parentItem()->metaObject()->className())));
            // Drawn as written: as wide as the literal text (rich text would be narrower).
            if (text == bold && !item->property("truncated").toBool()) {
                // Each untruncated Text showing the bold string must be as wide as that string
                // measured as literal characters in the item's own font. Rounding both widths
                // removes sub-pixel differences.
                const QFontMetricsF metrics(item->property("font").value<QFont>());
                QCOMPARE(std::round(item->property("contentWidth").toReal()),
                         std::round(metrics.horizontalAdvance(bold)));
                ++measured;
            }
        }
        // Every element put its texts on screen: table head, cell and empty message, the choice
        // list's label, hint, error, shown choice and popup entry, the field's label, hint and
        // error, the stat card's four texts, the button, the dialog's title and the toast.
        QVERIFY2(shown >= 20, qPrintable(QString::number(shown)));
        // At least one such Text must have been measured, so the width check actually ran.
        QVERIFY(measured > 0);
        QVERIFY(texts.contains(QStringLiteral("Saved <b>Ravi</b> & Sons")));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // Every element in its variants builds without a warning; TAVEL_UI_GALLERY_PNG=<file> saves
    // the picture for a look.
    void galleryRendersEveryElement() {
        // Loaded from the gallery file, not from an inline body.
        auto scene = makeScene({}, QUrl(QStringLiteral("qrc:/tavel-ui-tests/Gallery.qml")));
        QVERIFY(scene);
        // The wait lets the gallery finish building and drawing before warnings are checked and
        // the window is grabbed.
        QTest::qWait(300);
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
        const QImage picture = scene->window()->grabWindow();
        QVERIFY(!picture.isNull());
        // A picture is saved only when the variable names a file.
        const QString path = qEnvironmentVariable("TAVEL_UI_GALLERY_PNG");
        if (!path.isEmpty()) {
            QVERIFY(picture.save(path));
            // showModal is a property of the gallery root. It opens the modal for a second
            // picture.
            scene->root->setProperty("showModal", true);
            QTest::qWait(200);
            // The second picture has "-modal" added before ".png" in its file name.
            QVERIFY(
                scene->window()->grabWindow().save(QString(path).replace(".png", "-modal.png")));
        }
        // Opening the modal must not raise any warnings either.
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }
};

// Creates the application object that the engines and windows need, then runs every private slot
// of TestUi as a test.
QTEST_MAIN(TestUi)
#include "tst_ui.moc"
