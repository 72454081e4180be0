/*
 * Turns numbers, money, percentages and instants into display strings for the user interface.
 * fixedNumber rounds from the exact decimal expansion of the double; money and grouped values
 * build on it, adding Indian digit grouping and a rupee sign. toInstant reads dates, date-times,
 * epoch milliseconds, ISO-style strings and JS values into one QDateTime, returning an invalid one
 * for anything else. The date formatters show the India time zone, while the system variants
 * follow the machine's locale and local zone. The Format class gives QML the same functions,
 * converting each QVariant to a number or an instant before calling them.
 */
#include "Format.h"

#include <QJSValue>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace tavel::ui::format {
namespace {

// The instant types a JS value or a QVariant may carry, read the same way everywhere.
bool isNumberType(int typeId) {
    // Bool and the char types are absent, so such values are not read as epoch milliseconds and
    // give an invalid instant.
    switch (typeId) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Indexed by month() - 1; every caller first checks that the instant is valid, so the dates it
// sees have months 1 to 12.
const std::array<const char *, 12> monthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Pads to a width of two with zeros, so 7 gives "07"; wider numbers are not cut.
QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Day 5 of March gives "05 Mar", then a space and the full year.
QString dayMonthYear(QDate day) {
    return twoDigits(day.day()) + u' ' + QLatin1String(monthNames[day.month() - 1]) + u' ' +
           QString::number(day.year());
}

QString clock12(QTime time) {
    // Hour 0 becomes 12 am, 12 stays 12 pm and 13 becomes 01 pm.
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return twoDigits(hour) + u':' + twoDigits(time.minute()) +
           (time.hour() < 12 ? QLatin1String(" am") : QLatin1String(" pm"));
}

// Inserts Indian digit grouping into the whole-number digits: the last three, then pairs.
QString groupIndian(const QString &digits) {
    // Expects bare digits, with the caller removing any sign. "1234567" splits into head "1234"
    // and tail "567"; an even head gives the pairs "12" and "34", for "12,34,567". "123456" has
    // the odd head "123": its lone first digit comes first, giving "1,23,456".
    if (digits.size() <= 3)
        return digits;
    QString head = digits.left(digits.size() - 3);
    QString grouped;
    const int firstPair = head.size() % 2;
    if (firstPair)
        grouped += head.left(1);
    for (int i = firstPair; i < head.size(); i += 2) {
        if (!grouped.isEmpty())
            grouped += u',';
        grouped += head.mid(i, 2);
    }
    return grouped + u',' + digits.right(3);
}

QString withRupee(const QString &amount) {
    // The sign belongs to the amount and stays with it: "₹-12.00".
    return QStringLiteral("₹") + amount;
}

} // namespace

QString fixedNumber(double number, int decimals) {
    // The range is forced to 0..100 decimals, and infinities and NaN print as zero.
    decimals = std::clamp(decimals, 0, 100);
    if (!std::isfinite(number))
        number = 0;
    // Taken before rounding; signbit is also true for -0.0, and the zero test further down drops
    // the sign, so -0.004 at 2 decimals prints "0.00".
    const bool negative = std::signbit(number);
    // Every double is an exact binary fraction: with a binary exponent e its last bit is worth
    // 2^(e-53), so 53 - e decimal places (at most 1074) write it exactly. Rounding that exact
    // expansion by hand rounds ties away from zero and everything else to the nearer side, on
    // the value the machine actually holds.
    int exponent = 0;
    // frexp writes e with number = m·2^e and 0.5 <= |m| < 1; zero gives e = 0.
    std::frexp(number, &exponent);
    // The floor of decimals + 1 keeps one digit beyond those kept to decide the rounding, and it
    // is what applies to large values, where 53 - e falls below it. For 1.0, e is 1, so 52 places
    // are written.
    const int exactPlaces = std::clamp(53 - exponent, decimals + 1, 1100);
    // The largest finite double has 309 integer digits; with the point and at most 1100 places
    // that is 1410 characters, which fits.
    std::array<char, 1500> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                      std::fabs(number), std::chars_format::fixed, exactPlaces);
    // At least one place is always requested, so to_chars writes a point and find never misses.
    const std::string_view exact(buffer.data(), result.ptr - buffer.data());
    const auto point = exact.find('.');
    std::string digits(exact.substr(0, point));
    digits += exact.substr(point + 1, decimals);
    // Only the first dropped digit decides. 0.125 is held exactly and becomes "0.13", but 2.675 is
    // held as 2.67499999… and becomes "2.67".
    if (exact[point + 1 + decimals] >= '5') {
        // The carry turns trailing nines to zeros; if every digit was a nine, a leading 1 is
        // added. For example, 99.996 at 2 decimals becomes "10000".
        int i = int(digits.size()) - 1;
        for (; i >= 0 && digits[i] == '9'; --i)
            digits[i] = '0';
        if (i >= 0)
            ++digits[i];
        else
            digits.insert(digits.begin(), '1');
    }
    // Computed after the carry, so an added leading digit joins the whole part: "10000" with 2
    // decimals gives "100.00".
    const std::size_t whole = digits.size() - decimals;
    QString out;
    // Tested after rounding, so the sign is dropped for anything that rounds to zero.
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    if (negative && !zero)
        out += u'-';
    out += QLatin1String(digits.data(), qsizetype(whole));
    if (decimals > 0)
        out += u'.' + QLatin1String(digits.data() + whole, decimals);
    return out;
}

