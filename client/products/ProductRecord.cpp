/*
 * Builds a ProductRecord from one back-end product object and turns it back into a map for QML.
 * fromJson reads each key into its field, passes the GST rate, stock, cost and selling price
 * through orZero, keeps description, HSN code, active flag and MRP as they came, and fixes
 * reserved stock at "0". The four numeric accessors convert their stored variant with
 * core::toNumber on every call. toVariantMap renames gst_rate, current_stock and cost_price to
 * gst_percent, available_qty and cost_basis, and leaves barcode, cost basis and last movement out
 * when unset.
 */
#include "ProductRecord.h"

#include "core/JsonRead.h"
#include "core/Numbers.h"

namespace tavel::products {

using core::json::falsy;
using core::json::orZero;

ProductRecord ProductRecord::fromJson(const QJsonObject &json) {
    ProductRecord p;
    p.id = core::json::text(json.value(QLatin1String("id")));
    p.tenantId = core::json::text(json.value(QLatin1String("tenant_id")));
    p.sku = core::json::text(json.value(QLatin1String("sku")));
    // An object, an array or true reads as the empty text: no barcode either.
    if (const QJsonValue barcode = json.value(QLatin1String("barcode")); !falsy(barcode)) {
        // A barcode that reads as empty text leaves the optional unset, so toVariantMap writes no
        // barcode key for it.
        if (QString text = core::json::text(barcode); !text.isEmpty())
            p.barcode = std::move(text);
    }
    p.name = core::json::text(json.value(QLatin1String("name")));
    p.description = json.value(QLatin1String("description")).toVariant();
    p.unit = core::json::text(json.value(QLatin1String("unit")));
    p.gstPercent = orZero(json.value(QLatin1String("gst_rate")));
    p.hsnCode = json.value(QLatin1String("hsn_code")).toVariant();
    p.isActive = json.value(QLatin1String("is_active")).toVariant();
    p.createdAt = core::json::text(json.value(QLatin1String("created_at")));
    p.updatedAt = core::json::text(json.value(QLatin1String("updated_at")));
    p.availableQty = orZero(json.value(QLatin1String("current_stock")));
    p.reservedQty = QStringLiteral("0");
    // Left out by the back end for users who may not see what goods cost: then nothing, not 0.
    if (const QJsonValue cost = json.value(QLatin1String("cost_price")); !cost.isUndefined())
        p.costBasis = orZero(cost);
    p.sellingPrice = orZero(json.value(QLatin1String("selling_price")));
    p.mrp = json.value(QLatin1String("mrp")).toVariant();
    p.lastMovement = core::json::text(json.value(QLatin1String("last_movement")));
    return p;
}

double ProductRecord::gst() const {
    return core::toNumber(gstPercent);
}

double ProductRecord::stock() const {
    return core::toNumber(availableQty);
}

double ProductRecord::cost() const {
    return core::toNumber(costBasis);
}

double ProductRecord::price() const {
    return core::toNumber(sellingPrice);
}

QVariantMap ProductRecord::toVariantMap() const {
    QVariantMap map{
        {QStringLiteral("id"), id},
        {QStringLiteral("tenant_id"), tenantId},
        {QStringLiteral("sku"), sku},
        {QStringLiteral("name"), name},
        {QStringLiteral("description"), description},
        {QStringLiteral("unit"), unit},
        {QStringLiteral("gst_percent"), gstPercent},
        {QStringLiteral("hsn_code"), hsnCode},
        {QStringLiteral("is_active"), isActive},
        {QStringLiteral("created_at"), createdAt},
        {QStringLiteral("updated_at"), updatedAt},
        {QStringLiteral("available_qty"), availableQty},
        {QStringLiteral("reserved_qty"), reservedQty},
        {QStringLiteral("selling_price"), sellingPrice},
        {QStringLiteral("mrp"), mrp},
    };
    if (barcode)
        map.insert(QStringLiteral("barcode"), *barcode);
    // fromJson leaves costBasis invalid only when cost_price is missing, so the key is left out
    // exactly then.
    if (costBasis.isValid())
        map.insert(QStringLiteral("cost_basis"), costBasis);
    // Empty when last_movement read as empty text; the key is then left out rather than sent
    // empty.
    if (!lastMovement.isEmpty())
        map.insert(QStringLiteral("last_movement"), lastMovement);
    return map;
}

} // namespace tavel::products
