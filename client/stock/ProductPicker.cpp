#include "ProductPicker.h"

namespace tavel::stock {

ProductPicker::ProductPicker(QObject *parent)
    : QObject(parent)
    , m_results({
          {"id", [](const products::ProductRecord &p) { return p.id; }},
          {"name", [](const products::ProductRecord &p) { return p.name; }},
          {"sku", [](const products::ProductRecord &p) { return p.sku; }},
          {"label", [](const products::ProductRecord &p) { return labelOf(p); }},
      }) {
    m_results.setEmptyMessage(emptyMessage());
    connect(&m_results, &core::RowModelBase::countChanged, this, &ProductPicker::resultsChanged);
}

QString ProductPicker::labelOf(const products::ProductRecord &product) {
    return product.sku.isEmpty() ? product.name
                                 : QStringLiteral("%1 (%2)").arg(product.name, product.sku);
}

void ProductPicker::setProducts(QList<products::ProductRecord> products) {
    m_products = std::move(products);
    filter();
}

const products::ProductRecord *ProductPicker::find(const QString &id) const {
    for (const auto &p : m_products)
        if (p.id == id)
            return &p;
    return nullptr;
}

void ProductPicker::toggle() {
    m_open = !m_open;
    emit openChanged();
}

void ProductPicker::close() {
    if (!m_open)
        return;
    m_open = false;
    emit openChanged();
}

void ProductPicker::setSearch(const QString &search) {
    if (m_search == search)
        return;
    m_search = search;
    emit searchChanged();
    filter();
}

void ProductPicker::filter() {
    const QString needle = m_search.trimmed().isEmpty() ? QString() : m_search.toLower();
    QList<products::ProductRecord> shown;
    for (const auto &p : m_products)
        if (needle.isEmpty() || p.name.toLower().contains(needle) ||
            p.sku.toLower().contains(needle))
            shown.append(p);
    m_results.reset(std::move(shown));
}

void ProductPicker::choose(int row) {
    if (row < 0 || row >= m_results.count())
        return;
    const products::ProductRecord product = m_results.at(row);
    close();
    setSearch(QString());
    emit chosen(product);
}

} // namespace tavel::stock
