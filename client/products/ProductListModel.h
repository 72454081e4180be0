#pragma once

#include "ProductCatalogue.h"
#include "ProductRecord.h"
#include "core/RowModel.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavel::products {

/// The rows of a catalogue as views read them: one role per record field in camelCase, and
/// `record`, the whole record as a map under its wire names. Each value is read from the
/// catalogue when a view asks for it; nothing is copied.
class CatalogueRows final : public core::RowModelBase {
public:
    explicit CatalogueRows(QObject *parent = nullptr);

    const ProductCatalogue &catalogue() const { return *m_catalogue; }
    const CataloguePtr &shared() const { return m_catalogue; }
    void reset(CataloguePtr catalogue);

protected:
    int size() const override { return int(m_catalogue->size()); }
    QVariant read(int row, int column) const override;

private:
    CataloguePtr m_catalogue;
};

/// The products a screen has loaded: a view of a catalogue (shared with the other screens
/// that list the same products), the rows views show (`rows`) and the barcode index a scan
/// looks up.
class ProductListModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by a screen's controller")
    Q_PROPERTY(QObject *rows READ rowsObject CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit ProductListModel(QObject *parent = nullptr);

    core::RowModelBase &rows() { return m_rows; }
    QObject *rowsObject() { return &m_rows; }
    int count() const { return m_rows.count(); }
    /// The catalogue shown; never null.
    const CataloguePtr &catalogue() const { return m_rows.shared(); }
    void setCatalogue(CataloguePtr catalogue);
    /// Every product as records, made on each call: for small lists and tests.
    QList<ProductRecord> products() const { return catalogue()->records(); }
    void setProducts(const QList<ProductRecord> &products);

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
    CatalogueRows m_rows;
};

} // namespace tavel::products
