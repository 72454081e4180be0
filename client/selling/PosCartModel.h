#pragma once

#include "PosCart.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace tavel::selling {

/// The counter's cart as a list model. Changes notify only the rows they touch, so a field being
/// edited in one line keeps its focus while the cart changes.
class PosCartModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the point of sale")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        LineIdRole = Qt::UserRole + 1,
        NameRole,
        SkuRole,
        GstRateRole,   ///< "18" as shown after "GST: "
        QuantityRole,  ///< int
        UnitPriceRole, ///< "120.00", or the text being typed into the line's price field
        LineTotalRole, ///< "141.60"
        AvailableRole, ///< the product's stock, a number
    };

    explicit PosCartModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_cart.lines().size()); }
    const PosCart &cart() const { return m_cart; }

    std::optional<PosCart::Refusal> add(const products::ProductRecord &product);
    std::optional<PosCart::Refusal> setQuantity(const QString &lineId, const QString &text);
    /// The price field's text as typed: the line takes its value, and the field is shown the
    /// same text until finishPriceEdit(), so a keystroke never has the field rewritten under the
    /// cashier's cursor.
    void setUnitPrice(const QString &lineId, const QString &text);
    /// The price field was left: it shows the line's price with two decimals again.
    void finishPriceEdit(const QString &lineId);
    void remove(const QString &lineId);
    void clear();

signals:
    void countChanged();
    /// Any change of the lines (quantities, prices, lines added or removed).
    void linesChanged();

private:
    int rowOf(const QString &lineId) const;
    void changedRow(int row);

    PosCart m_cart;
    /// Line id → the price text being typed.
    QHash<QString, QString> m_typedPrice;
};

} // namespace tavel::selling
