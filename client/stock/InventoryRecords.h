#pragma once

#include "products/ProductRecord.h"
#include "products/StockHistoryEntry.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

namespace tavel::stock {

/// Which products the inventory lists by their stock on hand.
enum class StockFilter { All, LowStock, OutOfStock };

/// The filter of a form value ("all", "low_stock", "out_of_stock").
std::optional<StockFilter> stockFilterFrom(const QString &value);
QString stockFilterValue(StockFilter filter);
/// The select's options, {value, label}, in the order shown.
QVariantList stockFilterOptions();

/// The stock level at and under which a product counts as low, when the business has not set
/// its own.
constexpr double defaultLowStockThreshold = 10;

/// The business setting `low_stock_threshold` (a number or a numeric text, 0 or more), or
/// defaultLowStockThreshold when there are no settings or the field is absent or unreadable.
double lowStockThreshold(const std::optional<QJsonObject> &settings);

/// Whether stock `q` passes `filter`: low is 0 < q <= threshold; out of stock is q <= 0, negative
/// stock included.
bool passesStock(double q, StockFilter filter, double threshold);

/// The tone of a stock figure: "error" at or under 0, "warning" at or under the threshold, else
/// empty.
QString stockTone(double q, double threshold);

/// A product as the inventory lists it, with the lower-cased texts the search compares, made once
/// when the list arrives.
struct InventoryRow {
    products::ProductRecord product;
    QString foldedName;
    QString foldedSku;
    /// Empty when the product has no barcode.
    QString foldedBarcode;

    static InventoryRow of(products::ProductRecord product);
    /// Whether the lower-cased search text occurs within the name, the SKU or the barcode; an
    /// empty one matches every row.
    bool matches(const QString &foldedSearch) const;
};

/// A reason for a manual stock change: its wire value and label.
struct AdjustmentReason {
    QString value;
    QString label;
};
/// The reasons in the order offered; the first is the default.
const QList<AdjustmentReason> &adjustmentReasons();

/// What the adjustment dialog holds.
struct AdjustmentForm {
    QString quantityText;
    QString reason = QStringLiteral("COUNT_CORRECTION");
    QString notes;
    /// "increase" or "decrease": only the sign of the quantity sent.
    QString type = QStringLiteral("increase");
};

/// The quantity typed, read as a decimal number (fractions of a kilogram or litre allowed);
/// none when it is empty, not a number, or not greater than 0.
std::optional<double> adjustmentQuantity(const QString &text);

/// The stock adjustment request of `form` for product `productId` under `key`: the quantity
/// negated for a decrease; `notes` (trimmed) left out when empty. None when the quantity is not
/// valid (see adjustmentQuantity).
std::optional<QJsonObject> adjustmentPayload(const AdjustmentForm &form, const QString &productId,
                                             const QString &key);

/// A history entry's change: "+3" above 0, "0", "-1.25"; its tone "success" above 0, else
/// "error".
QString changeText(const QJsonValue &delta);
QString changeTone(const QJsonValue &delta);
/// "stock_adjustment" / "sale return" -> "Stock Adjustment" / "Sale Return": each word's first
/// letter capitalised, underscores read as spaces.
QString eventLabel(const QString &eventType);

} // namespace tavel::stock
