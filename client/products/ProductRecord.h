#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace tavel::products {

/// A catalogue product as every screen reads it, mapped from the back end's product.
///
/// Amounts and quantities are kept as they arrive (a number or a numeric text, held as QVariant:
/// a QJsonValue holding a text costs a container of its own per field) and read through
/// toNumber by whoever does arithmetic with them; the back end's falsy values (missing, null,
/// empty text, zero) of the GST rate, stock, cost and selling price become the text "0". Prices
/// exclude GST.
struct ProductRecord {
    QString id;
    QString tenantId;
    QString sku;
    /// Absent when the back end sent none or an empty one, so barcode matching skips it.
    std::optional<QString> barcode;
    QString name;
    QVariant description;
    QString unit;
    /// From `gst_rate`: GST percent.
    QVariant gstPercent;
    QVariant hsnCode;
    QVariant isActive;
    QString createdAt;
    QString updatedAt;
    /// From `current_stock`: stock on hand.
    QVariant availableQty;
    /// Not sent by the back end: always "0".
    QVariant reservedQty;
    /// From `cost_price`: cost per unit excluding GST; invalid (absent) when the back end did not
    /// send it, for a user who may not see costs.
    QVariant costBasis;
    QVariant sellingPrice;
    QVariant mrp;
    /// From `last_movement`: when the stock last changed; empty when the back end sent none.
    QString lastMovement;

    static ProductRecord fromJson(const QJsonObject &json);

    double gst() const;
    double stock() const;
    double cost() const;
    double price() const;

    /// The record for QML, under its record field names (`gst_percent`, `available_qty`, ...);
    /// an absent barcode is left out.
    QVariantMap toVariantMap() const;

    friend bool operator==(const ProductRecord &, const ProductRecord &) = default;
};

} // namespace tavel::products

Q_DECLARE_METATYPE(tavel::products::ProductRecord)
