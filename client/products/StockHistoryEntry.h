#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tavel::products {

/// One movement of a product's stock, newest first in a history.
struct StockHistoryEntry {
    QString id;
    QString productId;
    QString eventType;
    /// "" when the back end sent none.
    QString referenceId;
    /// Signed change.
    QJsonValue deltaQty;
    /// From `stock_after`: the stock after the movement.
    QJsonValue newBalance;
    QString createdAt;
    /// From `notes`; absent when empty.
    std::optional<QString> reason;

    static StockHistoryEntry fromJson(const QJsonObject &json);
    /// Under the record field names (`delta_qty`, `new_balance`, ...); an absent reason is left
    /// out.
    QVariantMap toVariantMap() const;

    friend bool operator==(const StockHistoryEntry &, const StockHistoryEntry &) = default;
};

} // namespace tavel::products
