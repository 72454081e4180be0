/*
 * Converts a customer between the back end's JSON object, this record and a variant map for views,
 * reading each wire field through the shared core readers.
 */
#include "CustomerRecord.h"

#include "core/JsonRead.h"

namespace tavel::selling {

namespace json = core::json;

CustomerRecord CustomerRecord::fromJson(const QJsonObject &json) {
    CustomerRecord record;
    record.id = json::text(json.value(QLatin1String("id")));
    record.name = json::text(json.value(QLatin1String("name")));
    record.phone = json::optionalText(json.value(QLatin1String("phone")));
    record.age = json::optionalWhole(json.value(QLatin1String("age")));
    record.gstin = json::optionalText(json.value(QLatin1String("gstin")));
    return record;
}

QJsonObject CustomerRecord::toJson() const {
    QJsonObject json{{QLatin1String("id"), id}, {QLatin1String("name"), name}};
    // Required fields are always written; an optional one is added only when set, so an unset
    // field leaves its key out instead of writing null.
    if (phone)
        json.insert(QLatin1String("phone"), *phone);
    if (age)
        json.insert(QLatin1String("age"), *age);
    if (gstin)
        json.insert(QLatin1String("gstin"), *gstin);
    return json;
}

QVariantMap CustomerRecord::toVariantMap() const {
    // Built from toJson(), so the view map has exactly the same keys and values as the request
    // body.
    return toJson().toVariantMap();
}

} // namespace tavel::selling
