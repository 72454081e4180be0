#pragma once

#include "core/Money.h"
#include "products/ProductRecord.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tavel::buying {

/// One product on the new-purchase form.
///
/// The quantity and the cost keep the text as typed, so that a field being edited shows what
/// the user typed (an emptied quantity stays empty, and stays on the form with its cost, until
/// the user types again or removes the line with its cross).
struct PurchaseLine {
    QString lineId;
    QString productId;
    QString name;
    QString sku;
    QString quantityText = QStringLiteral("1");
    /// The typed quantity as a whole number; 0 while the text is not one of at least 1.
    int quantity = 1;
    QString costText;
    core::Money unitCost;
    double gstRate = 0;

    /// A new line of quantity 1 at the product's cost basis and GST rate.
    static PurchaseLine of(const products::ProductRecord &product);

    /// Takes the typed quantity.
    void setQuantityText(const QString &text);
    /// Takes the typed cost; false (and nothing changes) for a negative one.
    bool setCostText(const QString &text);

    bool hasQuantity() const { return quantity >= 1; }
    /// quantity × unit cost.
    core::Money amount() const { return unitCost.times(quantity); }
    /// The line's GST, cut to the paisa as the back end cuts it.
    core::Money gst() const { return amount().percent(gstRate); }
    /// The amount with its GST: what a line row and the review show.
    core::Money gross() const { return amount() + gst(); }
};

struct PurchaseTotals {
    core::Money subtotal;
    core::Money gst;
    /// The entered discount, 0 when negative.
    core::Money discount;
    /// subtotal + GST - discount, floored at 0.
    core::Money total;

    core::Money gross() const { return subtotal + gst; }
};

PurchaseTotals totalsOf(const QList<PurchaseLine> &lines, core::Money discount);

/// How the supplier is given: chosen from the list (when the list holds any) or typed.
struct SupplierChoice {
    bool listMode = false;
    QString supplierId;
    QString typedName;
};

/// What stops a review, as the warning to show; none when the purchase may be reviewed.
/// `supplierListProblem` is set while the supplier list has not loaded (still loading, or
/// failed): a purchase is never sent under a supplier mode the list did not decide.
std::optional<QString> reviewProblem(const SupplierChoice &supplier,
                                     const QList<PurchaseLine> &lines,
                                     const std::optional<QString> &supplierListProblem);

/// The purchase request: `supplier_id` in list mode else the trimmed `supplier_name`; the invoice
/// number and notes as typed, left out when empty; the lines in order; "paid"; the discount only
/// when above 0.
QJsonObject purchaseRequest(const QString &idempotencyKey, const SupplierChoice &supplier,
                            const QString &invoiceNumber, const QList<PurchaseLine> &lines,
                            const QString &notes, core::Money discount);

} // namespace tavel::buying
