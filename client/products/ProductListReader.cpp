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

#include <string_view>
#include <unordered_map>

namespace tavel::products::productapi {
namespace {

namespace dom = simdjson::dom;

/// A value read from the answer: a text as QString (a QJsonValue holding a text allocates a
/// container of its own, which would cost more than the parse), anything else as QJsonValue.
struct Field {
    bool isText = false;
    QString text;
    QJsonValue other;
};

/// Texts that repeat across a catalogue (units, rates, prices, HSN codes, dates) are held once:
/// every record that has one shares its data. Unique texts (names, SKUs, barcodes) are not
/// looked up here.
class Interner {
public:
    QString get(std::string_view text) {
        if (const auto it = m_texts.find(text); it != m_texts.end())
            return it->second;
        QString made = QString::fromUtf8(text.data(), qsizetype(text.size()));
        // Past this many distinct texts the fields are not repeating much; stop collecting.
        if (m_texts.size() < maxTexts)
            m_texts.emplace(text, made);
        return made;
    }

private:
    static constexpr std::size_t maxTexts = 1 << 16;
    // The views point into the parser's text buffer, which outlives the reading.
    std::unordered_map<std::string_view, QString> m_texts;
};

/// An array or an object inside a field: rare, read through Qt so that it maps as it always has.
QJsonValue nested(const dom::element &value) {
    const std::string raw = "[" + simdjson::minify(value) + "]";
    return QJsonDocument::fromJson(QByteArray(raw.data(), qsizetype(raw.size()))).array().at(0);
}

Field read(const dom::element &value, Interner *interner = nullptr) {
    switch (value.type()) {
    case dom::element_type::STRING: {
        const std::string_view text = value.get_string().value_unsafe();
        if (interner)
            return {true, interner->get(text), {}};
        return {true, QString::fromUtf8(text.data(), qsizetype(text.size())), {}};
    }
    case dom::element_type::INT64:
        return {false, {}, QJsonValue(qint64(value.get_int64().value_unsafe()))};
    case dom::element_type::UINT64:
        // Past qint64, as Qt's reader does: a double.
        return {false, {}, QJsonValue(double(value.get_uint64().value_unsafe()))};
    case dom::element_type::DOUBLE:
        return {false, {}, QJsonValue(value.get_double().value_unsafe())};
    case dom::element_type::BOOL:
        return {false, {}, QJsonValue(value.get_bool().value_unsafe())};
    case dom::element_type::NULL_VALUE:
        return {false, {}, QJsonValue(QJsonValue::Null)};
    case dom::element_type::ARRAY:
    case dom::element_type::OBJECT:
        return {false, {}, nested(value)};
    }
    return {};
}

QString text(Field &&field) {
    return field.isText ? std::move(field.text) : core::json::text(field.other);
}

QVariant variant(Field &&field) {
    return field.isText ? QVariant(std::move(field.text)) : field.other.toVariant();
}

QVariant orZero(Field &&field) {
    if (field.isText)
        return field.text.isEmpty() ? QVariant(QStringLiteral("0"))
                                    : QVariant(std::move(field.text));
    return core::json::orZero(field.other);
}

std::optional<QString> barcode(Field &&field) {
    if (field.isText)
        return field.text.isEmpty() ? std::nullopt : std::optional<QString>(std::move(field.text));
    if (core::json::falsy(field.other))
        return std::nullopt;
    QString read = core::json::text(field.other);
    return read.isEmpty() ? std::nullopt : std::optional<QString>(std::move(read));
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
            p.id = text(read(value));
        else if (key == "tenant_id")
            p.tenantId = text(read(value, &shared));
        else if (key == "sku")
            p.sku = text(read(value));
        else if (key == "barcode")
            p.barcode = barcode(read(value));
        else if (key == "name")
            p.name = text(read(value));
        else if (key == "description")
            p.description = variant(read(value, &shared));
        else if (key == "unit")
            p.unit = text(read(value, &shared));
        else if (key == "gst_rate")
            p.gstPercent = orZero(read(value, &shared));
        else if (key == "hsn_code")
            p.hsnCode = variant(read(value, &shared));
        else if (key == "is_active")
            p.isActive = variant(read(value, &shared));
        else if (key == "created_at")
            p.createdAt = text(read(value, &shared));
        else if (key == "updated_at")
            p.updatedAt = text(read(value, &shared));
        else if (key == "current_stock")
            p.availableQty = orZero(read(value, &shared));
        else if (key == "cost_price")
            p.costBasis = orZero(read(value, &shared));
        else if (key == "selling_price")
            p.sellingPrice = orZero(read(value, &shared));
        else if (key == "mrp")
            p.mrp = variant(read(value, &shared));
        else if (key == "last_movement")
            p.lastMovement = text(read(value, &shared));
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
