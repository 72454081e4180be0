#include "ProductListModel.h"

#include <algorithm>

namespace tavel::products {

ProductListModel::ProductListModel(QObject *parent)
    : QAbstractListModel(parent) {}

int ProductListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_products.size());
}

QVariant ProductListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_products.size())
        return {};
    const ProductRecord &p = m_products.at(index.row());
    switch (role) {
    case IdRole:
        return p.id;
    case SkuRole:
        return p.sku;
    case BarcodeRole:
        return p.barcode ? QVariant(*p.barcode) : QVariant();
    case NameRole:
    case Qt::DisplayRole:
        return p.name;
    case UnitRole:
        return p.unit;
    case GstPercentRole:
        return p.gstPercent;
    case HsnCodeRole:
        return p.hsnCode;
    case IsActiveRole:
        return p.isActive;
    case AvailableQtyRole:
        return p.availableQty;
    case CostBasisRole:
        return p.costBasis;
    case SellingPriceRole:
        return p.sellingPrice;
    case MrpRole:
        return p.mrp;
    case RecordRole:
        return p.toVariantMap();
    default:
        return {};
    }
}

QHash<int, QByteArray> ProductListModel::roleNames() const {
    return {
        {IdRole, "id"},
        {SkuRole, "sku"},
        {BarcodeRole, "barcode"},
        {NameRole, "name"},
        {UnitRole, "unit"},
        {GstPercentRole, "gstPercent"},
        {HsnCodeRole, "hsnCode"},
        {IsActiveRole, "isActive"},
        {AvailableQtyRole, "availableQty"},
        {CostBasisRole, "costBasis"},
        {SellingPriceRole, "sellingPrice"},
        {MrpRole, "mrp"},
        {RecordRole, "record"},
    };
}

void ProductListModel::setProducts(QList<ProductRecord> products) {
    const bool countChanges = products.size() != m_products.size();
    beginResetModel();
    m_products = std::move(products);
    m_byBarcode.clear();
    m_byBarcode.reserve(m_products.size());
    for (qsizetype row = 0; row < m_products.size(); ++row)
        if (const auto &barcode = m_products.at(row).barcode) {
            const QString key = barcode->toCaseFolded();
            if (!m_byBarcode.contains(key))
                m_byBarcode.insert(key, row);
        }
    endResetModel();
    if (countChanges)
        emit countChanged();
}

std::optional<ProductRecord> ProductListModel::findByBarcode(QStringView code) const {
    const auto it = m_byBarcode.constFind(code.toString().toCaseFolded());
    if (it == m_byBarcode.cend())
        return std::nullopt;
    return m_products.at(*it);
}

std::optional<ProductRecord> ProductListModel::findById(QStringView id) const {
    const auto it = std::find_if(m_products.cbegin(), m_products.cend(),
                                 [id](const ProductRecord &p) { return p.id == id; });
    if (it == m_products.cend())
        return std::nullopt;
    return *it;
}

QVariantMap ProductListModel::get(int row) const {
    if (row < 0 || row >= m_products.size())
        return {};
    return m_products.at(row).toVariantMap();
}

} // namespace tavel::products
