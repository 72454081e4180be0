/*
 * Turns the inventory's form values, business settings and records into what the screen lists and
 * sends. Filter values map to the enum and back. The low-stock line is read from settings, with a
 * fallback, and stock figures are tested and toned against it. Rows keep lower-cased copies for
 * search, and adjustment forms become request payloads. History deltas and event types become
 * display text. The functions share no state; the reason list is built once, on first use.
 */
#include "InventoryRecords.h"

#include "core/Numbers.h"
#include "ui/Format.h"

#include <QJsonValue>
#include <QLocale>

#include <cmath>

namespace tavel::stock {

namespace {

using ui::format::option;

} // namespace

// Exact, case-sensitive match: "All", "LOW_STOCK" or empty text give none, so the caller can
// ignore them.
std::optional<StockFilter> stockFilterFrom(const QString &value) {
    if (value == u"all")
        return StockFilter::All;
    if (value == u"low_stock")
        return StockFilter::LowStock;
    if (value == u"out_of_stock")
        return StockFilter::OutOfStock;
    return std::nullopt;
}

// All falls through to the shared return, so stockFilterFrom(stockFilterValue(f)) gives back f for
// each filter.
QString stockFilterValue(StockFilter filter) {
    switch (filter) {
    case StockFilter::LowStock:
        return QStringLiteral("low_stock");
    case StockFilter::OutOfStock:
        return QStringLiteral("out_of_stock");
    case StockFilter::All:
        break;
    }
    return QStringLiteral("all");
}

QVariantList stockFilterOptions() {
    return {option(QStringLiteral("all"), QStringLiteral("All Products")),
            option(QStringLiteral("low_stock"), QStringLiteral("Low Stock")),
            option(QStringLiteral("out_of_stock"), QStringLiteral("Out of Stock"))};
}

double lowStockThreshold(const std::optional<QJsonObject> &settings) {
    if (!settings)
        return defaultLowStockThreshold;
    const QJsonValue value = settings->value(QLatin1String("low_stock_threshold"));
    const double threshold = core::toNumber(value, -1);
    // Any value under 0 falls back to the default, including the -1 fallback. Blank text is
    // rejected on its own, whatever toNumber makes of it. An explicit 0 is kept: the low filter
    // then passes nothing, since it needs 0 < q <= 0.
    if (value.isNull() || value.isUndefined() || !std::isfinite(threshold) || threshold < 0 ||
        (value.isString() && value.toString().trimmed().isEmpty()))
        return defaultLowStockThreshold;
    return threshold;
}

// With threshold 10: q = 10 is low, q = 0 and q = -2 are out of stock, and q = 10.5 is neither.
bool passesStock(double q, StockFilter filter, double threshold) {
    switch (filter) {
    case StockFilter::LowStock:
        return q > 0 && q <= threshold;
    case StockFilter::OutOfStock:
        return q <= 0;
    case StockFilter::All:
        break;
    }
    return true;
}

QString stockTone(double q, double threshold) {
    // Tested first, so 0 is toned "error" rather than "warning".
    if (q <= 0)
        return QStringLiteral("error");
    if (q <= threshold)
        return QStringLiteral("warning");
    return {};
}

InventoryRow InventoryRow::of(products::ProductRecord product) {
    InventoryRow row;
    // The folded copies are taken before `product` is moved into the row.
    row.foldedName = product.name.toLower();
    row.foldedSku = product.sku.toLower();
    if (product.barcode)
        row.foldedBarcode = product.barcode->toLower();
    row.product = std::move(product);
    return row;
}

bool InventoryRow::matches(const QString &foldedSearch) const {
    // The caller must pass text already lower-cased; nothing here folds it.
    if (foldedSearch.isEmpty())
        return true;
    return foldedName.contains(foldedSearch) || foldedSku.contains(foldedSearch) ||
           (!foldedBarcode.isEmpty() && foldedBarcode.contains(foldedSearch));
}

const QList<AdjustmentReason> &adjustmentReasons() {
    static const QList<AdjustmentReason> reasons{
        {QStringLiteral("COUNT_CORRECTION"), QStringLiteral("Count Correction")},
        {QStringLiteral("FOUND"), QStringLiteral("Found Stock")},
        {QStringLiteral("DAMAGE"), QStringLiteral("Damage")},
        {QStringLiteral("THEFT"), QStringLiteral("Theft")},
        {QStringLiteral("EXPIRED"), QStringLiteral("Expired")},
        {QStringLiteral("WRITE_OFF"), QStringLiteral("Write Off")},
        {QStringLiteral("OTHER"), QStringLiteral("Other")},
    };
    return reasons;
}

std::optional<double> adjustmentQuantity(const QString &text) {
    // The C locale: the field takes "." as the decimal sign whatever the system's settings.
    bool ok = false;
    // " 2.5 " gives 2.5, while "2,5" fails to parse; "0", "-1", "inf" and "nan" all give none.
    const double q = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(q) || q <= 0)
        return std::nullopt;
    return q;
}

std::optional<QJsonObject> adjustmentPayload(const AdjustmentForm &form, const QString &productId,
                                             const QString &key) {
    const std::optional<double> q = adjustmentQuantity(form.quantityText);
    if (!q)
        return std::nullopt;
    QJsonObject payload{
        {QStringLiteral("idempotency_key"), key},
        {QStringLiteral("product_id"), productId},
        {QStringLiteral("quantity"), form.type == u"decrease" ? -*q : *q},
        {QStringLiteral("reason"), form.reason},
    };
    if (const QString notes = form.notes.trimmed(); !notes.isEmpty())
        payload.insert(QStringLiteral("notes"), notes);
    return payload;
}

QString changeText(const QJsonValue &delta) {
    const double d = core::toNumber(delta);
    const QString shown = ui::format::quantity(d);
    // The minus of a negative figure comes from the formatter, so only positives get a sign added
    // here.
    return d > 0 ? QStringLiteral("+") + shown : shown;
}

QString changeTone(const QJsonValue &delta) {
    // A zero change is toned "error", like a decrease.
    return core::toNumber(delta) > 0 ? QStringLiteral("success") : QStringLiteral("error");
}

QString eventLabel(const QString &eventType) {
    QString out = eventType;
    out.replace(u'_', u' ');
    bool start = true;
    for (QChar &c : out) {
        if (start && c.isLetter())
            c = c.toUpper();
        // A letter is capitalised only after a space or at the start, so "item_2b" becomes "Item
        // 2b"; other letters keep their case.
        start = c.isSpace();
    }
    return out;
}

} // namespace tavel::stock
