/*
 * Converts suppliers between back-end JSON, the search and contact texts of the supplier list, and
 * the dialog's form fields. It also builds the create or update request body from those fields.
 */
#include "SupplierRecord.h"

#include "core/JsonRead.h"

#include <QStringList>

namespace tavel::buying {

SupplierRecord SupplierRecord::fromJson(const QJsonObject &json) {
    namespace j = core::json;
    SupplierRecord s;
    s.id = j::text(json.value(u"id"));
    s.name = j::text(json.value(u"name"));
    s.gstin = j::optionalText(json.value(u"gstin"));
    s.contactName = j::optionalText(json.value(u"contact_name"));
    s.contactPhone = j::optionalText(json.value(u"contact_phone"));
    s.contactEmail = j::optionalText(json.value(u"contact_email"));
    s.address = j::optionalText(json.value(u"address"));
    // An is_active that is absent or not a boolean reads as inactive.
    s.isActive = json.value(u"is_active").toBool(false);
    return s;
}

bool SupplierRecord::matches(const QString &search) const {
    // Only a truly empty search passes every supplier; a search of spaces still filters.
    if (search.isEmpty())
        return true;
    const QString lower = search.toLower();
    const auto holds = [&](const std::optional<QString> &field) {
        return field && field->toLower().contains(lower);
    };
    return name.toLower().contains(lower) || holds(gstin) || holds(contactName) ||
           (contactPhone && contactPhone->contains(search));
}

QString SupplierRecord::contactLines() const {
    QStringList lines;
    for (const auto *field : {&contactName, &contactPhone, &contactEmail})
        if (*field)
            lines.append(**field);
    // For example, a supplier with a name and a phone gives those two on separate lines; a
    // supplier with neither gives "-".
    return lines.isEmpty() ? QStringLiteral("-") : lines.join(u'\n');
}

SupplierForm SupplierForm::of(const SupplierRecord &s) {
    return {s.name,
            s.gstin.value_or(QString()),
            s.contactName.value_or(QString()),
            s.contactPhone.value_or(QString()),
            s.contactEmail.value_or(QString()),
            s.address.value_or(QString())};
}

QJsonObject SupplierForm::request(bool editing) const {
    QJsonObject body{{QStringLiteral("name"), name.trimmed()}};
    const auto put = [&](const char *key, const QString &value) {
        if (!value.isEmpty())
            body.insert(QLatin1String(key), value);
        else if (editing)
            body.insert(QLatin1String(key), QJsonValue::Null);
    };
    put("gstin", gstin);
    put("contact_name", contactName);
    put("contact_phone", contactPhone);
    put("contact_email", contactEmail);
    put("address", address);
    return body;
}

} // namespace tavel::buying
