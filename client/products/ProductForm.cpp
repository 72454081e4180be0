/*
 * Turns the product form's typed texts into what the form shows and sends. That covers the
 * starting record, the opening input-tax-credit figure, the purchase date warning, the create
 * call's JSON body for full or quick mode, and the two choice lists. The functions keep no state
 * and read only the record passed in. The controller calls them as the record changes and again on
 * submit.
 */
#include "ProductForm.h"

#include "core/FieldRules.h"
#include "core/Numbers.h"

#include "ui/Format.h"

#include <QRegularExpression>
#include <QVariantMap>

#include <cmath>

namespace tavel::products {

// Only the barcode and the purchase date are set. The unit "pcs" and rate "18" defaults stay, so
// the claim's date starts at today on the calendar the caller passes.
ProductFormRecord ProductFormRecord::blank(const QString &prefilledBarcode, QDate utcToday) {
    ProductFormRecord record;
    record.barcode = prefilledBarcode;
    record.openingStockDate = utcToday.toString(Qt::ISODate);
    return record;
}

namespace productform {

namespace {

using ui::format::option;

} // namespace

// The amount is worked out even when it is not shown. For example, stock 10, cost 100 and rate 18
// give 10 × 100 × 18 / 100 = 180, formatted with two decimals.
OpeningCredit openingCredit(const ProductFormRecord &record) {
    const double stock = core::typedWhole(record.initialStock);
    const double cost = core::typedDecimal(record.costPrice);
    const double rate = core::typedDecimal(record.gstRate);
    OpeningCredit credit;
    credit.shown = stock > 0 && cost > 0 && rate > 0;
    credit.amount = ui::format::fixedNumber(stock * cost * rate / 100, 2);
    return credit;
}

QString openingDateProblem(const QString &date, QDate today) {
    if (date.isEmpty())
        return {};
    // The whole-date check comes first, so the comparison with today only ever sees a text that
    // was a real calendar date.
    if (!core::fields::isWholeDate(date) || QDate::fromString(date, Qt::ISODate) > today)
        return QStringLiteral("Enter the purchase date as YYYY-MM-DD, not later than today");
    return {};
}

// SKU, name, rate and stock always go, and an empty stock text is sent as 0. Barcode and selling
// price go only when typed.
QJsonObject createBody(const ProductFormRecord &record, ProductFormMode mode) {
    QJsonObject body{
        {QStringLiteral("sku"), record.sku.trimmed()},
        {QStringLiteral("name"), record.name.trimmed()},
        {QStringLiteral("gst_rate"), core::typedDecimal(record.gstRate)},
        {QStringLiteral("initial_stock"),
         record.initialStock.isEmpty() ? 0.0 : core::typedWhole(record.initialStock)},
    };
    if (const QString barcode = record.barcode.trimmed(); !barcode.isEmpty())
        body.insert(QStringLiteral("barcode"), barcode);
    if (!record.sellingPrice.isEmpty())
        body.insert(QStringLiteral("selling_price"), core::typedDecimal(record.sellingPrice));
    // The quick form stops here, before unit, HSN code, cost and the claim fields.
    if (mode == ProductFormMode::Quick)
        return body;

    body.insert(QStringLiteral("unit"), record.unit);
    if (const QString hsn = record.hsnCode.trimmed(); !hsn.isEmpty())
        body.insert(QStringLiteral("hsn_code"), hsn);
    if (!record.costPrice.isEmpty())
        body.insert(QStringLiteral("cost_price"), core::typedDecimal(record.costPrice));
    // In the full form the claim flag is always sent, true or false. Its date and invoice follow
    // only when it is true.
    body.insert(QStringLiteral("claim_itc"), record.claimItc);
    if (record.claimItc) {
        if (!record.openingStockDate.isEmpty())
            body.insert(QStringLiteral("opening_stock_date"), record.openingStockDate);
        if (const QString invoice = record.openingInvoiceNo.trimmed(); !invoice.isEmpty())
            body.insert(QStringLiteral("opening_invoice_no"), invoice);
    }
    return body;
}

// The values are the rate texts, so the record's "18" default picks the fourth entry.
QVariantList gstSlabs() {
    return {
        option(QStringLiteral("0"), QStringLiteral("0% — Exempt")),
        option(QStringLiteral("5"), QStringLiteral("5% — Essential Goods")),
        option(QStringLiteral("12"), QStringLiteral("12% — Standard Goods")),
        option(QStringLiteral("18"), QStringLiteral("18% — Most Goods & Services")),
        option(QStringLiteral("28"), QStringLiteral("28% — Luxury & Sin Goods")),
    };
}

// The values are the texts stored in the record's unit, and "pcs" matches its default.
QVariantList units() {
    return {
        option(QStringLiteral("pcs"), QStringLiteral("Pieces")),
        option(QStringLiteral("kg"), QStringLiteral("Kilograms")),
        option(QStringLiteral("litre"), QStringLiteral("Litres")),
        option(QStringLiteral("box"), QStringLiteral("Boxes")),
        option(QStringLiteral("pack"), QStringLiteral("Packs")),
    };
}

} // namespace productform
} // namespace tavel::products