QString fixed(const QVariant &value, int decimals) {
    return fixedNumber(toNumber(value, 0), decimals);
}

QString quantity(const QVariant &value) {
    const double number = toNumber(value, 0);
    // Whole values print bare and others with two places: 3 gives "3", 2.5 gives "2.50", and 2.001
    // gives "2.00".
    return fixedNumber(number, std::trunc(number) == number ? 0 : 2);
}

QString percent(const QVariant &value, int decimals) {
    return fixed(value, decimals) + u'%';
}

double safeRatio(const QVariant &a, const QVariant &b, double fallback) {
    // The divisor is read with 0 as its fallback, so whenever it reads as zero the fallback is
    // returned instead of dividing.
    const double divisor = toNumber(b, 0);
    if (divisor == 0)
        return fallback;
    return toNumber(a, 0) / divisor;
}

QVariantMap option(const QString &value, const QString &label) {
    return {{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
}

QString money(const QVariant &value) {
    return withRupee(fixed(value, 2));
}

// The sign is stripped before grouping and put back after it, and the fraction is left ungrouped:
// -1234567.5 at 2 decimals gives "-12,34,567.50".
QString groupedNumber(double number, int decimals) {
    QString text = fixedNumber(number, decimals);
    const bool negative = text.startsWith(u'-');
    if (negative)
        text.remove(0, 1);
    const qsizetype point = text.indexOf(u'.');
    const QString whole = point < 0 ? text : text.left(point);
    const QString rest = point < 0 ? QString() : text.mid(point);
    return (negative ? QStringLiteral("-") : QString()) + groupIndian(whole) + rest;
}

QString groupedMoney(const QVariant &value) {
    // Always two places, so 1234567.5 gives "₹12,34,567.50".
    return withRupee(groupedNumber(toNumber(value, 0), 2));
}

QString systemNumber(const QVariant &value, int decimals) {
    // Uses the system locale's own grouping and decimal mark rather than the Indian grouping used
    // above.
    return QLocale::system().toString(toNumber(value, 0), 'f', std::clamp(decimals, 0, 100));
}

QDateTime toInstant(const QVariant &value) {
    const int type = value.metaType().id();
    if (type == QMetaType::QDateTime)
        return value.toDateTime();
    if (type == QMetaType::QDate) {
        const QDate day = value.toDate();
        // A plain date becomes UTC midnight; shown in India time at +5:30 that is 05:30 on the
        // same day, so date() keeps the day.
        return day.isValid() ? QDateTime(day, QTime(0, 0), Qt::UTC) : QDateTime();
    }
    if (isNumberType(type)) {
        const double ms = value.toDouble();
        // 8.64e15 ms is 100,000,000 days, the range ECMAScript allows a Date; anything beyond it,
        // or non-finite, gives an invalid instant.
        if (!std::isfinite(ms) || std::fabs(ms) > 8.64e15)
            return {};
        return QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
    }
    // JS Dates convert directly and null or undefined give an invalid instant; any other JS value,
    // such as a number or string, goes back through toVariant and is dispatched again.
    if (type == qMetaTypeId<QJSValue>()) {
        const auto js = value.value<QJSValue>();
        if (js.isDate())
            return js.toDateTime();
        if (js.isUndefined() || js.isNull())
            return {};
        return toInstant(js.toVariant());
    }
    if (type != QMetaType::QString)
        return {};

    QString text = value.toString().trimmed();
    // Exactly ten characters are taken as an ISO date alone and handled like a QDate value.
    if (text.size() == 10) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        return day.isValid() ? QDateTime(day, QTime(0, 0), Qt::UTC) : QDateTime();
    }
    // A space between the date and the time is replaced with 'T', so that strings separated by a
    // space also parse as ISO.
    if (text.size() > 10 && text[10] == u' ')
        text[10] = u'T';
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

QDateTime inIndia(const QDateTime &instant) {
    // India keeps one offset all year; the fixed offset stands in where no zone database is.
    static const QTimeZone india = [] {
        QTimeZone zone("Asia/Kolkata");
        // The fallback offset is 5 × 3600 + 30 × 60 = 19800 seconds. The lambda runs once, on the
        // first call.
        return zone.isValid() ? zone : QTimeZone(5 * 3600 + 30 * 60);
    }();
    return instant.toTimeZone(india);
}

QString date(const QDateTime &instant) {
    if (!instant.isValid())
        return {};
    return dayMonthYear(inIndia(instant).date());
}

QString dateTime(const QDateTime &instant) {
    if (!instant.isValid())
        return {};
    const QDateTime local = inIndia(instant);
    return dayMonthYear(local.date()) + QLatin1String(", ") + clock12(local.time());
}

QString numericDate(const QDateTime &instant) {
    if (!instant.isValid())
        return {};
    const QDate day = inIndia(instant).date();
    // No padding and day first, so day 5 of March gives "5/3/" followed by the year.
    return QStringLiteral("%1/%2/%3").arg(day.day()).arg(day.month()).arg(day.year());
}

QString shortTime(const QDateTime &instant) {
    if (!instant.isValid())
        return {};
    return clock12(inIndia(instant).time());
}

QString systemDate(const QDateTime &instant) {
    if (!instant.isValid())
        return {};
    // The system variants use the machine's local time zone rather than India time.
    return QLocale::system().toString(instant.toLocalTime().date(), QLocale::ShortFormat);
}

QString systemDateTime(const QDateTime &instant) {
    if (!instant.isValid())
        return {};
    return QLocale::system().toString(instant.toLocalTime(), QLocale::ShortFormat);
}

QString systemTime(const QDateTime &instant) {
    if (!instant.isValid())
        return {};
    return QLocale::system().toString(instant.toLocalTime().time(), QLocale::ShortFormat);
}

QString isoDateTime(const QDateTime &instant) {
    if (!instant.isValid())
        return {};
    // Always written in UTC with milliseconds, whatever zone the instant carries.
    return instant.toUTC().toString(Qt::ISODateWithMs);
}

QString isoDate(QDate day) {
    return day.isValid() ? day.toString(Qt::ISODate) : QString();
}

DateRange defaultDateRange(QDate today) {
    // Both ends are ISO strings, and the range starts 30 days before the given day.
    return {isoDate(today.addDays(-30)), isoDate(today)};
}

QString utcToday() {
    // Uses the UTC calendar day, which is the day before India's between 00:00 and 05:30 India
    // time.
    return isoDate(QDateTime::currentDateTimeUtc().date());
}

} // namespace tavel::ui::format

namespace tavel::ui {

// The Format methods are const wrappers for QML, each forwarding to the free function of the same
// name.
double Format::toNumber(const QVariant &value, double fallback) const {
    return format::toNumber(value, fallback);
}
QString Format::fixed(const QVariant &value, int decimals) const {
    return format::fixed(value, decimals);
}
QString Format::quantity(const QVariant &value) const {
    return format::quantity(value);
}
QString Format::percent(const QVariant &value, int decimals) const {
    return format::percent(value, decimals);
}
double Format::safeRatio(const QVariant &a, const QVariant &b, double fallback) const {
    return format::safeRatio(a, b, fallback);
}
QString Format::money(const QVariant &value) const {
    return format::money(value);
}
QString Format::groupedMoney(const QVariant &value) const {
    return format::groupedMoney(value);
}
QString Format::groupedNumber(const QVariant &value, int decimals) const {
    // Converted here because the free groupedNumber takes a double, not a QVariant.
    return format::groupedNumber(format::toNumber(value, 0), decimals);
}
QString Format::systemNumber(const QVariant &value, int decimals) const {
    return format::systemNumber(value, decimals);
}
QString Format::date(const QVariant &instant) const {
    // Every instant-taking method goes through toInstant, so input it cannot read yields an empty
    // string.
    return format::date(format::toInstant(instant));
}
QString Format::dateTime(const QVariant &instant) const {
    return format::dateTime(format::toInstant(instant));
}
QString Format::numericDate(const QVariant &instant) const {
    return format::numericDate(format::toInstant(instant));
}
QString Format::shortTime(const QVariant &instant) const {
    return format::shortTime(format::toInstant(instant));
}
QString Format::systemDate(const QVariant &instant) const {
    return format::systemDate(format::toInstant(instant));
}
QString Format::systemDateTime(const QVariant &instant) const {
    return format::systemDateTime(format::toInstant(instant));
}
QString Format::systemTime(const QVariant &instant) const {
    return format::systemTime(format::toInstant(instant));
}
QString Format::isoDateTime(const QVariant &instant) const {
    return format::isoDateTime(format::toInstant(instant));
}
QString Format::isoDate(const QVariant &day) const {
    switch (day.metaType().id()) {
    case QMetaType::QDate:
        return format::isoDate(day.toDate());
    case QMetaType::QDateTime:
        return format::isoDate(day.toDateTime().date());
    case QMetaType::QString: {
        const QString text = day.toString().trimmed();
        // Only the first ten characters are read, so a full timestamp gives its date part as
        // written, with no time-zone conversion.
        return format::isoDate(QDate::fromString(text.left(10), Qt::ISODate));
    }
    default:
        if (day.metaType().id() == qMetaTypeId<QJSValue>()) {
            const auto js = day.value<QJSValue>();
            if (js.isDate())
                return format::isoDate(js.toDateTime().toLocalTime().date());
        }
        return {};
    }
}
QVariantMap Format::defaultDateRange() const {
    const auto range = format::defaultDateRange();
    // The range is returned as a map with "from" and "to" keys, which QML reads as an object.
    return {{QStringLiteral("from"), range.from}, {QStringLiteral("to"), range.to}};
}
QString Format::utcToday() const {
    return format::utcToday();
}

} // namespace tavel::ui
