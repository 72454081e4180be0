/*
 * Turns the back end's return data into records and checks a return before it is sent.
 * LookedUpSale::fromJson reads an invoice lookup into ReturnableLine items. review() takes the
 * chosen line and the form, reads the typed quantity with wholeUnits(), checks it against
 * maxUnits() and prices the refund with refundWithGst(), falling back to refundExclGst() when that
 * gives none. The ReviewedReturn it yields builds the request body through payload(), while
 * ReturnRow and statusTone() serve the history and the reason and condition tables feed the form's
 * choices.
 */
#include "ReturnRecords.h"

#include "core/JsonRead.h"
#include "ui/Format.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace tavel::selling {

namespace {

constexpr int maxTypedUnits = 1'000'000;

/// Quantities are kept to thousandths of a unit (grams, millilitres).
std::int64_t milli(double quantity) {
    // Rounded to the nearest thousandth, so 2.5 units become 2500.
    return std::llround(quantity * 1000.0);
}

/// `amount` × `part` ÷ `whole` in whole paise, halves up, as the back end shares a line out.
std::int64_t shareOf(std::int64_t amount, std::int64_t part, std::int64_t whole) {
    // A line with no quantity shares nothing out, so there is never a division by zero.
    if (whole <= 0)
        return 0;
    // For example, 10000 paise × 1000 ÷ 3000 is 3333.33, which becomes 3333, while 6666.67 becomes
    // 6667.
    const long double exact = static_cast<long double>(amount) * part / whole;
    return static_cast<std::int64_t>(std::floor(exact + 0.5L));
}

std::optional<double> optionalNumber(const QJsonValue &value) {
    // A field that core::json::number cannot read yields the NaN passed as its default, and NaN or
    // infinity comes out as none.
    const double read = core::json::number(value, std::numeric_limits<double>::quiet_NaN());
    if (!std::isfinite(read))
        return std::nullopt;
    return read;
}

using ui::format::option;

} // namespace

int ReturnableLine::maxUnits() const {
    // A fraction left over (0.5 kg) cannot come back as a whole unit.
    const double whole = std::floor(returnableQty + 1e-9);
    // The 1e-9 absorbs float error, so 2.9999999999 counts as 3; below one whole unit nothing may
    // come back, and the result is capped at the int range.
    return whole < 1 ? 0 : int(std::min<double>(whole, std::numeric_limits<int>::max()));
}

std::optional<core::Money> ReturnableLine::refundWithGst(int units) const {
    // Zero or negative units give a default Money rather than none, so they never reach the GST
    // paths below.
    if (units <= 0)
        return core::Money();
    // The refund is the cumulative share after these units minus the share before them. With a
    // 100.00 total over 3 units and 1 already returned, that is 6667 − 3333 = 3334 paise, and the
    // three units' refunds add up to exactly 10000.
    if (lineTotal && quantity > 0) {
        const std::int64_t whole = milli(quantity);
        const std::int64_t before = milli(returnedQty);
        const std::int64_t after = before + milli(units);
        // Going past the sold quantity leaves the total path and falls through to the rate path
        // below.
        if (after <= whole)
            return core::Money::fromPaise(shareOf(lineTotal->paise(), after, whole) -
                                          shareOf(lineTotal->paise(), before, whole));
    }
    if (gstRate) {
        const core::Money taxable = refundExclGst(units);
        return taxable + taxable.percent(*gstRate);
    }
    // With neither a usable total nor a rate, review() falls back to the price without GST.
    return std::nullopt;
}

core::Money ReturnableLine::refundExclGst(int units) const {
    return unitPrice.times(qMax(units, 0));
}

ReturnableLine ReturnableLine::fromJson(const QJsonObject &json) {
    ReturnableLine line;
    line.id = core::json::text(json.value(u"id"));
    line.productName = core::json::text(json.value(u"product_name"));
    line.sku = core::json::text(json.value(u"product_sku"));
    line.quantity = core::json::number(json.value(u"quantity"));
    const std::optional<double> returnable = optionalNumber(json.value(u"returnable_qty"));
    // Without returnable_qty, every sold unit counts as returnable.
    line.returnableQty = returnable.value_or(line.quantity);
    // What came back before; worked out from the returnable quantity when not given.
    line.returnedQty = optionalNumber(json.value(u"returned_qty"))
                           .value_or(returnable ? qMax(line.quantity - *returnable, 0.0) : 0.0);
    line.unitPrice = core::Money::fromRupees(core::json::number(json.value(u"unit_price")));
    // A missing or non-finite total leaves lineTotal empty, which sends refundWithGst to the rate
    // path.
    if (const std::optional<double> total = optionalNumber(json.value(u"total")))
        line.lineTotal = core::Money::fromRupees(*total);
    line.gstRate = optionalNumber(json.value(u"gst_rate"));
    return line;
}

LookedUpSale LookedUpSale::fromJson(const QJsonObject &data) {
    const QJsonObject sale = data.value(u"sale").toObject();
    LookedUpSale looked;
    looked.id = core::json::text(sale.value(u"id"));
    // The invoice's number wins; a sale without an invoice object shows its sale number instead.
    looked.invoiceNumber =
        core::json::optionalText(data.value(u"invoice").toObject().value(u"invoice_number"))
            .value_or(core::json::text(sale.value(u"sale_number")));
    looked.customerName = core::json::optionalText(sale.value(u"customer_name"));
    looked.createdAt = core::json::text(sale.value(u"sale_date"));
    looked.total = core::Money::fromRupees(core::json::number(sale.value(u"total_amount")));
    // Entries of items that are not objects are skipped rather than read as empty lines.
    for (const QJsonValue &item : data.value(u"items").toArray())
        if (item.isObject())
            looked.items.append(ReturnableLine::fromJson(item.toObject()));
    return looked;
}

