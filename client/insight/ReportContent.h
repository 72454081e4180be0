#pragma once

#include "Statements.h"
#include "documents/ReportPdf.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace tavel::insight {

/// A report the reports screen offers: its id, its name in the selector and its PDF's title.
struct ReportKind {
    QString id;
    QString label;
    QString pdfTitle;
    bool accounting = false;
};

/// The eight kinds, in the selector's order (sales first, the default).
const QList<ReportKind> &reportKinds();
std::optional<ReportKind> reportKind(const QString &id);

/// A stat card: title, value and an optional indicator ("up", "down" or "neutral" with a word).
struct StatCard {
    StatCard(QString title, QString value, QString trend = {}, QString trendValue = {})
        : title(std::move(title))
        , value(std::move(value))
        , trend(std::move(trend))
        , trendValue(std::move(trendValue)) {}

    QString title;
    QString value;
    QString trend;
    QString trendValue;
};

/// The screen's rows of cards for `kind`: from the reports summary for sales, from the report's
/// answer for the others. No rows when there is nothing to show.
QList<QList<StatCard>> screenCards(const QString &kind, const std::optional<QJsonValue> &report,
                                   const std::optional<QJsonObject> &summary);

/// The indicator of a GST liability: "Payable" up, "Credit" down, "Neutral".
StatCard liabilityCard(const QString &title, double liability);

/// The report PDF of `kind` for the period from..to, drawn from the report's answer. The
/// accounting statements get their cards and tables like the other kinds.
documents::ReportPdf reportPdf(const QString &kind, const QString &from, const QString &to,
                               const QJsonValue &report);

} // namespace tavel::insight
