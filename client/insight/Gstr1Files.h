#pragma once

#include <QByteArray>
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace tavel::insight::gstr1 {

/// A ready-made period of the return's screen.
struct PeriodChip {
    QString label;
    QString from;
    QString to;
};

/// The start year of the Indian financial year (1 April to 31 March) that `day` falls in.
int financialYearStart(QDate day);
/// "FY 2026-27".
QString financialYearLabel(QDate day);

/// This month, last month, the financial year and its four quarters, for `today`.
QList<PeriodChip> periodChips(QDate today);

/// This calendar month of `today`: first and last day.
PeriodChip thisMonth(QDate today);

/// One text cell of a CSV line. Text that a spreadsheet would run as a formula (it starts with
/// =, +, -, @, a tab or a carriage return) is kept as text with a leading apostrophe; a cell
/// holding a comma, a double quote or a line break is enclosed in double quotes, inner quotes
/// doubled. `alwaysQuoted` encloses it in any case.
QString csvText(const QString &text, bool alwaysQuoted = false);

/// The invoice rows as the portal's upload CSV: the twelve titles, then a line per row; lines
/// separated by a line feed, none after the last.
QString invoiceCsv(const QJsonArray &rows);

/// "GSTR1_<SECTION>_<from>_to_<to>.csv" and "GSTR1_<from>_to_<to>.json".
QString csvFileName(const QString &section, const QString &from, const QString &to);
QString jsonFileName(const QString &from, const QString &to);
/// "GSTR1_portal_<from>_to_<to>.json".
QString portalFileName(const QString &from, const QString &to);

/// The report as JSON indented by two spaces, its keys in the order the report lists them (the
/// summary first, then the invoices, each invoice's fields in the CSV's order), UTF-8 without a
/// byte-order mark and without a final line feed.
QByteArray reportJson(const QJsonObject &report);

/// JSON text of any value, indented by `indent` spaces a level, keys in the report's order.
QByteArray orderedJson(const QJsonValue &value, int indent = 2);

/// The return in the GST portal's offline-tool JSON: the shop's GSTIN, the return period
/// (MMYYYY of the period's last day), B2B invoices grouped by recipient with their items per
/// rate, B2C small supplies totalled by place of supply and rate, and the HSN summary.
QByteArray portalJson(const QJsonObject &report, const QString &to);

/// The B2C Large threshold for invoices of the period from..to: ₹1 lakh from 1 August 2024,
/// ₹2.5 lakh before; a period across that day names both.
QString b2cLargeThreshold(const QString &from, const QString &to);

} // namespace tavel::insight::gstr1
