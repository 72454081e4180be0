/*
 * Wraps a PosCart as a Qt list model whose rows are the cart's lines in the same order. Each
 * change finds the line's row by id, changes the cart, then announces only that row (or the one
 * inserted or removed) and emits linesChanged, plus countChanged when the row count moves.
 * m_typedPrice holds the raw text typed into a line's price field, and data() shows it in place of
 * the formatted price until finishPriceEdit() or removal drops it.
 */
#include "PosCartModel.h"

#include "core/Numbers.h"
#include "ui/Format.h"

namespace tavel::selling {

PosCartModel::PosCartModel(QObject *parent)
    : QAbstractListModel(parent) {}

int PosCartModel::rowCount(const QModelIndex &parent) const {
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : count();
}

QVariant PosCartModel::data(const QModelIndex &index, int role) const {
    // A row past the cart's lines gives an empty value rather than reading out of range.
    if (!index.isValid() || index.row() >= count())
        return {};
    const CartLine &line = m_cart.lines().at(index.row());
    switch (role) {
    case LineIdRole:
        return line.id;
    case NameRole:
    case Qt::DisplayRole:
        return line.product.name;
    case SkuRole:
        return line.product.sku;
    case GstRateRole:
        return ui::format::quantity(line.gstRate);
    case QuantityRole:
        return line.quantity;
    case UnitPriceRole:
        // While a price is being typed, for example "12.", the field keeps showing "12." instead
        // of the cart's two-decimal text, so the cursor is not disturbed.
        return m_typedPrice.value(line.id, line.unitPrice.text());
    case LineTotalRole:
        return line.total().shown();
    case AvailableRole:
        return line.product.stock();
    default:
        return {};
    }
}

QHash<int, QByteArray> PosCartModel::roleNames() const {
    return {{LineIdRole, "lineId"},       {NameRole, "name"},          {SkuRole, "sku"},
            {GstRateRole, "gstRate"},     {QuantityRole, "quantity"},  {UnitPriceRole, "unitPrice"},
            {LineTotalRole, "lineTotal"}, {AvailableRole, "available"}};
}

// A linear search by id; -1 means no such line, and every caller then does nothing.
int PosCartModel::rowOf(const QString &lineId) const {
    const QList<CartLine> &lines = m_cart.lines();
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines.at(i).id == lineId)
            return int(i);
    return -1;
}

// All roles of the row are announced, since a quantity or price change also moves the line total.
void PosCartModel::changedRow(int row) {
    emit dataChanged(index(row), index(row));
    emit linesChanged();
}

std::optional<PosCart::Refusal> PosCartModel::add(const products::ProductRecord &product) {
    const QList<CartLine> &lines = m_cart.lines();
    // The product already has a line: the cart adds one more there, and only an accepted add
    // announces the row; the refusal is returned either way.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).product.id != product.id)
            continue;
        auto refusal = m_cart.add(product);
        if (!refusal)
            changedRow(int(i));
        return refusal;
    }
    // With stock under 1 no insertion is announced; the cart's answer is passed back as is.
    if (product.stock() < 1)
        return m_cart.add(product);
    // The new row is announced at the end, with the begin call made before the cart changes, as
    // Qt's model protocol requires.
    beginInsertRows({}, count(), count());
    auto refusal = m_cart.add(product);
    endInsertRows();
    emit countChanged();
    emit linesChanged();
    return refusal;
}

std::optional<PosCart::Refusal> PosCartModel::setQuantity(const QString &lineId,
                                                          const QString &text) {
    const int row = rowOf(lineId);
    if (row < 0)
        return std::nullopt;
    // A quantity reading as 0 or less, such as "0", removes the line instead of going to the cart.
    if (core::typedWhole(text) <= 0) {
        remove(lineId);
        return std::nullopt;
    }
    auto refusal = m_cart.setQuantity(lineId, text);
    // A refused quantity leaves the row untouched, so the field still shows the old value.
    if (!refusal)
        changedRow(row);
    return refusal;
}

void PosCartModel::setUnitPrice(const QString &lineId, const QString &text) {
    if (const int row = rowOf(lineId); row >= 0) {
        // The typed text is stored before changedRow(), so data() already returns it when the view
        // re-reads the row.
        m_typedPrice.insert(lineId, text);
        m_cart.setUnitPrice(lineId, text);
        changedRow(row);
    }
}

void PosCartModel::finishPriceEdit(const QString &lineId) {
    const int row = rowOf(lineId);
    // Only a row that had typed text is announced, and only its UnitPriceRole, since just the
    // shown text changes.
    if (row >= 0 && m_typedPrice.remove(lineId))
        emit dataChanged(index(row), index(row), {UnitPriceRole});
}

void PosCartModel::remove(const QString &lineId) {
    const int row = rowOf(lineId);
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    m_cart.remove(lineId);
    // Dropping the typed text here keeps no stale entry for a removed line's id.
    m_typedPrice.remove(lineId);
    endRemoveRows();
    emit countChanged();
    emit linesChanged();
}

void PosCartModel::clear() {
    // A full reset replaces every row at once.
    beginResetModel();
    m_cart.clear();
    m_typedPrice.clear();
    endResetModel();
    emit countChanged();
    emit linesChanged();
}

} // namespace tavel::selling
