#include "ProductListModel.h"

#include <algorithm>

namespace tavel::products {
namespace {

QVariant optional(const std::optional<QString> &text) {
    return text ? QVariant(*text) : QVariant();
}

} // namespace

ProductListModel::ProductListModel(QObject *parent)
    : QObject(parent)
    , m_rows({
          {"id",
           [](const ProductRecord &p) {
               return QVariant(p.id);
           }},
          {"sku",
           [](const ProductRecord &p) {
               return QVariant(p.sku);
           }},
          {"barcode",
           [](const ProductRecord &p) {
               return optional(p.barcode);
           }},
          {"name",
           [](const ProductRecord &p) {
               return QVariant(p.name);
           }},
          {"unit",
           [](const ProductRecord &p) {
               return QVariant(p.unit);
           }},
          {"gstPercent",
           [](const ProductRecord &p) {
               return p.gstPercent;
           }},
          {"hsnCode",
           [](const ProductRecord &p) {
               return p.hsnCode;
           }},
          {"isActive",
           [](const ProductRecord &p) {
               return p.isActive;
           }},
          {"availableQty",
           [](const ProductRecord &p) {
               return p.availableQty;
           }},
          {"costBasis",
           [](const ProductRecord &p) {
               return p.costBasis;
           }},
          {"sellingPrice",
           [](const ProductRecord &p) {
               return p.sellingPrice;
           }},
          {"mrp",
           [](const ProductRecord &p) {
               return p.mrp;
           }},
          {"record",
           [](const ProductRecord &p) {
               return QVariant(p.toVariantMap());
           }},
      }) {
    connect(&m_rows, &core::RowModelBase::countChanged, this, &ProductListModel::countChanged);
}

void ProductListModel::setProducts(QList<ProductRecord> products) {
    QHash<QString, qsizetype> byBarcode;
    byBarcode.reserve(products.size());
    for (qsizetype row = 0; row < products.size(); ++row)
        if (const auto &barcode = products.at(row).barcode) {
            const QString key = barcode->toCaseFolded();
            if (!byBarcode.contains(key))
                byBarcode.insert(key, row);
        }
    m_byBarcode = std::move(byBarcode);
    m_rows.reset(std::move(products));
}

std::optional<ProductRecord> ProductListModel::findByBarcode(QStringView code) const {
    const auto it = m_byBarcode.constFind(code.toString().toCaseFolded());
    if (it == m_byBarcode.cend())
        return std::nullopt;
    return products().at(*it);
}

std::optional<ProductRecord> ProductListModel::findById(QStringView id) const {
    const auto &all = products();
    const auto it =
        std::find_if(all.cbegin(), all.cend(), [id](const ProductRecord &p) { return p.id == id; });
    if (it == all.cend())
        return std::nullopt;
    return *it;
}

QVariantMap ProductListModel::get(int row) const {
    if (row < 0 || row >= count())
        return {};
    return products().at(row).toVariantMap();
}

} // namespace tavel::products
