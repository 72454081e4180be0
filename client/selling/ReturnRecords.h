#pragma once

#include "core/Money.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

namespace tavel::selling {

/// One line of a looked-up sale that goods may come back against.
struct ReturnableLine {
    /// The sale line's id, sent as `sale_item_id`.
    QString id;
    QString productName;
    QString sku;
    /// Units sold.
    double quantity = 0;
    /// Units already taken back.
    double returnedQty = 0;
    /// Units that may still come back: `returnable_qty`, else the sold quantity.
    double returnableQty = 0;
    /// Price per unit, excluding GST.
    core::Money unitPrice;
    /// The line's total including GST, when the answer gives it.
    std::optional<core::Money> lineTotal;
    /// The line's GST percent, when the answer gives it.
    std::optional<double> gstRate;

    /// The most whole units that may come back.
    int maxUnits() const;
    bool canReturn() const { return maxUnits() >= 1; }

    /// What `units` more units refund, GST included, in whole paise; none when the line's GST is
    /// unknown. From the line's total when the answer gives it: the line is shared out over its
    /// units as the back end shares it (by thousandths of a unit, the units returned before
    /// included, halves up), so the estimate is the amount the back end will refund. Else from the
    /// unit price and the GST rate, the GST cut to the paisa.
    std::optional<core::Money> refundWithGst(int units) const;
    /// `units` × the unit price: the refund without GST.
    core::Money refundExclGst(int units) const;

    static ReturnableLine fromJson(const QJsonObject &json);
};

/// A sale found by its invoice number (the `data` of the invoice lookup).
struct LookedUpSale {
    QString id;
    /// `invoice.invoice_number`, else `sale.sale_number`.
    QString invoiceNumber;
    /// None when the answer's is empty.
    std::optional<QString> customerName;
    /// When the sale was made (`sale.sale_date`, an ISO date-time).
    QString createdAt;
    core::Money total;
    QList<ReturnableLine> items;

    /// Reads the lookup's `data`: `sale`, `invoice` (may be missing) and `items`. Never fails.
    static LookedUpSale fromJson(const QJsonObject &data);
};

/// A reason a return may be made for: its code, the form's label and the history's label.
struct ReturnReason {
    QString code;
    QString formLabel;
    QString historyLabel;
};

/// The five reasons, in the form's order.
const QList<ReturnReason> &returnReasons();
/// The history's label of `code`; the code itself when it is not one of the five.
QString reasonLabel(const QString &code);
/// The three conditions with the form's labels: [{value, label}].
QVariantList conditionOptions();
/// The reasons with the form's labels: [{value, label}].
QVariantList reasonOptions();
/// The first letter upper-cased: "restockable" → "Restockable".
QString capitalised(const QString &text);

/// The quantity as typed, read as a whole number of units: digits only (surrounding spaces
/// aside). "2.5", "2abc", "-1" and "" are none; so is anything above a million.
std::optional<int> wholeUnits(const QString &text);

/// What the cashier chose on the process tab.
struct ReturnForm {
    QString quantityText = QStringLiteral("1");
    QString reason = QStringLiteral("CUSTOMER_REQUEST");
    QString condition = QStringLiteral("restockable");
    QString notes;

    bool restockable() const { return condition == u"restockable"; }
};

/// A return checked and ready to confirm: exactly what the dialog shows and what is sent.
struct ReviewedReturn {
    QString saleId;
    QString invoiceNumber;
    QString saleItemId;
    QString productName;
    int quantity = 0;
    QString reason;
    QString condition;
    QString notes;
    /// The refund estimate and whether it includes GST.
    core::Money refund;
    bool refundIncludesGst = false;

    /// The body of POST /api/v1/returns with `idempotencyKey`; `notes` only when not empty.
    QJsonObject payload(const QString &idempotencyKey) const;
};

/// The review's verdict: the return to confirm, or the toast that refuses it.
struct ReviewResult {
    std::optional<ReviewedReturn> reviewed;
    QString message;
    /// "warning" or "error".
    QString kind;
};

/// Checks the choice before the confirmation: a line is chosen, the quantity is a whole number
/// above 0 and no more than the line may return.
ReviewResult review(const std::optional<LookedUpSale> &sale, const ReturnableLine *line,
                    const ReturnForm &form);

/// A past return as the history lists it.
struct ReturnRow {
    QString id;
    QString returnNumber;
    /// YYYY-MM-DD.
    QString returnDate;
    QString productName;
    QString productSku;
    double quantityReturned = 0;
    QString reason;
    QString condition;
    core::Money refundAmount;
    QString status;

    static ReturnRow fromJson(const QJsonObject &json);
    /// The colour of the status tag: "warning", "info", "error", "success", "purple", or
    /// "neutral" for a status that is not one of the five.
    QString statusTone() const;
};

/// The history's filters; empty means all.
struct ReturnFilter {
    QString status;
    QString reason;
    int limit = 50;
};

} // namespace tavel::selling
