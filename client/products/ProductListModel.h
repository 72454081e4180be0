#pragma once

#include "ProductRecord.h"
#include "core/RowModel.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavel::products {

/// The products a screen has loaded: the rows views show (`rows`, one role per record field in
/// camelCase, and `record`, the whole record as a map under its wire names) and, beside them, the
/// barcode index a scan looks up.
class ProductListModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by a screen's controller")
    Q_PROPERTY(QObject *rows READ rowsObject CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit ProductListModel(QObject *parent = nullptr);

    core::RowModel<ProductRecord> &rows() { return m_rows; }
    QObject *rowsObject() { return &m_rows; }
    int count() const { return m_rows.count(); }
    const QList<ProductRecord> &products() const { return m_rows.records(); }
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
    core::RowModel<ProductRecord> m_rows;
    /// Case-folded barcode -> row of the first product that has it.
    QHash<QString, qsizetype> m_byBarcode;
};

} // namespace tavel::products
