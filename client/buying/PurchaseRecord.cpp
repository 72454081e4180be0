/*
 * Reads purchase records and history pages from back-end JSON. It also builds the texts the
 * history shows: a record's search strings, the four summary cards with their note, rounded
 * averages and capitalised status words. Amounts become Money through fromRupees. Optional stock
 * numbers become none when they are null, absent or not a number. A record's searchTexts are built
 * once when it is read, so matches() only compares lower-cased strings.
 */
#include "PurchaseRecord.h"

#include "core/JsonRead.h"
#include "ui/Format.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

namespace tavel::buying {

namespace {

// Amounts arrive in rupees and are converted with Money::fromRupees.
core::Money moneyOf(const QJsonValue &value) {
    return core::Money::fromRupees(core::json::number(value));
}

std::optional<double> optionalNumber(const QJsonValue &value) {
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    // The NaN fallback tells "not a number" apart from a real 0, so a non-numeric stock becomes
    // none rather than 0.
    const double fallback = std::numeric_limits<double>::quiet_NaN();
    const double number = core::json::number(value, fallback);
    if (std::isnan(number))
        return std::nullopt;
    return number;
}

} // namespace

PurchaseItem PurchaseItem::fromJson(const QJsonObject &json) {
    namespace j = core::json;
    PurchaseItem item;
    item.id = j::text(json.value(u"id"));
    item.productName = j::text(json.value(u"product_name"));
    item.productSku = j::text(json.value(u"product_sku"));
    item.quantity = j::text(json.value(u"quantity"));
    item.unitPrice = moneyOf(json.value(u"unit_price"));
    item.gstAmount = moneyOf(json.value(u"gst_amount"));
    item.gstRate = j::number(json.value(u"gst_rate"));
    item.total = moneyOf(json.value(u"total"));
    item.stockBefore = optionalNumber(json.value(u"stock_before"));
    item.stockAfter = optionalNumber(json.value(u"stock_after"));
    item.ledgerId = j::optionalText(json.value(u"ledger_id"));
    return item;
}

PurchaseRecord PurchaseRecord::fromJson(const QJsonObject &json) {
    namespace j = core::json;
    PurchaseRecord p;
    p.id = j::text(json.value(u"id"));
    p.purchaseNumber = j::text(json.value(u"purchase_number"));
    p.purchaseDate = j::text(json.value(u"purchase_date"));
    p.supplierName = j::text(json.value(u"supplier_name"));
    p.supplierInvoiceNumber = j::optionalText(json.value(u"supplier_invoice_number"));
    // Entries of items that are not objects are skipped, and a missing items key gives no items.
    for (const QJsonValue &item : json.value(u"items").toArray())
        if (item.isObject())
            p.items.append(PurchaseItem::fromJson(item.toObject()));
    p.subtotal = moneyOf(json.value(u"subtotal"));
    p.taxAmount = moneyOf(json.value(u"tax_amount"));
    p.discountAmount = moneyOf(json.value(u"discount_amount"));
    p.totalAmount = moneyOf(json.value(u"total_amount"));
    p.status = j::text(json.value(u"status"));
    p.paymentStatus = j::text(json.value(u"payment_status"));
    p.notes = j::optionalText(json.value(u"notes"));
    p.createdAt = j::text(json.value(u"created_at"));

    // The texts are lower-cased once here, so each search only lower-cases the query.
    p.searchTexts << p.purchaseNumber.toLower() << p.supplierName.toLower()
                  << p.supplierInvoiceNumber.value_or(QString()).toLower();
    for (const PurchaseItem &item : std::as_const(p.items))
        p.searchTexts << item.productName.toLower() << item.productSku.toLower();
    return p;
}

bool PurchaseRecord::matches(const QString &search) const {
    const QString trimmed = search.trimmed();
    if (trimmed.isEmpty())
        return true;
    const QString lower = search.toLower();
    for (const QString &text : searchTexts)
        if (text.contains(lower))
            return true;
    return false;
}

PurchasePage PurchasePage::fromAnswer(const QJsonValue &answer) {
    PurchasePage page;
    const QJsonObject object = answer.toObject();
    // Rows in data that are not objects are skipped.
    for (const QJsonValue &row : object.value(u"data").toArray())
        if (row.isObject())
            page.rows.append(PurchaseRecord::fromJson(row.toObject()));
    const QJsonValue total = object.value(u"pagination").toObject().value(u"total");
    // The total is kept only when pagination.total reads as a whole number of at least 0.
    // Otherwise it stays none, and the cards note says nothing about more purchases.
    if (const std::optional<int> whole = core::json::optionalWhole(total); whole && *whole >= 0)
        page.total = *whole;
    return page;
}

core::Money averageOf(core::Money total, qint64 count) {
    if (count <= 0)
        return {};
    // Division works on the magnitude, so halves round away from zero for both signs. For example,
    // 1001 paise over 2 is 500 remainder 1, and 1*2 >= 2 gives 501; -1001 gives -501; 1000 over 3
    // is 333 remainder 1, and 2 < 3 keeps 333.
    const std::int64_t paise = total.paise();
    const std::int64_t magnitude = paise < 0 ? -paise : paise;
    const std::int64_t rounded = (magnitude / count) + ((magnitude % count) * 2 >= count ? 1 : 0);
    return core::Money::fromPaise(paise < 0 ? -rounded : rounded);
}

PurchaseCards purchaseCards(const QList<PurchaseRecord> &shown, qsizetype listed,
                            std::optional<qint64> periodTotal, bool searching) {
    // Spent sums totalAmount and gst sums taxAmount, over the shown records only.
    core::Money spent;
    core::Money gst;
    for (const PurchaseRecord &p : shown) {
        spent += p.totalAmount;
        gst += p.taxAmount;
    }
    const qint64 count = shown.size();
    const auto money = [](core::Money m) {
        return ui::format::groupedMoney(m.rupees());
    };
    PurchaseCards cards{
        QString::number(count), money(spent), money(gst), money(averageOf(spent, count)), {}};
    // For example, a search that matches 3 of 40 listed purchases gives "Totals for the 3 of 40
    // listed purchases that match the search".
    if (searching)
        cards.note =
            QStringLiteral("Totals for the %1 of %2 listed purchases that match the search")
                .arg(count)
                .arg(listed);
    else
        cards.note = count == 1 ? QStringLiteral("Totals for the 1 purchase listed")
                                : QStringLiteral("Totals for the %1 purchases listed").arg(count);
    // When the back end reports more purchases than were listed, e.g. 250 against 100 listed, the
    // note adds that the list holds the latest 100 of 250.
    if (periodTotal && *periodTotal > listed)
        cards.note += QStringLiteral(" (the list holds the latest %1 of %2 purchases in the "
                                     "period; narrow the dates to see the rest)")
                          .arg(listed)
                          .arg(*periodTotal);
    return cards;
}

QString capitalised(const QString &text) {
    QString out = text;
    bool start = true;
    for (QChar &c : out) {
        if (start && c.isLetter())
            c = c.toUpper();
        // The next letter is capitalised after a space, underscore or hyphen, so "partially_paid"
        // becomes "Partially_Paid". A letter after a digit is not, so "2nd" stays as it is.
        start = c.isSpace() || c == u'_' || c == u'-';
    }
    return out;
}

} // namespace tavel::buying
