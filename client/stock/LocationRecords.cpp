#include "LocationRecords.h"
#include "core/Gstin.h"

#include "core/JsonRead.h"
#include "core/Numbers.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

namespace tavel::stock {

namespace j = core::json;

namespace {

/// India keeps one time zone and no summer time.
constexpr int kIndiaOffsetSeconds = 5 * 3600 + 30 * 60;

QDate indianToday(const QDateTime &now) {
    return now.toOffsetFromUtc(kIndiaOffsetSeconds).date();
}

std::optional<QDate> dayOf(const QString &text) {
    if (text.size() != 10)
        return std::nullopt;
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid())
        return std::nullopt;
    return day;
}

/// A typed decimal: nullopt when the field is empty, NaN when it is not a finite number.
std::optional<double> typedNumber(const QString &text) {
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const double n = core::parseDecimal(text);
    return std::isfinite(n) ? n : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

WarehouseRecord WarehouseRecord::fromJson(const QJsonObject &json) {
    WarehouseRecord w;
    w.id = j::text(json.value(u"id"));
    w.name = j::text(json.value(u"name"));
    w.code = j::text(json.value(u"code"));
    w.city = j::text(json.value(u"city"));
    w.isDefault = json.value(u"is_default").toBool(false);
    return w;
}

WarehouseStockRow WarehouseStockRow::fromJson(const QJsonObject &json) {
    return {j::text(json.value(u"sku")), j::text(json.value(u"product_name")),
            json.value(u"quantity")};
}

TransferRecord TransferRecord::fromJson(const QJsonObject &json) {
    TransferRecord t;
    t.id = j::text(json.value(u"id"));
    t.number = j::text(json.value(u"transfer_number"));
    t.fromName = j::text(json.value(u"from_warehouse_name"));
    t.toName = j::text(json.value(u"to_warehouse_name"));
    t.date = j::text(json.value(u"transfer_date"));
    t.status = j::text(json.value(u"status"));
    return t;
}

std::optional<TransferDetails> TransferDetails::fromJson(const QJsonValue &data) {
    const QJsonValue transfer = data.toObject().value(u"transfer");
    if (!transfer.isObject())
        return std::nullopt;
    const QJsonObject t = transfer.toObject();
    TransferDetails d;
    d.id = j::text(t.value(u"id"));
    d.number = j::text(t.value(u"transfer_number"));
    d.fromId = j::text(t.value(u"from_warehouse_id"));
    d.toId = j::text(t.value(u"to_warehouse_id"));
    d.status = j::text(t.value(u"status"));
    d.date = j::text(t.value(u"transfer_date"));
    for (const QJsonValue &value : data.toObject().value(u"items").toArray()) {
        const QJsonObject item = value.toObject();
        d.items.append({j::text(item.value(u"id")), j::text(item.value(u"product_name")),
                        item.value(u"quantity"), item.value(u"received_quantity"),
                        j::text(item.value(u"batch_number"))});
    }
    return d;
}

QString transferStatusLabel(const QString &status) {
    QString label = status;
    const auto at = label.indexOf(u'_');
    if (at >= 0)
        label[at] = u' ';
    return label;
}

QString transferStatusTone(const QString &status) {
    if (status == u"draft")
        return QStringLiteral("warning");
    if (status == u"in_transit")
        return QStringLiteral("info");
    if (status == u"received")
        return QStringLiteral("success");
    if (status == u"cancelled")
        return QStringLiteral("danger");
    return QStringLiteral("neutral");
}

bool canDispatchOrCancel(const QString &status, bool mayChange) {
    return mayChange && status == u"draft";
}

bool canReceive(const QString &status, bool mayChange) {
    return mayChange && status == u"in_transit";
}

std::variant<QJsonObject, QString> warehouseRequest(const WarehouseForm &form) {
    // A name or code of spaces would only be refused by the back end: say so here.
    if (form.name.trimmed().isEmpty() || form.code.trimmed().isEmpty())
        return QStringLiteral("Name and code are required");
    if (const auto problem = core::gstin::problem(form.gstin))
        return *problem;
    return QJsonObject{
        {QStringLiteral("name"), form.name},       {QStringLiteral("code"), form.code.toUpper()},
        {QStringLiteral("address"), form.address}, {QStringLiteral("city"), form.city},
        {QStringLiteral("state"), form.state},     {QStringLiteral("pincode"), form.pincode},
        {QStringLiteral("gstin"), core::gstin::normalised(form.gstin)},
    };
}

std::variant<QJsonObject, QString> transferRequest(const QString &fromId, const QString &toId,
                                                   const QString &notes,
                                                   const QList<TransferLine> &lines) {
    if (fromId.isEmpty() || toId.isEmpty())
        return QStringLiteral("Select both warehouses");
    QJsonArray items;
    for (const TransferLine &line : lines) {
        const double quantity = core::parseDecimal(line.quantity);
        if (line.productId.isEmpty() || line.quantity.trimmed().isEmpty() ||
            !std::isfinite(quantity) || quantity <= 0)
            continue;
        QJsonObject item{{QStringLiteral("product_id"), line.productId},
                         {QStringLiteral("quantity"), quantity}};
        if (!line.batch.isEmpty())
            item.insert(QStringLiteral("batch_number"), line.batch);
        items.append(item);
    }
    if (items.isEmpty())
        return QStringLiteral("Add at least one item");
    return QJsonObject{{QStringLiteral("from_warehouse_id"), fromId},
                       {QStringLiteral("to_warehouse_id"), toId},
                       {QStringLiteral("notes"), notes},
                       {QStringLiteral("items"), items}};
}

QJsonObject receiveRequest(const TransferDetails &details) {
    QJsonArray items;
    for (const TransferItem &item : details.items)
        items.append(QJsonObject{{QStringLiteral("item_id"), item.id},
                                 {QStringLiteral("received_quantity"),
                                  core::toNumber(item.quantity)}});
    return {{QStringLiteral("items"), items}};
}

BatchRecord BatchRecord::fromJson(const QJsonObject &json) {
    BatchRecord b;
    b.batchNumber = j::text(json.value(u"batch_number"));
    b.productName = j::optionalText(json.value(u"product_name"));
    b.sku = j::optionalText(json.value(u"sku"));
    b.warehouseName = j::optionalText(json.value(u"warehouse_name"));
    b.quantity = json.value(u"quantity");
    b.expiryDate = j::optionalText(json.value(u"expiry_date"));
    b.mrp = json.value(u"mrp");
    b.costPrice = json.value(u"cost_price");
    b.manufacturingDate = j::optionalText(json.value(u"manufacturing_date"));
    b.createdAt = j::optionalText(json.value(u"created_at"));
    return b;
}

bool BatchRecord::matches(const QString &search) const {
    if (search.trimmed().isEmpty())
        return true;
    const QString lower = search.toLower();
    return batchNumber.toLower().contains(lower) ||
           productName.value_or(QString()).toLower().contains(lower) ||
           sku.value_or(QString()).toLower().contains(lower);
}

ExpiryAlert ExpiryAlert::fromJson(const QJsonObject &json) {
    ExpiryAlert a;
    a.batchNumber = j::text(json.value(u"batch_number"));
    a.productName = j::text(json.value(u"product_name"));
    a.sku = j::text(json.value(u"sku"));
    a.warehouseName = j::optionalText(json.value(u"warehouse_name"));
    a.quantity = json.value(u"quantity");
    a.expiryDate = j::text(json.value(u"expiry_date"));
    // Beyond the int range (a figure no batch has) the row keeps the nearest bound: far expired
    // or far from it, which is what the badge needs to say.
    const double days = core::toNumber(json.value(u"days_until_expiry"));
    a.daysUntilExpiry = core::flooredInt(days).value_or(
        days < 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max());
    return a;
}

std::optional<int> daysToExpiry(const QString &expiryDate, const QDateTime &now) {
    const auto day = dayOf(expiryDate);
    if (!day)
        return std::nullopt;
    return int(indianToday(now).daysTo(*day));
}

ExpiryBadge expiryBadge(int days) {
    if (days <= 0)
        return {QStringLiteral("Expired"), QStringLiteral("danger"), true};
    const QString text = QStringLiteral("%1d left").arg(days);
    if (days <= 7)
        return {text, QStringLiteral("danger"), false};
    if (days <= 30)
        return {text, QStringLiteral("warning"), false};
    return {text, QStringLiteral("success"), false};
}

ExpiryCell expiryCell(const std::optional<QString> &expiryDate, const QDateTime &now) {
    if (!expiryDate)
        return {QStringLiteral("—"), QString(), QStringLiteral("muted")};
    const auto days = daysToExpiry(*expiryDate, now);
    if (!days)
        return {*expiryDate, QString(), QStringLiteral("muted")};
    if (*days <= 0)
        return {*expiryDate, QStringLiteral("(expired)"), QStringLiteral("danger")};
    if (*days <= 30)
        return {*expiryDate, QStringLiteral("(%1d)").arg(*days), QStringLiteral("warning")};
    return {*expiryDate, QString(), QStringLiteral("muted")};
}

std::pair<QString, QString> expiryWarning(const QString &expiryDate, const QDateTime &now) {
    const auto days = daysToExpiry(expiryDate, now);
    if (!days)
        return {};
    if (*days <= 0)
        return {QStringLiteral("⚠ This date is in the past — batch will be marked as expired."),
                QStringLiteral("danger")};
    if (*days <= 30)
        return {QStringLiteral("⚠ Expiring in %1 days — will appear in expiry alerts.").arg(*days),
                QStringLiteral("warning")};
    return {};
}

bool isExpired(const BatchRecord &batch, const QDateTime &now) {
    const auto days = batch.expiryDate ? daysToExpiry(*batch.expiryDate, now) : std::nullopt;
    return days && *days <= 0;
}

bool isExpiringSoon(const BatchRecord &batch, const QDateTime &now) {
    const auto days = batch.expiryDate ? daysToExpiry(*batch.expiryDate, now) : std::nullopt;
    return days && *days >= 0 && *days <= 30;
}

std::variant<QJsonObject, FormRefusal> batchRequest(const BatchForm &form) {
    const QString error = QStringLiteral("error");
    const QString warning = QStringLiteral("warning");
    if (form.productId.isEmpty())
        return FormRefusal{QStringLiteral("Please select a product"), error};
    const QString number = form.batchNumber.trimmed();
    if (number.isEmpty())
        return FormRefusal{QStringLiteral("Batch number is required"), error};
    QJsonObject body{{QStringLiteral("product_id"), form.productId},
                     {QStringLiteral("batch_number"), number}};
    if (!form.warehouseId.isEmpty())
        body.insert(QStringLiteral("warehouse_id"), form.warehouseId);

    const struct {
        const char *key;
        const QString &text;
        const char *label;
    } dates[] = {{"manufacturing_date", form.manufacturingDate, "Manufacturing date"},
                 {"expiry_date", form.expiryDate, "Expiry date"}};
    for (const auto &d : dates) {
        const QString text = d.text.trimmed();
        if (text.isEmpty())
            continue;
        if (!dayOf(text))
            return FormRefusal{QStringLiteral("%1 must be a date written YYYY-MM-DD")
                                   .arg(QLatin1String(d.label)),
                               warning};
        body.insert(QLatin1String(d.key), text);
    }
    const auto made = dayOf(form.manufacturingDate.trimmed());
    const auto expires = dayOf(form.expiryDate.trimmed());
    if (made && expires && *expires < *made)
        return FormRefusal{QStringLiteral("Expiry date cannot be before the manufacturing date"),
                           warning};

    const struct {
        const char *key;
        const QString &text;
        const char *label;
    } numbers[] = {{"quantity", form.quantity, "Quantity"},
                   {"cost_price", form.costPrice, "Cost price"},
                   {"mrp", form.mrp, "MRP"}};
    for (const auto &n : numbers) {
        const auto value = typedNumber(n.text);
        if (!value)
            continue;
        if (std::isnan(*value) || *value < 0)
            return FormRefusal{QStringLiteral("%1 must be a number of 0 or more")
                                   .arg(QLatin1String(n.label)),
                               warning};
        body.insert(QLatin1String(n.key), *value);
    }
    return body;
}

core::QueryParams batchListQuery(const QString &productId, const QString &warehouseId,
                                 bool includeExpired) {
    core::QueryParams params;
    if (!productId.isEmpty())
        params.append({QStringLiteral("product_id"), productId});
    if (!warehouseId.isEmpty())
        params.append({QStringLiteral("warehouse_id"), warehouseId});
    params.append({QStringLiteral("include_expired"),
                   includeExpired ? QStringLiteral("true") : QStringLiteral("false")});
    params.append({QStringLiteral("limit"), 500});
    return params;
}

} // namespace tavel::stock
