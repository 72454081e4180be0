#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tavel::selling {

/// A customer as the back end returns it; only the fields the client reads. Ids that arrive as
/// numbers are kept as their text.
struct CustomerRecord {
    QString id;
    QString name;
    std::optional<QString> phone;
    /// A whole number of years; absent when the back end sends none or something that is not a
    /// whole number.
    std::optional<int> age;
    std::optional<QString> gstin;

    static CustomerRecord fromJson(const QJsonObject &json);
    /// The fields that are present, under their wire names.
    QJsonObject toJson() const;
    /// The same as toJson(), for views.
    QVariantMap toVariantMap() const;

    friend bool operator==(const CustomerRecord &, const CustomerRecord &) = default;
};

} // namespace tavel::selling
