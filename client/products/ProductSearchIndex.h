#pragma once

#include "ProductRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <string>
#include <vector>

namespace tavel::products {

class ProductCatalogue;

/// The text a product is found by as it is typed: its name, SKU and barcode, lower-cased.
///
/// All products' texts sit in one UTF-8 buffer, so a keystroke is one vectorised substring scan
/// over a few MB instead of a comparison per product; a match is found in the same products,
/// in the same order, as `haystack(p).contains(query.toLower())` would find it product by
/// product.
class ProductSearchIndex {
public:
    /// "name \x1f sku \x1f barcode", lower-cased; the barcode and its separator only when the
    /// product has one.
    static QString haystack(const ProductRecord &product);

    void build(const QList<ProductRecord> &products);
    /// The same for a catalogue, from its UTF-8 texts.
    void build(const ProductCatalogue &catalogue);
    void clear();

    /// The rows (in list order) whose text contains `query` lower-cased, at most `limit` of them.
    /// An empty query matches every row.
    QList<qsizetype> find(QStringView query, qsizetype limit) const;

    /// Bytes held, for the memory figures.
    qsizetype heldBytes() const;

private:
    /// Every product's text, each followed by a NUL, then zero padding for the vector loads.
    std::string m_text;
    /// Where each product's text starts in m_text, then one entry past the last.
    std::vector<std::uint32_t> m_starts;
    /// Every product's text as UTF-16, kept only when one of them is not well-formed UTF-16.
    QList<QString> m_texts16;
};

} // namespace tavel::products
