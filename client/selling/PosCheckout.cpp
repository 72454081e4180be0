#include "PosCheckout.h"
#include "core/Numbers.h"

#include "products/ProductForm.h"
#include "ui/Format.h"

#include <QJsonArray>

namespace tavel::selling::pos {

namespace {

using core::Money;

QJsonObject objectOf(const QJsonObject &answer, const char *key) {
    return answer.value(QLatin1String(key)).toObject();
}

} // namespace

CheckoutFigures checkoutFigures(Money total, const QString &receivedText) {
    CheckoutFigures f;
    f.received = core::max(Money::read(receivedText), Money());
    f.due = core::max(total - f.received, Money());
    f.change = core::max(f.received - total, Money());
    f.status = f.received >= total       ? QStringLiteral("paid")
               : f.received.isPositive() ? QStringLiteral("partial")
                                         : QStringLiteral("pending");
    return f;
}

CheckoutFigures paidInFull(Money total) {
    return {total, Money(), Money(), QStringLiteral("paid")};
}

QVariantList quickAmounts(Money total) {
    QVariantList buttons;
    QList<Money> seen;
    for (const Money value : {Money(), total, total.roundedUpTo(Money::fromPaise(100'00))}) {
        if (seen.contains(value))
            continue;
        seen.append(value);
        const QString label = value.isZero()   ? QStringLiteral("Due / Credit")
                              : value == total ? QStringLiteral("Exact")
                                               : value.text();
        buttons.append(
            QVariantMap{{QStringLiteral("value"), value.text()}, {QStringLiteral("label"), label}});
    }
    return buttons;
}

QString confirmText(const CheckoutFigures &f) {
    if (f.status == u"paid")
        return QStringLiteral("Confirm Payment");
    if (f.status == u"partial")
        return QStringLiteral("Collect ₹%1 — Save ₹%2 as Due").arg(f.received.text(), f.due.text());
    return QStringLiteral("Save as Credit / Due");
}

StatusPanel statusPanel(const CheckoutFigures &f) {
    StatusPanel panel;
    if (f.change.isPositive())
        panel = {QStringLiteral("Change to return"),
                 f.change.shown(),
                 QStringLiteral("success"),
                 {},
                 {}};
    else if (f.due.isPositive())
        panel = {QStringLiteral("Amount due"), f.due.shown(), QStringLiteral("warning"), {}, {}};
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
        return {QStringLiteral("Sale saved — ₹%1 due").arg(f.due.text()), QStringLiteral("info")};
    return {QStringLiteral("Sale saved — full amount due"), QStringLiteral("info")};
}

std::optional<WalkInProblem> walkInProblem(const WalkIn &walkIn) {
    if (walkIn.name.trimmed().isEmpty())
        return WalkInProblem{QStringLiteral("Customer name is required"), QStringLiteral("name")};
    if (walkIn.phone.trimmed().size() < 7)
        return WalkInProblem{QStringLiteral("Customer phone number is required"),
                             QStringLiteral("phone")};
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

// The money taken at the counter travels inside the sale itself (`amount_received`, with the
// `payment_mode` it was taken in and a `payment_notes` line saying what is still due), and the
// back end records it as the sale's payment in the same transaction as the bill. A payment sent
// after the sale's answer would be lost whenever that answer is: when the sale is queued offline
// (the queue stores only this body), when the screen is gone before the answer comes, or when
// that second call fails. Inside the sale it is stored with the queued record, replayed with
// it, and applied once per idempotency key like the sale. The back end records at most the bill
// total; change handed back is not a payment. The fields are additions: a back end that does not
// know them still gets the bill exactly as before.
QJsonObject salePayload(const QString &idempotencyKey, const QJsonObject &customer,
                        const QList<CartLine> &lines, const QString &paymentMethod,
                        const CheckoutFigures &figures, Money discount,
                        const CounterSale &counter) {
    QJsonArray items;
    for (const CartLine &line : lines)
        items.append(QJsonObject{{QStringLiteral("product_id"), line.product.id},
                                 {QStringLiteral("quantity"), line.quantity},
                                 {QStringLiteral("unit_price"), line.unitPrice.rupees()},
                                 {QStringLiteral("gst_rate"), line.gstRate}});
    QJsonObject payload{{QStringLiteral("idempotency_key"), idempotencyKey},
                        {QStringLiteral("customer"), customer},
                        {QStringLiteral("items"), items},
                        {QStringLiteral("payment_method"), paymentMethod},
                        {QStringLiteral("payment_status"), figures.status}};
    if (discount.isPositive())
        payload.insert(QStringLiteral("discount_amount"), discount.rupees());
    if (!counter.warehouseId.isEmpty())
        payload.insert(QStringLiteral("warehouse_id"), counter.warehouseId);
    if (counter.allowExpired)
        payload.insert(QStringLiteral("allow_expired"), true);
    if (figures.received.isPositive()) {
        payload.insert(QStringLiteral("amount_received"), figures.received.rupees());
        // A bill on credit that is part paid was part paid in cash.
        payload.insert(QStringLiteral("payment_mode"),
                       paymentMethod == u"credit" ? QStringLiteral("cash") : paymentMethod);
        if (figures.due.isPositive())
            payload.insert(QStringLiteral("payment_notes"),
                           QStringLiteral("Initial payment. Due: ₹%1").arg(figures.due.text()));
    }
    return payload;
}

documents::SaleRecord counterSaleRecord(const QJsonObject &answer, const QJsonObject &customer,
                                        const std::optional<CustomerRecord> &chosen,
                                        const QList<CartLine> &lines, const CartTotals &totals,
                                        const QString &paymentMethod, const QString &paymentStatus,
                                        const QDateTime &now) {
    documents::SaleRecord record;
    record.id = record.saleId = ui::format::jsonText(answer.value(QLatin1String("sale_id")));
    const QString invoiceNumber =
        ui::format::jsonText(objectOf(answer, "invoice").value(QLatin1String("invoice_number")));
    record.saleNumber =
        ui::format::jsonText(objectOf(answer, "sale").value(QLatin1String("sale_number")));
    record.invoiceNumber = !invoiceNumber.isEmpty() ? invoiceNumber : record.saleNumber;
    record.saleDate = record.createdAt = ui::format::isoDateTime(now);

    documents::SaleCustomer buyer = documents::SaleCustomer::fromJson(customer);
    if (chosen && chosen->gstin)
        buyer.gstin = *chosen->gstin;
    record.customer = buyer;

    Money cgst;
    Money sgst;
    for (const CartLine &line : lines) {
        documents::SaleLine item;
        item.productId = line.product.id;
        item.productSku = line.product.sku;
        item.productName = line.product.name;
        item.quantity = line.quantity;
        item.unitPrice = line.unitPrice.rupees();
        item.gstRate = line.gstRate;
        item.subtotal = line.taxable().rupees();
        item.gstAmount = line.gst().rupees();
        item.total = line.total().rupees();
        record.items.append(item);
        // Each line's GST splits into halves with the odd paisa on the state's side, as the
        // back end splits it, so that the two halves always add up to the GST shown.
        const Money central = Money::fromPaise(line.gst().paise() / 2);
        cgst += central;
        sgst += line.gst() - central;
    }
    record.subtotal = totals.subtotal.rupees();
    record.gstTotal = totals.gst.rupees();
    record.discount = totals.discount.rupees();
    record.total = totals.total.rupees();
    // The heads of the tax are what the back end decided for the sale: IGST for a buyer in
    // another state. The lines' halves stand only when the answer does not say.
    const QJsonObject stored = objectOf(answer, "sale");
    if (stored.contains(QLatin1String("gst_type"))) {
        record.gstType = ui::format::jsonText(stored.value(QLatin1String("gst_type")));
        record.cgst = core::toNumber(stored.value(QLatin1String("cgst")), 0);
        record.sgst = core::toNumber(stored.value(QLatin1String("sgst")), 0);
        record.igst = core::toNumber(stored.value(QLatin1String("igst")), 0);
    } else {
        record.cgst = cgst.rupees();
        record.sgst = sgst.rupees();
        record.igst = 0;
    }
    record.paymentMethod = paymentMethod;
    record.paymentStatus = paymentStatus;
    return record;
}

} // namespace tavel::selling::pos
