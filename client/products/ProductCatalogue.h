#pragma once

#include "ProductRecord.h"
#include "ProductSearchIndex.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavel::products {

/// A loaded product list, held compactly: every text sits once in one UTF-8 buffer (texts that
/// repeat across products, such as units, dates and HSN codes, are stored once and shared),
/// amounts are numbers packed into eight bytes, and no field is a QVariant or a QString of its
/// own. About 150 bytes a product besides its texts, where a ProductRecord costs 500 and more.
///
/// A catalogue is made once (by the list reader or from records) and never changes after, so
/// the screens that list products share one through a shared pointer and keep only views into
/// it (rows, indices). It carries its barcode index and its search index.
///
/// Every value reads back exactly as the record it was made from held it, type included:
/// record(row) == the ProductRecord it stands for.
class ProductCatalogue {
public:
    ProductCatalogue();
    ~ProductCatalogue();
    ProductCatalogue(const ProductCatalogue &) = delete;
    ProductCatalogue &operator=(const ProductCatalogue &) = delete;

    /// A catalogue of these records, in their order.
    static std::shared_ptr<const ProductCatalogue> fromRecords(const QList<ProductRecord> &records);
    /// The empty catalogue (shared).
    static std::shared_ptr<const ProductCatalogue> empty();

    qsizetype size() const { return qsizetype(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }

    /// The product at `row` as a whole record (made on each call: for the few rows a screen
    /// shows or sells, not for walking the list).
    ProductRecord record(qsizetype row) const;
    /// Every product as records; for small lists and tests.
    QList<ProductRecord> records() const;

    QString id(qsizetype row) const;
    QString sku(qsizetype row) const;
    QString name(qsizetype row) const;
    std::optional<QString> barcode(qsizetype row) const;
    QString unit(qsizetype row) const;
    QVariant gstPercent(qsizetype row) const;
    QVariant hsnCode(qsizetype row) const;
    QVariant isActive(qsizetype row) const;
    QVariant availableQty(qsizetype row) const;
    QVariant costBasis(qsizetype row) const;
    QVariant sellingPrice(qsizetype row) const;
    QVariant mrp(qsizetype row) const;

    /// The amounts as numbers, as ProductRecord's gst(), stock(), cost() and price() read them.
    double gst(qsizetype row) const;
    double stock(qsizetype row) const;
    double cost(qsizetype row) const;
    double price(qsizetype row) const;

    /// The first row whose barcode equals `code` without regard to case.
    std::optional<qsizetype> rowOfBarcode(QStringView code) const;
    /// The first row with this id.
    std::optional<qsizetype> rowOfId(QStringView id) const;

    const ProductSearchIndex &searchIndex() const { return m_search; }

    /// Appends the product's search text ("name \x1f sku \x1f barcode", lower-cased, as
    /// ProductSearchIndex::haystack gives it) in UTF-8; false (and nothing appended) when one
    /// of its texts is not well-formed UTF-16.
    bool appendSearchText(qsizetype row, std::string &out) const;

    /// Bytes held by the records, texts and indexes, for the memory figures.
    qsizetype heldBytes() const;

    class Builder;

    /// A text: where it starts in the text buffer and how many bytes it has. A text that is
    /// not well-formed UTF-16 (a lone surrogate) has no UTF-8 form; it is kept as a QString in
    /// a side list, flagged in `length`.
    struct TextRef {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };

    /// A field value packed into eight bytes: its kind in the top four bits, then the value.
    struct Value {
        std::uint64_t bits = 0;
    };

private:
    struct Row {
        TextRef id, sku, name, barcode;
        TextRef tenantId, unit, createdAt, updatedAt, lastMovement;
        Value description, gstPercent, hsnCode, isActive, availableQty, reservedQty, costBasis,
            sellingPrice, mrp;
    };

    QString text(TextRef ref) const;
    std::optional<std::string_view> utf8(TextRef ref) const;
    QVariant variant(Value value) const;
    double number(Value value) const;
    void finish();

    std::string m_texts;
    std::vector<Row> m_rows;
    /// Texts that have no UTF-8 form.
    QList<QString> m_oddTexts;
    /// Values no packed kind holds exactly (nested objects, fractional numbers sent as numbers).
    QList<QVariant> m_others;
    /// (hash of the case-folded barcode, row), sorted.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_byBarcode;
    ProductSearchIndex m_search;
};

using CataloguePtr = std::shared_ptr<const ProductCatalogue>;

/// Makes a catalogue product by product: begin() starts a product with every field as a
/// product that sends none maps it, the setters fill its fields, finish() hands the catalogue
/// over with its indexes built.
class ProductCatalogue::Builder {
public:
    enum Shared {
        TenantIdText,
        DescriptionText,
        UnitText,
        GstText,
        HsnText,
        ActiveText,
        CreatedText,
        UpdatedText,
        StockText,
        CostText,
        PriceText,
        MrpText,
        MovementText,
        SharedCount
    };

    Builder();
    ~Builder();

    void reserve(qsizetype products, qsizetype textBytes);
    void begin();

    // Unique texts, from well-formed UTF-8 or from a QString.
    void setId(std::string_view utf8);
    void setId(const QString &text);
    void setSku(std::string_view utf8);
    void setSku(const QString &text);
    void setName(std::string_view utf8);
    void setName(const QString &text);
    void setBarcode(std::optional<std::string_view> utf8);
    void setBarcode(const std::optional<QString> &text);

    // Texts that repeat across products: held once.
    void setShared(Shared field, std::string_view utf8);
    void setShared(Shared field, const QString &text);
    /// A value field from a text (`orZero`: the empty text reads as "0").
    void setValue(Shared field, std::string_view utf8, bool orZero);
    void setValue(Shared field, const QVariant &value);

    std::shared_ptr<const ProductCatalogue> finish();

private:
    friend class ProductCatalogue;

    TextRef unique(std::string_view utf8);
    TextRef unique(const QString &text);
    TextRef shared(Shared field, std::string_view utf8);
    TextRef sharedText(Shared field, const QString &text);
    Value value(Shared field, const QVariant &value);
    Value textValue(Shared field, std::string_view utf8);
    TextRef &textField(Shared field);
    Value &valueField(Shared field);

    struct Last {
        bool valid = false;
        std::string text;
        TextRef ref;
    };

    std::unique_ptr<ProductCatalogue> m_catalogue;
    Row *m_row = nullptr;
    /// Looked up by a view of the text, with no copy made.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>()(text);
        }
    };
    std::unordered_map<std::string, TextRef, TextHash, std::equal_to<>> m_sharedTexts;
    Last m_last[SharedCount];
};

} // namespace tavel::products