const QList<ReturnReason> &returnReasons() {
    // Built once on first use; the order here is the form's order.
    static const QList<ReturnReason> reasons{
        {QStringLiteral("DEFECTIVE"), QStringLiteral("Defective Product"),
         QStringLiteral("Defective")},
        {QStringLiteral("WRONG_ITEM"), QStringLiteral("Wrong Item Sold"),
         QStringLiteral("Wrong Item")},
        {QStringLiteral("CUSTOMER_REQUEST"), QStringLiteral("Customer Request"),
         QStringLiteral("Customer Request")},
        {QStringLiteral("DAMAGED"), QStringLiteral("Damaged in Transit"),
         QStringLiteral("Damaged")},
        {QStringLiteral("OTHER"), QStringLiteral("Other"), QStringLiteral("Other")},
    };
    return reasons;
}

QString reasonLabel(const QString &code) {
    for (const ReturnReason &reason : returnReasons())
        if (reason.code == code)
            return reason.historyLabel;
    return code;
}

QVariantList conditionOptions() {
    return {option(QStringLiteral("restockable"), QStringLiteral("Restockable (Good Condition)")),
            option(QStringLiteral("damaged"), QStringLiteral("Damaged (Cannot Resell)")),
            option(QStringLiteral("destroyed"), QStringLiteral("Destroyed (Write Off)"))};
}

QVariantList reasonOptions() {
    QVariantList options;
    for (const ReturnReason &reason : returnReasons())
        options.append(option(reason.code, reason.formLabel));
    return options;
}

QString capitalised(const QString &text) {
    if (text.isEmpty())
        return text;
    // Only the first character changes: "damaged in transit" becomes "Damaged in transit".
    return text.left(1).toUpper() + text.mid(1);
}

std::optional<int> wholeUnits(const QString &text) {
    // Nine digits at most, so toInt cannot overflow an int before the million cap; leading zeros
    // pass, so "007" reads as 7.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        return std::nullopt;
    // "0" passes here and comes back as 0; review() refuses it.
    const int units = trimmed.toInt();
    if (units > maxTypedUnits)
        return std::nullopt;
    return units;
}

QJsonObject ReviewedReturn::payload(const QString &idempotencyKey) const {
    QJsonObject body{{QStringLiteral("idempotency_key"), idempotencyKey},
                     {QStringLiteral("sale_id"), saleId},
                     {QStringLiteral("sale_item_id"), saleItemId},
                     {QStringLiteral("quantity"), quantity},
                     {QStringLiteral("reason"), reason},
                     {QStringLiteral("condition"), condition}};
    if (!notes.isEmpty())
        body.insert(QStringLiteral("notes"), notes);
    return body;
}

ReviewResult review(const std::optional<LookedUpSale> &sale, const ReturnableLine *line,
                    const ReturnForm &form) {
    // The checks run in order and the first failure decides: no line, then a bad quantity, then
    // too many units.
    if (!sale || !line)
        return {std::nullopt, QStringLiteral("Select an item to return"),
                QStringLiteral("warning")};
    const std::optional<int> units = wholeUnits(form.quantityText);
    if (!units || *units <= 0)
        return {std::nullopt, QStringLiteral("Enter a valid quantity"), QStringLiteral("warning")};
    // With maxUnits() of 2 and "3" typed, the toast reads "Cannot return more than 2 units".
    if (*units > line->maxUnits())
        return {std::nullopt,
                QStringLiteral("Cannot return more than %1 units").arg(line->maxUnits()),
                QStringLiteral("error")};
    ReviewedReturn reviewed;
    reviewed.saleId = sale->id;
    reviewed.invoiceNumber = sale->invoiceNumber;
    reviewed.saleItemId = line->id;
    reviewed.productName = line->productName;
    reviewed.quantity = *units;
    reviewed.reason = form.reason;
    reviewed.condition = form.condition;
    reviewed.notes = form.notes;
    // The GST-inclusive estimate comes first; when it is none, the refund is the price without GST
    // and refundIncludesGst stays false.
    if (const std::optional<core::Money> withGst = line->refundWithGst(*units)) {
        reviewed.refund = *withGst;
        reviewed.refundIncludesGst = true;
    } else {
        reviewed.refund = line->refundExclGst(*units);
    }
    return {std::move(reviewed), {}, {}};
}

ReturnRow ReturnRow::fromJson(const QJsonObject &json) {
    ReturnRow row;
    row.id = core::json::text(json.value(u"id"));
    row.returnNumber = core::json::text(json.value(u"return_number"));
    row.returnDate = core::json::text(json.value(u"return_date"));
    row.productName = core::json::text(json.value(u"product_name"));
    row.productSku = core::json::text(json.value(u"product_sku"));
    row.quantityReturned = core::json::number(json.value(u"quantity_returned"));
    row.reason = core::json::text(json.value(u"reason"));
    row.condition = core::json::text(json.value(u"condition"));
    row.refundAmount = core::Money::fromRupees(core::json::number(json.value(u"refund_amount")));
    row.status = core::json::text(json.value(u"status"));
    return row;
}

QString ReturnRow::statusTone() const {
    // The statuses match exactly and with case, so "Pending" gets "neutral".
    if (status == u"pending")
        return QStringLiteral("warning");
    if (status == u"approved")
        return QStringLiteral("info");
    if (status == u"rejected")
        return QStringLiteral("error");
    if (status == u"restocked")
        return QStringLiteral("success");
    if (status == u"refunded")
        return QStringLiteral("purple");
    return QStringLiteral("neutral");
}

} // namespace tavel::selling
