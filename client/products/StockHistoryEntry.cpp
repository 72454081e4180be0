/*
 * Converts one stock movement between the back end's JSON and the map the interface reads.
 * fromJson renames `stock_after` to newBalance and `notes` to reason. toVariantMap writes the
 * fields back under record names, so new_balance appears where the JSON had `stock_after`.
 */
#include "StockHistoryEntry.h"

#include "core/JsonRead.h"

namespace tavel::products {

StockHistoryEntry StockHistoryEntry::fromJson(const QJsonObject &json) {
    StockHistoryEntry e;
    e.id = core::json::text(json.value(QLatin1String("id")));
    e.productId = core::json::text(json.value(QLatin1String("product_id")));
    e.eventType = core::json::text(json.value(QLatin1String("event_type")));
    e.referenceId = core::json::text(json.value(QLatin1String("reference_id")));
    // The quantities are kept as JSON values rather than converted to a number type here;
    // toVariantMap turns them into variants only when the map is built.
    e.deltaQty = json.value(QLatin1String("delta_qty"));
    e.newBalance = json.value(QLatin1String("stock_after"));
    e.createdAt = core::json::text(json.value(QLatin1String("created_at")));
    // A note whose text comes out empty leaves reason unset, so toVariantMap omits the key instead
    // of writing an empty string.
    if (const QString notes = core::json::text(json.value(QLatin1String("notes")));
        !notes.isEmpty())
        e.reason = notes;
    return e;
}

QVariantMap StockHistoryEntry::toVariantMap() const {
    QVariantMap map{
        {QStringLiteral("id"), id},
        {QStringLiteral("product_id"), productId},
        {QStringLiteral("event_type"), eventType},
        {QStringLiteral("reference_id"), referenceId},
        {QStringLiteral("delta_qty"), deltaQty.toVariant()},
        {QStringLiteral("new_balance"), newBalance.toVariant()},
        {QStringLiteral("created_at"), createdAt},
    };
    if (reason)
        map.insert(QStringLiteral("reason"), *reason);
    return map;
}

} // namespace tavel::products
