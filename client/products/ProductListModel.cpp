/*
 * Adapts a shared ProductCatalogue to views. CatalogueRows is a RowModelBase whose roles are the
 * column keys and whose cells are read from the catalogue on each request. ProductListModel wraps
 * those rows, forwards their count signal, and answers barcode, id and row look-ups against the
 * same catalogue. A new catalogue goes in through resetWith, so views see a single model reset.
 */
#include "ProductListModel.h"

namespace tavel::products {
namespace {

// The columns, in the order of their roles.
enum Column {
    IdColumn,
    SkuColumn,
    BarcodeColumn,
    NameColumn,
    UnitColumn,
    GstColumn,
    HsnColumn,
    ActiveColumn,
    StockColumn,
    CostColumn,
    PriceColumn,
    MrpColumn,
    RecordColumn,
};

// The thirteen keys pair with Column by position. Adding a key in one list but not the other
// shifts every later role.
QList<QByteArray> columnKeys() {
    return {"id",           "sku",       "barcode",      "name", "unit",
            "gstPercent",   "hsnCode",   "isActive",     "availableQty",
            "costBasis",    "sellingPrice", "mrp",       "record"};
}

} // namespace

// Starting from the empty catalogue keeps m_catalogue non-null from construction on.
CatalogueRows::CatalogueRows(QObject *parent)
    : RowModelBase(columnKeys(), parent)
    , m_catalogue(ProductCatalogue::empty()) {}

// A null catalogue becomes the empty one, so every read can dereference m_catalogue.
void CatalogueRows::reset(CataloguePtr catalogue) {
    resetWith([&] { m_catalogue = catalogue ? std::move(catalogue) : ProductCatalogue::empty(); });
}

QVariant CatalogueRows::read(int row, int column) const {
    const ProductCatalogue &c = *m_catalogue;
    switch (Column(column)) {
    case IdColumn:
        return c.id(row);
    case SkuColumn:
        return c.sku(row);
    case BarcodeColumn: {
        const std::optional<QString> code = c.barcode(row);
        // A product with no barcode gives an invalid QVariant, which views see as undefined rather
        // than as empty text.
        return code ? QVariant(*code) : QVariant();
    }
    case NameColumn:
        return c.name(row);
    case UnitColumn:
        return c.unit(row);
    case GstColumn:
        return c.gstPercent(row);
    case HsnColumn:
        return c.hsnCode(row);
    case ActiveColumn:
        return c.isActive(row);
    case StockColumn:
        return c.availableQty(row);
    case CostColumn:
        return c.costBasis(row);
    case PriceColumn:
        return c.sellingPrice(row);
    case MrpColumn:
        return c.mrp(row);
    case RecordColumn:
        return c.record(row).toVariantMap();
    }
    // A column outside the enum reads as an invalid QVariant.
    return {};
}

ProductListModel::ProductListModel(QObject *parent)
    : QObject(parent) {
    // The rows own the count, so this only relays their signal to the count property.
    connect(&m_rows, &core::RowModelBase::countChanged, this, &ProductListModel::countChanged);
}

void ProductListModel::setCatalogue(CataloguePtr catalogue) {
    m_rows.reset(std::move(catalogue));
}

void ProductListModel::setProducts(const QList<ProductRecord> &products) {
    // Builds a fresh catalogue from the records, which also rebuilds the barcode and id indexes
    // used by the look-ups.
    setCatalogue(ProductCatalogue::fromRecords(products));
}

std::optional<ProductRecord> ProductListModel::findByBarcode(QStringView code) const {
    if (const auto row = catalogue()->rowOfBarcode(code))
        return catalogue()->record(*row);
    return std::nullopt;
}

std::optional<ProductRecord> ProductListModel::findById(QStringView id) const {
    if (const auto row = catalogue()->rowOfId(id))
        return catalogue()->record(*row);
    return std::nullopt;
}

QVariantMap ProductListModel::get(int row) const {
    // For example, -1 or count() returns an empty map instead of reading past the catalogue.
    if (row < 0 || row >= count())
        return {};
    return catalogue()->record(row).toVariantMap();
}

} // namespace tavel::products
