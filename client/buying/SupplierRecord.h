#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace tavel::buying {

/// A supplier as the back end sends it. Optional texts are none when absent, null or empty.
struct SupplierRecord {
    QString id;
    QString name;
    std::optional<QString> gstin;
    std::optional<QString> contactName;
    std::optional<QString> contactPhone;
    std::optional<QString> contactEmail;
    std::optional<QString> address;
    bool isActive = false;

    static SupplierRecord fromJson(const QJsonObject &json);

    /// Whether the supplier passes the search: the lower-cased name, GSTIN or contact name holds
    /// the lower-cased text, or the phone holds the text exactly as typed. An empty text passes
    /// every supplier; absent fields never match.
    bool matches(const QString &search) const;

    /// The Contact column: name, phone and e-mail, those present, one a line; "-" for none.
    QString contactLines() const;

    friend bool operator==(const SupplierRecord &, const SupplierRecord &) = default;
};

/// The six fields of the supplier dialog, as typed.
struct SupplierForm {
    QString name;
    QString gstin;
    QString contactName;
    QString contactPhone;
    QString contactEmail;
    QString address;

    static SupplierForm of(const SupplierRecord &supplier);

    /// The body of a create (`editing` false) or an update. The name is trimmed; the other
    /// fields go as typed. An empty optional field is left out of a create, and sent as null in
    /// an update so that the back end clears what the user emptied.
    QJsonObject request(bool editing) const;
};

} // namespace tavel::buying
