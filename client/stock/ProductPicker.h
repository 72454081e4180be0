#pragma once

#include "core/RowModel.h"
#include "products/ProductRecord.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavel::stock {

/// A searchable drop-down over the loaded catalogue: the products whose lower-cased name or SKU
/// holds the lower-cased search (all of them while it is blank). Choosing one closes the list
/// and empties the search.
class ProductPicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screens' controllers")
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    /// Columns: id, name, sku, label ("Name (SKU)").
    Q_PROPERTY(QObject *results READ resultsObject CONSTANT)
    Q_PROPERTY(QString emptyMessage READ emptyMessage CONSTANT)
    Q_PROPERTY(int resultCount READ resultCount NOTIFY resultsChanged)

public:
    explicit ProductPicker(QObject *parent = nullptr);

    void setProducts(QList<products::ProductRecord> products);
    const QList<products::ProductRecord> &products() const { return m_products; }
    const products::ProductRecord *find(const QString &id) const;

    bool isOpen() const { return m_open; }
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void close();
    QString search() const { return m_search; }
    void setSearch(const QString &search);
    core::RowModel<products::ProductRecord> *results() { return &m_results; }
    QObject *resultsObject() { return &m_results; }
    static QString emptyMessage() { return QStringLiteral("No products found"); }
    int resultCount() const { return m_results.count(); }
    /// Chooses the shown result `row`.
    Q_INVOKABLE void choose(int row);

    static QString labelOf(const products::ProductRecord &product);

signals:
    void openChanged();
    void searchChanged();
    void resultsChanged();
    void chosen(const tavel::products::ProductRecord &product);

private:
    void filter();

    QList<products::ProductRecord> m_products;
    core::RowModel<products::ProductRecord> m_results;
    QString m_search;
    bool m_open = false;
};

} // namespace tavel::stock
