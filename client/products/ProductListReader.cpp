// Reads a product list answer straight from its bytes into a compact catalogue. A shop's whole
// catalogue arrives in one answer (tens of MB for a large one); going through QJsonDocument
// first cost most of a screen's load, so the answer is parsed by simdjson (its parse picks the
// fastest kernel this processor runs) and every field is taken from the parsed answer into its
// place in the catalogue. The values come out exactly as ProductRecord::fromJson gives them:
// texts are taken as they are, every other value goes through the same QJsonValue helpers.

#include "ProductApi.h"
#include "ProductCatalogue.h"

#include "core/ApiError.h"
#include "core/JsonRead.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <simdjson.h>

#include <string_view>

namespace tavel::products::productapi {
namespace {

namespace dom = simdjson::dom;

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

using Builder = ProductCatalogue::Builder;

std::optional<std::string_view> stringOf(const dom::element &value) {
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS)
        return std::nullopt;
    return text;
}

/// Every field is taken as ProductRecord::fromJson takes it: texts as they are (straight from
/// the parsed bytes), any other value through the same QJsonValue helpers.
void product(const dom::object &object, Builder &b) {
    b.begin();
    // Later copies of a key win, as in Qt's reader.
    for (const dom::key_value_pair field : object) {
        const std::string_view key = field.key;
        const dom::element &value = field.value;
        const std::optional<std::string_view> text = stringOf(value);
        const auto unique = [&](auto setUtf8, auto setText) {
            if (text)
                (b.*setUtf8)(*text);
            else
                (b.*setText)(core::json::text(other(value)));
        };
        const auto shared = [&](Builder::Shared slot) {
            if (text)
                b.setShared(slot, *text);
            else
                b.setShared(slot, core::json::text(other(value)));
        };
        const auto asIs = [&](Builder::Shared slot) {
            if (text)
                b.setValue(slot, *text, false);
            else
                b.setValue(slot, other(value).toVariant());
        };
        const auto orZero = [&](Builder::Shared slot) {
            if (text)
                b.setValue(slot, *text, true);
            else
                b.setValue(slot, core::json::orZero(other(value)));
        };
        using Utf8Setter = void (Builder::*)(std::string_view);
        using TextSetter = void (Builder::*)(const QString &);
        if (key == "id") {
            unique(Utf8Setter(&Builder::setId), TextSetter(&Builder::setId));
        } else if (key == "tenant_id") {
            shared(Builder::TenantIdText);
        } else if (key == "sku") {
            unique(Utf8Setter(&Builder::setSku), TextSetter(&Builder::setSku));
        } else if (key == "barcode") {
            // The empty text and what the back end means by "none" give no barcode; an object,
            // an array or true reads as the empty text, so as no barcode either.
            if (text) {
                b.setBarcode(text->empty() ? std::nullopt : text);
            } else {
                const QJsonValue json = other(value);
                const QString read = core::json::falsy(json) ? QString() : core::json::text(json);
                b.setBarcode(read.isEmpty() ? std::nullopt : std::optional<QString>(read));
            }
        } else if (key == "name") {
            unique(Utf8Setter(&Builder::setName), TextSetter(&Builder::setName));
        } else if (key == "description") {
            asIs(Builder::DescriptionText);
        } else if (key == "unit") {
            shared(Builder::UnitText);
        } else if (key == "gst_rate") {
            orZero(Builder::GstText);
        } else if (key == "hsn_code") {
            asIs(Builder::HsnText);
        } else if (key == "is_active") {
            asIs(Builder::ActiveText);
        } else if (key == "created_at") {
            shared(Builder::CreatedText);
        } else if (key == "updated_at") {
            shared(Builder::UpdatedText);
        } else if (key == "current_stock") {
            orZero(Builder::StockText);
        } else if (key == "cost_price") {
            orZero(Builder::CostText);
        } else if (key == "selling_price") {
            orZero(Builder::PriceText);
        } else if (key == "mrp") {
            asIs(Builder::MrpText);
        } else if (key == "last_movement") {
            shared(Builder::MovementText);
        }
        // Any other field is not the record's.
    }
}

CataloguePtr catalogue(const dom::array &array) {
    Builder b;
    const std::size_t count = array.size();
    // Names, SKUs, ids and barcodes come to about 60 bytes a product.
    b.reserve(qsizetype(count), qsizetype(count) * 64);
    for (const dom::element item : array) {
        dom::object object;
        if (item.get_object().get(object) == simdjson::SUCCESS)
            product(object, b);
        else
            b.begin();
    }
    return b.finish();
}

/// What Qt's reader makes of an answer simdjson refused: the same records if Qt reads it (a
/// number beyond 64 bits, say), else the failure, in the words every other call uses.
CataloguePtr readThroughQt(const QByteArray &bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw core::ClientError(
            QStringLiteral("The server sent an answer that could not be read (%1).")
                .arg(error.errorString()));
    return ProductCatalogue::fromRecords(productsFromAnswer(document.object()));
}

} // namespace

CataloguePtr catalogueFromBytes(const QByteArray &bytes) {
    // A parser per answer: its buffers grow with the answer and are not worth keeping between
    // loads. simdjson reads a few bytes past the end; the answer's own buffer is used when it
    // has the room, else the parser copies it.
    dom::parser parser;
    const bool roomy = bytes.capacity() - bytes.size() > qsizetype(simdjson::SIMDJSON_PADDING);
    dom::element root;
    if (parser.parse(bytes.constData(), std::size_t(bytes.size()), !roomy).get(root))
        return readThroughQt(bytes);
    if (root.type() == dom::element_type::ARRAY)
        return ProductCatalogue::empty();
    // A bare text, number or literal: whatever Qt's reader makes of it.
    if (root.type() != dom::element_type::OBJECT)
        return readThroughQt(bytes);
    // As in Qt's reader, a later "products" replaces an earlier one.
    const dom::object answer = root.get_object().value_unsafe();
    std::optional<dom::element> list;
    for (const dom::key_value_pair field : answer)
        if (field.key == "products")
            list = field.value;
    dom::array array;
    if (!list || list->get_array().get(array) != simdjson::SUCCESS)
        return ProductCatalogue::empty();
    return catalogue(array);
}

QList<ProductRecord> productsFromBytes(const QByteArray &bytes) {
    return catalogueFromBytes(bytes)->records();
}

} // namespace tavel::products::productapi
