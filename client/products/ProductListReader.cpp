// Reads a product list answer straight from its bytes into product records. A shop's whole
// catalogue arrives in one answer (tens of MB for a large one); going through QJsonDocument
// first cost most of a screen's load, so the answer is parsed by simdjson (its parse picks the
// fastest kernel this processor runs) and every field is taken from the parsed answer into its
// record. The values come out exactly as ProductRecord::fromJson gives them: texts are taken as
// they are, and every other value goes through the same QJsonValue helpers.

#include "ProductApi.h"

#include "core/ApiError.h"
#include "core/JsonRead.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <simdjson.h>

#include <array>
#include <string_view>
#include <unordered_map>

namespace tavel::products::productapi {
namespace {

namespace dom = simdjson::dom;

/// Texts that repeat across a catalogue (units, rates, prices, HSN codes, dates) are held once:
/// every record that has one shares its data. Unique texts (names, SKUs, barcodes) are not
/// looked up here. Neighbouring products often agree (the same unit, rate, date), so each field
/// first compares with its own last text.
class Interner {
public:
    enum Slot {
        TenantId,
        Description,
        Unit,
        Gst,
        Hsn,
        Active,
        Created,
        Updated,
        Stock,
        Cost,
        Price,
        Mrp,
        Movement,
        SlotCount
    };

