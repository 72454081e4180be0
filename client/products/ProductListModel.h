#pragma once

#include "ProductRecord.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavel::products {

/// The products a screen has loaded, as a list model (one role per record field, named in
/// camelCase; `record` is the whole record as a map under its wire names) and as records for C++.
class ProductListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by a screen's controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        SkuRole,
        BarcodeRole,
        NameRole,
        UnitRole,
        GstPercentRole,
        HsnCodeRole,
        IsActiveRole,
        AvailableQtyRole,
        CostBasisRole,
        SellingPriceRole,
        MrpRole,
        RecordRole, ///< the whole record as a map
    };

    explicit ProductListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_products.size()); }
    const QList<ProductRecord> &products() const { return m_products; }
    void setProducts(QList<ProductRecord> products);

    /// The first product whose barcode equals `code` without regard to case; a look-up in an
    /// index built when the list is set, so a scan costs the same with any number of products.
    std::optional<ProductRecord> findByBarcode(QStringView code) const;
    /// The product with this id.
    std::optional<ProductRecord> findById(QStringView id) const;

    /// The record at `row` as a map; empty outside the list.
    Q_INVOKABLE QVariantMap get(int row) const;

signals:
    void countChanged();

private:
    QList<ProductRecord> m_products;
    /// Case-folded barcode -> row of the first product that has it.
    QHash<QString, qsizetype> m_byBarcode;
};

} // namespace tavel::products
