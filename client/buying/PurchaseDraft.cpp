#include "PurchaseDraft.h"

#include <QJsonArray>
#include <QUuid>

namespace tavel::buying {

PurchaseLine PurchaseLine::of(const products::ProductRecord &product) {
    PurchaseLine line;
    line.lineId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    line.productId = product.id;
    line.name = product.name;
    line.sku = product.sku;
    line.unitCost = core::Money::fromRupees(product.cost());
    line.costText = line.unitCost.text();
    line.gstRate = product.gst();
    return line;
}

void PurchaseLine::setQuantityText(const QString &text) {
    quantityText = text;
    bool ok = false;
    const int whole = text.trimmed().toInt(&ok);
    quantity = ok && whole >= 1 ? whole : 0;
}

bool PurchaseLine::setCostText(const QString &text) {
    const core::Money cost = core::Money::read(text);
    if (cost < core::Money())
        return false;
    costText = text;
    unitCost = cost;
    return true;
}

PurchaseTotals totalsOf(const QList<PurchaseLine> &lines, core::Money discount) {
    PurchaseTotals totals;
    for (const PurchaseLine &line : lines) {
        totals.subtotal += line.amount();
        totals.gst += line.gst();
    }
    totals.discount = core::max(discount, core::Money());
    totals.total = core::max(totals.gross() - totals.discount, core::Money());
    return totals;
}

std::optional<QString> reviewProblem(const SupplierChoice &supplier,
                                     const QList<PurchaseLine> &lines,
                                     const std::optional<QString> &supplierListProblem) {
    if (supplierListProblem)
        return supplierListProblem;
    if (supplier.listMode && supplier.supplierId.isEmpty())
        return QStringLiteral("Please select a supplier");
    if (!supplier.listMode && supplier.typedName.trimmed().isEmpty())
        return QStringLiteral("Please enter a supplier name");
    if (lines.isEmpty())
        return QStringLiteral("Add at least one item");
    for (const PurchaseLine &line : lines)
        if (!line.hasQuantity())
            return QStringLiteral("Enter a quantity of at least 1 for %1").arg(line.name);
    return std::nullopt;
}

QJsonObject purchaseRequest(const QString &idempotencyKey, const SupplierChoice &supplier,
                            const QString &invoiceNumber, const QList<PurchaseLine> &lines,
                            const QString &notes, core::Money discount) {
    QJsonObject body{{QStringLiteral("idempotency_key"), idempotencyKey}};
    if (supplier.listMode)
        body.insert(QStringLiteral("supplier_id"), supplier.supplierId);
    else
        body.insert(QStringLiteral("supplier_name"), supplier.typedName.trimmed());
    if (!invoiceNumber.isEmpty())
        body.insert(QStringLiteral("supplier_invoice_number"), invoiceNumber);
    QJsonArray items;
    for (const PurchaseLine &line : lines)
        items.append(QJsonObject{{QStringLiteral("product_id"), line.productId},
                                 {QStringLiteral("quantity"), line.quantity},
                                 {QStringLiteral("unit_price"), line.unitCost.rupees()},
                                 {QStringLiteral("gst_rate"), line.gstRate}});
    body.insert(QStringLiteral("items"), items);
    body.insert(QStringLiteral("payment_status"), QStringLiteral("paid"));
    if (!notes.isEmpty())
        body.insert(QStringLiteral("notes"), notes);
    if (discount.isPositive())
        body.insert(QStringLiteral("discount_amount"), discount.rupees());
    return body;
}

} // namespace tavel::buying
