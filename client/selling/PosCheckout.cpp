#include "PosCheckout.h"

#include "catalogue/ProductForm.h"
#include "ui/Format.h"

#include <QJsonArray>

#include <cmath>

namespace tavel::selling::pos {

namespace {

QString money(double amount) {
    return ui::format::fixedNumber(amount, 2);
}

QJsonObject objectOf(const QJsonObject &answer, const char *key) {
    return answer.value(QLatin1String(key)).toObject();
}

} // namespace

CheckoutFigures checkoutFigures(double total, const QString &receivedText) {
    CheckoutFigures f;
    const double received = catalogue::productform::decimalValue(receivedText);
    f.received = received > 0 ? received : 0;
    f.due = std::max(0.0, total - f.received);
    f.change = std::max(0.0, f.received - total);
    f.status = f.received >= total ? QStringLiteral("paid")
               : f.received > 0    ? QStringLiteral("partial")
                                   : QStringLiteral("pending");
    return f;
}

CheckoutFigures paidInFull(double total) {
    return {total, 0, 0, QStringLiteral("paid")};
}

QVariantList quickAmounts(double total) {
    QVariantList buttons;
    QList<double> seen;
    for (const double value : {0.0, total, std::ceil(total / 100) * 100}) {
        if (seen.contains(value))
            continue;
        seen.append(value);
        const QString label = value == 0       ? QStringLiteral("Due / Credit")
                              : value == total ? QStringLiteral("Exact")
                                               : money(value);
        buttons.append(
            QVariantMap{{QStringLiteral("value"), money(value)}, {QStringLiteral("label"), label}});
    }
    return buttons;
}

QString confirmText(const CheckoutFigures &f) {
    if (f.status == u"paid")
        return QStringLiteral("Confirm Payment");
    if (f.status == u"partial")
        return QStringLiteral("Collect ₹%1 — Save ₹%2 as Due").arg(money(f.received), money(f.due));
    return QStringLiteral("Save as Credit / Due");
}

StatusPanel statusPanel(const CheckoutFigures &f) {
    StatusPanel panel;
    if (f.change > 0)
        panel = {QStringLiteral("Change to return"),
                 QStringLiteral("₹") + money(f.change),
                 QStringLiteral("success"),
                 {},
                 {}};
    else if (f.due > 0)
        panel = {QStringLiteral("Amount due"),
                 QStringLiteral("₹") + money(f.due),
                 QStringLiteral("warning"),
                 {},
                 {}};
    else
        panel = {
            QStringLiteral("Fully paid"), QStringLiteral("✓"), QStringLiteral("success"), {}, {}};
    if (f.status == u"paid")
        std::tie(panel.badge, panel.badgeTone) =
            std::pair{QStringLiteral("Paid"), QStringLiteral("success")};
    else if (f.status == u"partial")
        std::tie(panel.badge, panel.badgeTone) =
            std::pair{QStringLiteral("Partial"), QStringLiteral("warning")};
    else
        std::tie(panel.badge, panel.badgeTone) =
            std::pair{QStringLiteral("Credit / Due"), QStringLiteral("error")};
    return panel;
}

std::pair<QString, QString> completedToast(const CheckoutFigures &f) {
    if (f.status == u"paid")
        return {QStringLiteral("Sale completed"), QStringLiteral("success")};
    if (f.status == u"partial")
        return {QStringLiteral("Sale saved — ₹%1 due").arg(money(f.due)), QStringLiteral("info")};
    return {QStringLiteral("Sale saved — full amount due"), QStringLiteral("info")};
}

std::optional<QString> walkInProblem(const WalkIn &walkIn) {
    if (walkIn.name.trimmed().isEmpty())
        return QStringLiteral("Customer name is required");
    if (walkIn.phone.trimmed().size() < 7)
        return QStringLiteral("Customer phone number is required");
    return std::nullopt;
}

QJsonObject saleCustomer(const std::optional<CustomerRecord> &chosen, const WalkIn &walkIn) {
    if (chosen) {
        QJsonObject customer{{QStringLiteral("id"), chosen->id},
                             {QStringLiteral("name"), chosen->name},
                             {QStringLiteral("phone"), chosen->phone.value_or(QString())}};
        if (chosen->age)
            customer.insert(QStringLiteral("age"), *chosen->age);
        return customer;
    }
    QJsonObject customer{{QStringLiteral("name"), walkIn.name.trimmed()},
                         {QStringLiteral("phone"), walkIn.phone.trimmed()}};
    // Only a plain whole number of years from 1 to 120 is an age.
    bool whole = false;
    const int age = walkIn.age.trimmed().toInt(&whole);
    if (whole && age >= 1 && age <= 120)
        customer.insert(QStringLiteral("age"), age);
    return customer;
}

QJsonObject salePayload(const QString &idempotencyKey, const QJsonObject &customer,
                        const QList<CartLine> &lines, const QString &paymentMethod,
                        const QString &paymentStatus, double discount) {
    QJsonArray items;
    for (const CartLine &line : lines)
        items.append(QJsonObject{{QStringLiteral("product_id"), line.product.id},
                                 {QStringLiteral("quantity"), line.quantity},
                                 {QStringLiteral("unit_price"), line.unitPrice},
                                 {QStringLiteral("gst_rate"), line.gstRate}});
    QJsonObject payload{{QStringLiteral("idempotency_key"), idempotencyKey},
                        {QStringLiteral("customer"), customer},
                        {QStringLiteral("items"), items},
                        {QStringLiteral("payment_method"), paymentMethod},
                        {QStringLiteral("payment_status"), paymentStatus}};
    if (discount > 0)
        payload.insert(QStringLiteral("discount_amount"), discount);
    return payload;
}

std::optional<PaymentRequest> firstPayment(const QString &saleId, const CheckoutFigures &f,
                                           const QString &paymentMethod, const QDateTime &now) {
    if (f.received <= 0)
        return std::nullopt;
    PaymentRequest request;
    request.referenceType = QStringLiteral("sale");
    request.referenceId = saleId;
    request.amount = f.received;
    request.paymentMode = paymentMethod == u"credit" ? QStringLiteral("cash") : paymentMethod;
    request.paymentDate = paymentDateOf(now);
    if (f.due > 0)
        request.notes = QStringLiteral("Initial payment. Due: ₹%1").arg(money(f.due));
    return request;
}

SaleRecord counterSaleRecord(const QJsonObject &answer, const QJsonObject &customer,
                             const std::optional<CustomerRecord> &chosen,
                             const QList<CartLine> &lines, const CartTotals &totals,
                             const QString &paymentMethod, const QString &paymentStatus,
                             const QDateTime &now) {
    SaleRecord record;
    record.id = record.saleId = ui::format::jsonText(answer.value(QLatin1String("sale_id")));
    const QString invoiceNumber =
        ui::format::jsonText(objectOf(answer, "invoice").value(QLatin1String("invoice_number")));
    record.saleNumber =
        ui::format::jsonText(objectOf(answer, "sale").value(QLatin1String("sale_number")));
    record.invoiceNumber = !invoiceNumber.isEmpty() ? invoiceNumber : record.saleNumber;
    record.saleDate = record.createdAt = ui::format::isoDateTime(now);

    SaleCustomer buyer = SaleCustomer::fromJson(customer);
    if (chosen && chosen->gstin)
        buyer.gstin = *chosen->gstin;
    record.customer = buyer;

    for (const CartLine &line : lines) {
        SaleLine item;
        item.productId = line.product.id;
        item.productSku = line.product.sku;
        item.productName = line.product.name;
        item.quantity = line.quantity;
        item.unitPrice = line.unitPrice;
        item.gstRate = line.gstRate;
        item.subtotal = line.quantity * line.unitPrice;
        item.gstAmount = item.subtotal * line.gstRate / 100;
        item.total = item.subtotal + item.gstAmount;
        record.items.append(item);
    }
    record.subtotal = totals.subtotal;
    record.gstTotal = totals.gst;
    record.discount = totals.discount;
    record.total = totals.total;
    record.cgst = record.sgst = totals.gst / 2;
    record.igst = 0;
    record.paymentMethod = paymentMethod;
    record.paymentStatus = paymentStatus;
    return record;
}

} // namespace tavel::selling::pos