    QString get(Slot slot, std::string_view text) {
        Last &last = m_last[slot];
        if (last.valid && last.text == text)
            return last.shared;
        QString shared;
        if (const auto it = m_texts.find(text); it != m_texts.end()) {
            shared = it->second;
        } else {
            shared = QString::fromUtf8(text.data(), qsizetype(text.size()));
            // Past this many distinct texts the fields are not repeating much; stop collecting.
            if (m_texts.size() < maxTexts)
                m_texts.emplace(text, shared);
        }
        last = {true, text, shared};
        return shared;
    }

private:
    struct Last {
        bool valid = false;
        std::string_view text;
        QString shared;
    };
    static constexpr std::size_t maxTexts = 1 << 16;
    // The views point into the parser's text buffer, which outlives the reading.
    std::unordered_map<std::string_view, QString> m_texts;
    std::array<Last, SlotCount> m_last;
};

/// An array or an object inside a field: rare, read through Qt so that it maps as it always has.
QJsonValue nested(const dom::element &value) {
    const std::string raw = "[" + simdjson::minify(value) + "]";
    return QJsonDocument::fromJson(QByteArray(raw.data(), qsizetype(raw.size()))).array().at(0);
}

/// Any value but a text, as Qt's reader gives it. Texts never come here: a QJsonValue holding a
/// text allocates a container of its own, which would cost more than the parse.
QJsonValue other(const dom::element &value) {
    switch (value.type()) {
    case dom::element_type::INT64:
        return QJsonValue(qint64(value.get_int64().value_unsafe()));
    case dom::element_type::UINT64:
        // Past qint64, as Qt's reader does: a double.
        return QJsonValue(double(value.get_uint64().value_unsafe()));
    case dom::element_type::DOUBLE:
        return QJsonValue(value.get_double().value_unsafe());
    case dom::element_type::BOOL:
        return QJsonValue(value.get_bool().value_unsafe());
    case dom::element_type::NULL_VALUE:
        return QJsonValue(QJsonValue::Null);
    case dom::element_type::ARRAY:
    case dom::element_type::OBJECT:
        return nested(value);
    case dom::element_type::STRING:
        break;
    }
    return {};
}

/// The text of a text value, held once through `shared` when given.
std::optional<QString> textOf(const dom::element &value, Interner *shared, Interner::Slot slot) {
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS)
        return std::nullopt;
    if (shared)
        return shared->get(slot, text);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString text(const dom::element &value, Interner *shared = nullptr,
             Interner::Slot slot = Interner::TenantId) {
    if (std::optional<QString> read = textOf(value, shared, slot))
        return std::move(*read);
    return core::json::text(other(value));
}

QVariant variant(const dom::element &value, Interner &shared, Interner::Slot slot) {
    if (std::optional<QString> read = textOf(value, &shared, slot))
        return QVariant(std::move(*read));
    return other(value).toVariant();
}

QVariant orZero(const dom::element &value, Interner &shared, Interner::Slot slot) {
    if (std::optional<QString> read = textOf(value, &shared, slot))
        return read->isEmpty() ? QVariant(QStringLiteral("0")) : QVariant(std::move(*read));
    return core::json::orZero(other(value));
}

std::optional<QString> barcode(const dom::element &value) {
    std::optional<QString> read = textOf(value, nullptr, Interner::TenantId);
    if (!read) {
        const QJsonValue json = other(value);
        if (core::json::falsy(json))
            return std::nullopt;
        read = core::json::text(json);
    }
    if (read->isEmpty())
        return std::nullopt;
    return read;
}

/// What a product that sends no field at all maps to.
const ProductRecord &blank() {
    static const ProductRecord none = ProductRecord::fromJson({});
    return none;
}

ProductRecord product(const dom::object &object, Interner &shared) {
    ProductRecord p = blank();
    // Later copies of a key win, as in Qt's reader.
    for (const dom::key_value_pair field : object) {
        const std::string_view key = field.key;
        const dom::element &value = field.value;
        if (key == "id")
            p.id = text(value);
        else if (key == "tenant_id")
            p.tenantId = text(value, &shared, Interner::TenantId);
        else if (key == "sku")
            p.sku = text(value);
        else if (key == "barcode")
            p.barcode = barcode(value);
        else if (key == "name")
            p.name = text(value);
        else if (key == "description")
            p.description = variant(value, shared, Interner::Description);
        else if (key == "unit")
            p.unit = text(value, &shared, Interner::Unit);
        else if (key == "gst_rate")
            p.gstPercent = orZero(value, shared, Interner::Gst);
        else if (key == "hsn_code")
            p.hsnCode = variant(value, shared, Interner::Hsn);
        else if (key == "is_active")
            p.isActive = variant(value, shared, Interner::Active);
        else if (key == "created_at")
            p.createdAt = text(value, &shared, Interner::Created);
        else if (key == "updated_at")
            p.updatedAt = text(value, &shared, Interner::Updated);
        else if (key == "current_stock")
            p.availableQty = orZero(value, shared, Interner::Stock);
        else if (key == "cost_price")
            p.costBasis = orZero(value, shared, Interner::Cost);
        else if (key == "selling_price")
            p.sellingPrice = orZero(value, shared, Interner::Price);
        else if (key == "mrp")
            p.mrp = variant(value, shared, Interner::Mrp);
        else if (key == "last_movement")
            p.lastMovement = text(value, &shared, Interner::Movement);
        // Any other field is not the record's.
    }
    return p;
}

QList<ProductRecord> products(const dom::array &array) {
    QList<ProductRecord> records;
    records.reserve(qsizetype(array.size()));
    Interner shared;
    for (const dom::element item : array) {
        dom::object object;
        if (item.get_object().get(object) == simdjson::SUCCESS)
            records.append(product(object, shared));
        else
            records.append(blank());
    }
    return records;
}

/// What Qt's reader makes of an answer simdjson refused: the same records if Qt reads it (a
/// number beyond 64 bits, say), else the failure, in the words every other call uses.
QList<ProductRecord> readThroughQt(const QByteArray &bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw core::ClientError(
            QStringLiteral("The server sent an answer that could not be read (%1).")
                .arg(error.errorString()));
    return productsFromAnswer(document.object());
}

} // namespace

QList<ProductRecord> productsFromBytes(const QByteArray &bytes) {
    // A parser per answer: its buffers grow with the answer and are not worth keeping between
    // loads. simdjson reads a few bytes past the end; the answer's own buffer is used when it
    // has the room, else the parser copies it.
    dom::parser parser;
    const bool roomy = bytes.capacity() - bytes.size() > qsizetype(simdjson::SIMDJSON_PADDING);
    dom::element root;
    if (parser.parse(bytes.constData(), std::size_t(bytes.size()), !roomy).get(root))
        return readThroughQt(bytes);
    if (root.type() == dom::element_type::ARRAY)
        return {};
    // A bare text, number or literal: whatever Qt's reader makes of it.
    if (root.type() != dom::element_type::OBJECT)
        return readThroughQt(bytes);
    QList<ProductRecord> records;
    // As in Qt's reader, a later "products" replaces an earlier one.
    const dom::object answer = root.get_object().value_unsafe();
    for (const dom::key_value_pair field : answer) {
        if (field.key != "products")
            continue;
        dom::array list;
        records = field.value.get_array().get(list) == simdjson::SUCCESS ? products(list)
                                                                         : QList<ProductRecord>();
    }
    return records;
}

} // namespace tavel::products::productapi
