#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "core/Numbers.h"

/// How the interface writes numbers, money and dates.
///
/// Amounts and quantities from the back end arrive as numbers or as numeric texts; they are
/// always read through `toNumber`. Only the display rounds: totals are computed unrounded and
/// written with two decimals here.
namespace tavel::ui::format {

// The one number reader of the program, used here under the names the views know.
using core::jsonText;
using core::parseDecimal;
using core::toNumber;

/// `number` with exactly `decimals` (0 to 100) decimals, rounded half away from zero on the
/// number's exact binary value (so 1.005, stored as 1.00499…, gives "1.00"). A value that
/// rounds to zero is written without a minus sign.
QString fixedNumber(double number, int decimals = 2);

/// toNumber (fallback 0) written with exactly `decimals` decimals.
QString fixed(const QVariant &value, int decimals = 2);

/// toNumber (fallback 0): a whole number without decimals ("3", "7"), any other with exactly
/// two ("2.50").
QString quantity(const QVariant &value);

/// `fixed(value, decimals)` followed by "%": 12.345 → "12.3%".
QString percent(const QVariant &value, int decimals = 1);

/// toNumber(a) / toNumber(b), or `fallback` when toNumber(b) is 0 (which includes b absent, null,
/// empty or not a number).
double safeRatio(const QVariant &a, const QVariant &b, double fallback = 0);

/// One choice of a picker, as the views' combo boxes read it: {value, label}.
QVariantMap option(const QString &value, const QString &label);

/// "₹" directly followed by the amount with two decimals, no grouping: "₹1234.50"; negatives
/// "₹-12.00".
QString money(const QVariant &value);

/// `number` with exactly `decimals` decimals and Indian digit grouping (the last three digits of
/// the whole part, then groups of two): 1234567.5 → "12,34,567.50".
QString groupedNumber(double number, int decimals = 2);

/// "₹" and the amount with Indian digit grouping and two decimals: "₹12,34,567.50";
/// negatives "₹-1,234.00".
QString groupedMoney(const QVariant &value);

/// A number with the digit grouping and decimal sign of the system's regional settings.
QString systemNumber(const QVariant &value, int decimals = 0);

/// Reads an instant from what the back end and the views hand over: a QDateTime, a QDate
/// (midnight UTC), an ISO 8601 text ("2026-03-05T09:00:00.000Z", "2026-03-05T14:30:00+05:30";
/// without an offset the local time is meant; a date alone means midnight UTC; a space may stand
/// for the "T"), or a number of milliseconds since 1970. Anything else gives an invalid QDateTime.
QDateTime toInstant(const QVariant &value);

/// The instant as India Standard Time (Asia/Kolkata).
QDateTime inIndia(const QDateTime &instant);

/// Indian English forms, in India Standard Time. An invalid instant gives the empty text.
QString date(const QDateTime &instant);        ///< "05 Mar 2026"
QString dateTime(const QDateTime &instant);    ///< "05 Mar 2026, 02:30 pm"
QString numericDate(const QDateTime &instant); ///< "5/3/2026"
QString shortTime(const QDateTime &instant);   ///< "02:30 pm"

/// The system's regional settings (short forms), in the system's time zone.
QString systemDate(const QDateTime &instant);
QString systemDateTime(const QDateTime &instant);
QString systemTime(const QDateTime &instant);

/// Wire forms: a date-time in UTC with milliseconds and "Z" ("2026-03-05T09:00:00.000Z"); a date
/// as year-month-day ("2026-03-05").
QString isoDateTime(const QDateTime &instant);
QString isoDate(QDate day);

/// A list or report period: both ends as year-month-day texts.
struct DateRange {
    QString from;
    QString to;
};

/// The default period of lists and reports: `to` is `today`, `from` 30 calendar days earlier.
/// `today` is the local calendar date (QDate::currentDate()) unless given.
DateRange defaultDateRange(QDate today = QDate::currentDate());

/// Today's date on the UTC calendar as year-month-day: the business day sent for "today".
QString utcToday();

} // namespace tavel::ui::format

namespace tavel::ui {

/// The formatting rules for views: `Format.money(total)`, `Format.dateTime(sale.created_at)`.
/// Every function takes what the back end or a JS value hands over (number, numeric text, null,
/// undefined; for dates a JS Date, an ISO text or epoch milliseconds) and is the function of the
/// same name in tavel::ui::format.
class Format : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE double toNumber(const QVariant &value, double fallback = 0) const;
    Q_INVOKABLE QString fixed(const QVariant &value, int decimals = 2) const;
    Q_INVOKABLE QString quantity(const QVariant &value) const;
    Q_INVOKABLE QString percent(const QVariant &value, int decimals = 1) const;
    Q_INVOKABLE double safeRatio(const QVariant &a, const QVariant &b, double fallback = 0) const;
    Q_INVOKABLE QString money(const QVariant &value) const;
    Q_INVOKABLE QString groupedMoney(const QVariant &value) const;
    Q_INVOKABLE QString groupedNumber(const QVariant &value, int decimals = 2) const;
    Q_INVOKABLE QString systemNumber(const QVariant &value, int decimals = 0) const;

    Q_INVOKABLE QString date(const QVariant &instant) const;
    Q_INVOKABLE QString dateTime(const QVariant &instant) const;
    Q_INVOKABLE QString numericDate(const QVariant &instant) const;
    Q_INVOKABLE QString shortTime(const QVariant &instant) const;
    Q_INVOKABLE QString systemDate(const QVariant &instant) const;
    Q_INVOKABLE QString systemDateTime(const QVariant &instant) const;
    Q_INVOKABLE QString systemTime(const QVariant &instant) const;

    Q_INVOKABLE QString isoDateTime(const QVariant &instant) const;
    /// A QDate, a JS Date (its local calendar date) or a text beginning with year-month-day.
    Q_INVOKABLE QString isoDate(const QVariant &day) const;
    /// {from, to} as year-month-day texts (see format::defaultDateRange).
    Q_INVOKABLE QVariantMap defaultDateRange() const;
    Q_INVOKABLE QString utcToday() const;
};

} // namespace tavel::ui
