/*
 * Holds a product list compactly and reads it back as records. Every text lives in one UTF-8
 * buffer and is reached through an offset and a length; every other field is a 64-bit word with a
 * four-bit kind on top. Anything neither form can hold goes to side lists: texts without a UTF-8
 * form, and values of other kinds. A Builder appends products one at a time (begin(), then the
 * setters) and shares texts that repeat between products. Its finish() trims the buffers and
 * builds a sorted (hash, row) barcode index and then the search index. Readers turn references and
 * packed words back into QString and QVariant, so types survive the round trip.
 */
#include "ProductCatalogue.h"

#include "core/Numbers.h"

#include <QHashFunctions>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace tavel::products {
namespace {

using TextRef = ProductCatalogue::TextRef;
using Value = ProductCatalogue::Value;

/// `length` of a barcode the product does not have.
constexpr std::uint32_t absentText = 0xffffffffu;
/// Set in `length` when the text is in the side list (its index in `offset`).
constexpr std::uint32_t oddText = 0x80000000u;

// The kinds of a packed value (its top four bits).
enum Kind : std::uint64_t {
    // A Value left at its default of all zero bits reads as Absent, so a value field that begin()
    // does not preset comes back as an invalid QVariant.
    Absent = 0,
    /// A text that is a plain decimal ("25.00", "-3", "0.5"): its digits as a whole number and
    /// how many of them follow the point. Written back digit for digit.
    Decimal = 1,
    /// Any other text: where it is in the text buffer.
    Text = 2,
    /// A whole number held as qint64, as Qt's JSON reader gives integers.
    LongLong = 3,
    /// A whole number held as a double.
    WholeDouble = 4,
    // Bool keeps its value in bit 0. Null has no payload and reads back as nullVariant().
    Bool = 5,
    Null = 6,
    /// Anything else: its place in the side list of values.
    Other = 7,
};

// Layout of a packed word: kind in bits 60–63, count of decimals in bits 56–59, and a signed
// number in the low 56 bits. max56 is 2^55−1, the largest such number.
constexpr int kindShift = 60;
constexpr int decimalsShift = 56;
constexpr std::uint64_t low56 = (std::uint64_t(1) << 56) - 1;
constexpr std::int64_t max56 = (std::int64_t(1) << 55) - 1;
/// Decimals of up to this many digits are whole numbers a double holds exactly, so reading
/// them as a number gives what reading their text gives.
constexpr int maxDigits = 15;

// Indexed by decimalsOf(), which can never exceed 15: decimal() gives up past maxDigits digits in
// all, so at most 15 follow the point.
constexpr double powersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Eight kinds fit in the four top bits, so the shift alone gives the kind with no mask.
Kind kindOf(Value v) {
    return Kind(v.bits >> kindShift);
}

// The payload is cut to 60 bits so it cannot spill into the kind. A Text payload uses only 56 of
// them: offset in bits 0–31, length in bits 32–55.
Value pack(Kind kind, std::uint64_t payload) {
    return Value{(std::uint64_t(kind) << kindShift) | (payload & ((std::uint64_t(1) << 60) - 1))};
}

// A negative number is kept as its two's complement cut to 56 bits. For example, −3 leaves
// 0xfffffffffffffd in the low bits, and signedOf() restores it.
Value packSigned(Kind kind, std::int64_t number, unsigned decimals = 0) {
    return pack(kind, (std::uint64_t(decimals) << decimalsShift) | (std::uint64_t(number) & low56));
}

// Shifting left by 8 moves bit 55 to the sign bit; the signed shift back copies it down. With
// 0xfffffffffffffd in the low bits this gives −3.
std::int64_t signedOf(Value v) {
    // Sign-extend the low 56 bits.
    return std::int64_t((v.bits & low56) << 8) >> 8;
}

unsigned decimalsOf(Value v) {
    return unsigned((v.bits >> decimalsShift) & 0xf);
}

// True for −2^55 through 2^55−1, the range the low 56 bits can hold.
bool fits56(std::int64_t n) {
    return n >= -max56 - 1 && n <= max56;
}

/// The text as a plain decimal, when it is written exactly as decimalText() writes it back.
std::optional<Value> decimal(std::string_view s) {
    // Worked cases: "25.00" gives mantissa 2500 with 2 decimals, "-0.5" gives −5 with 1. These are
    // all rejected: "+1", "1.", "1e5", "007", ".5", "-0", "-0.0", and texts of more than 15
    // digits. Fifteen digits stay below 2^55, so no fits56 check is needed.
    std::size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (negative)
        ++i;
    const std::size_t wholeStart = i;
    std::int64_t mantissa = 0;
    int digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        mantissa = mantissa * 10 + (s[i] - '0');
        if (++digits > maxDigits)
            return std::nullopt;
        ++i;
    }
    // Leading zeros are allowed only as a lone "0" before the point, so "0.5" passes.
    const std::size_t wholeDigits = i - wholeStart;
    // "007" and ".5" are not written back as they came.
    if (wholeDigits == 0 || (wholeDigits > 1 && s[wholeStart] == '0'))
        return std::nullopt;
    unsigned decimals = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            mantissa = mantissa * 10 + (s[i] - '0');
            if (++digits > maxDigits)
                return std::nullopt;
            ++decimals;
            ++i;
        }
        // A point with no digits after it ("3.") would come back as "3", so it stays a text.
        if (decimals == 0)
            return std::nullopt;
    }
    // "-0" has no whole number of its own.
    if (i != s.size() || (negative && mantissa == 0))
        return std::nullopt;
    return packSigned(Decimal, negative ? -mantissa : mantissa, decimals);
}

// Writes the digits backwards, pads with zeros so at least one digit stands before the point, then
// copies them forwards with the point after the digit whose index equals the decimal count. For
// example, 2500 with 2 decimals gives "0052", read back as "25.00"; −5 with 1 gives "-0.5".
QString decimalText(Value v) {
    const std::int64_t mantissa = signedOf(v);
    const unsigned decimals = decimalsOf(v);
    char digits[24];
    int n = 0;
    std::uint64_t rest = std::uint64_t(mantissa < 0 ? -mantissa : mantissa);
    do {
        digits[n++] = char('0' + rest % 10);
        rest /= 10;
    } while (rest);
    while (n < int(decimals) + 1)
        digits[n++] = '0';
    char out[32];
    int o = 0;
    if (mantissa < 0)
        out[o++] = '-';
    for (int i = n - 1; i >= 0; --i) {
        out[o++] = digits[i];
        if (i == int(decimals) && decimals > 0)
            out[o++] = '.';
    }
    return QString::fromLatin1(out, o);
}

// A function-local static is built once. value() compares incoming nulls against this same object.
const QVariant &nullVariant() {
    // Exactly what the JSON reader makes of null.
    static const QVariant null = QJsonValue(QJsonValue::Null).toVariant();
    return null;
}

bool isAscii(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The test `(unsigned char)(c - 'A') < 26` checks for A–Z in one comparison through unsigned
// wraparound. `seen` ORs every byte, so bit 7 is set when any byte is past ASCII. In that case the
// fast copy is dropped and the whole text is lowered through QString instead.
void appendLowered(std::string_view s, std::string &out) {
    // One pass: copy with ASCII capitals lowered, noting any byte past ASCII; such a text is
    // lowered again as Unicode.
    const std::size_t at = out.size();
    out.resize(at + s.size());
    char *to = out.data() + at;
    unsigned char seen = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        seen |= c;
        to[i] = char(c + (static_cast<unsigned char>(c - 'A') < 26 ? 'a' - 'A' : 0));
    }
    if (seen < 0x80)
        return;
    out.resize(at);
    const QByteArray lowered = QString::fromUtf8(s.data(), qsizetype(s.size())).toLower().toUtf8();
    out.append(lowered.constData(), std::size_t(lowered.size()));
}

/// FNV-1a of the bytes, each ASCII capital read as its small letter when `lower`.
std::uint32_t hashOf(std::string_view bytes, bool lower = false) {
    // These are the 32-bit FNV-1a offset basis and prime. With `lower`, an ASCII text hashes the
    // same as its folded() copy, so finish() can skip making that copy.
    std::uint32_t hash = 2166136261u;
    for (char c : bytes) {
        if (lower && c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash;
}

std::uint32_t hashOf(const QByteArray &bytes) {
    return hashOf(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

/// The case-folded UTF-8 of a barcode.
QByteArray folded(std::string_view utf8) {
    if (isAscii(utf8)) {
        QByteArray out(utf8.data(), qsizetype(utf8.size()));
        for (char &c : out)
            if (c >= 'A' && c <= 'Z')
                c = char(c + ('a' - 'A'));
        return out;
    }
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toCaseFolded().toUtf8();
}

} // namespace

// --- the catalogue -----------------------------------------------------------------------------

ProductCatalogue::ProductCatalogue() = default;
ProductCatalogue::~ProductCatalogue() = default;

// Built once, on first call, and shared by every caller.
std::shared_ptr<const ProductCatalogue> ProductCatalogue::empty() {
    static const std::shared_ptr<const ProductCatalogue> none = Builder().finish();
    return none;
}

std::shared_ptr<const ProductCatalogue>
ProductCatalogue::fromRecords(const QList<ProductRecord> &records) {
    Builder b;
    // 48 bytes of text a product is only a starting guess for the buffer; it grows past that as
    // needed.
    b.reserve(records.size(), records.size() * 48);
    for (const ProductRecord &p : records) {
        b.begin();
        b.setId(p.id);
        b.setShared(Builder::TenantIdText, p.tenantId);
        b.setSku(p.sku);
        b.setBarcode(p.barcode);
        b.setName(p.name);
        b.setValue(Builder::DescriptionText, p.description);
        b.setShared(Builder::UnitText, p.unit);
        b.setValue(Builder::GstText, p.gstPercent);
        b.setValue(Builder::HsnText, p.hsnCode);
        b.setValue(Builder::ActiveText, p.isActive);
        b.setShared(Builder::CreatedText, p.createdAt);
        b.setShared(Builder::UpdatedText, p.updatedAt);
        b.setValue(Builder::StockText, p.availableQty);
        b.setValue(Builder::CostText, p.costBasis);
        b.setValue(Builder::PriceText, p.sellingPrice);
        b.setValue(Builder::MrpText, p.mrp);
        b.setShared(Builder::MovementText, p.lastMovement);
        // Not a field the back end sends, but a record may carry one.
        b.m_row->reservedQty = b.value(Builder::StockText, p.reservedQty);
    }
    return b.finish();
}

// An absent barcode gives an empty string here; barcode() is the reader that tells absent from
// empty. With the odd flag set, `offset` is an index into m_oddTexts.
QString ProductCatalogue::text(TextRef ref) const {
    if (ref.length == absentText)
        return {};
    if (ref.length & oddText)
        return m_oddTexts.at(ref.offset);
    return QString::fromUtf8(m_texts.data() + ref.offset, qsizetype(ref.length));
}

// Only buffer texts have a view. Absent and odd texts give nullopt, and callers fall back to
// text() or give up.
std::optional<std::string_view> ProductCatalogue::utf8(TextRef ref) const {
    if (ref.length == absentText || (ref.length & oddText))
        return std::nullopt;
    return std::string_view(m_texts.data() + ref.offset, ref.length);
}

QVariant ProductCatalogue::variant(Value v) const {
    switch (kindOf(v)) {
    case Absent:
        return {};
    case Decimal:
        return QVariant(decimalText(v));
    case Text:
        // Unpacks the offset from bits 0–31 and the 24-bit length from bits 32–55, as textValue()
        // packed them.
        return QVariant(text({std::uint32_t(v.bits), std::uint32_t((v.bits >> 32) & 0xffffff)}));
    case LongLong:
        return QVariant(qlonglong(signedOf(v)));
    case WholeDouble:
        return QVariant(double(signedOf(v)));
    case Bool:
        return QVariant(bool(v.bits & 1));
    case Null:
        return nullVariant();
    case Other:
        return m_others.at(qsizetype(v.bits & low56));
    }
    return {};
}

// Decimals divide the whole number by the power of ten: 2500 with 2 decimals gives 2500 / 1e2 =
// 25. Any other kind is turned back into its QVariant and read by core::toNumber.
double ProductCatalogue::number(Value v) const {
    switch (kindOf(v)) {
    case Decimal:
        return double(signedOf(v)) / powersOfTen[decimalsOf(v)];
    case LongLong:
    case WholeDouble:
        return double(signedOf(v));
    default:
        return core::toNumber(variant(v));
    }
}

ProductRecord ProductCatalogue::record(qsizetype row) const {
    const Row &r = m_rows.at(std::size_t(row));
    ProductRecord p;
    p.id = text(r.id);
    p.tenantId = text(r.tenantId);
    p.sku = text(r.sku);
    // Goes through barcode() so that a product without a barcode keeps nullopt rather than an
    // empty string.
    p.barcode = barcode(row);
    p.name = text(r.name);
    p.description = variant(r.description);
    p.unit = text(r.unit);
    p.gstPercent = variant(r.gstPercent);
    p.hsnCode = variant(r.hsnCode);
    p.isActive = variant(r.isActive);
    p.createdAt = text(r.createdAt);
    p.updatedAt = text(r.updatedAt);
    p.availableQty = variant(r.availableQty);
    p.reservedQty = variant(r.reservedQty);
    p.costBasis = variant(r.costBasis);
    p.sellingPrice = variant(r.sellingPrice);
    p.mrp = variant(r.mrp);
    p.lastMovement = text(r.lastMovement);
    return p;
}

QList<ProductRecord> ProductCatalogue::records() const {
    QList<ProductRecord> all;
    all.reserve(size());
    for (qsizetype row = 0; row < size(); ++row)
        all.append(record(row));
    return all;
}

QString ProductCatalogue::id(qsizetype row) const {
    return text(m_rows.at(std::size_t(row)).id);
}
QString ProductCatalogue::sku(qsizetype row) const {
    return text(m_rows.at(std::size_t(row)).sku);
}
QString ProductCatalogue::name(qsizetype row) const {
    return text(m_rows.at(std::size_t(row)).name);
}
// Tells a barcode the product lacks (nullopt) from an empty one.
std::optional<QString> ProductCatalogue::barcode(qsizetype row) const {
    const TextRef ref = m_rows.at(std::size_t(row)).barcode;
    if (ref.length == absentText)
        return std::nullopt;
    return text(ref);
}
QString ProductCatalogue::unit(qsizetype row) const {
    return text(m_rows.at(std::size_t(row)).unit);
}
QVariant ProductCatalogue::gstPercent(qsizetype row) const {
    return variant(m_rows.at(std::size_t(row)).gstPercent);
}
QVariant ProductCatalogue::hsnCode(qsizetype row) const {
    return variant(m_rows.at(std::size_t(row)).hsnCode);
}
QVariant ProductCatalogue::isActive(qsizetype row) const {
    return variant(m_rows.at(std::size_t(row)).isActive);
}
QVariant ProductCatalogue::availableQty(qsizetype row) const {
    return variant(m_rows.at(std::size_t(row)).availableQty);
}
QVariant ProductCatalogue::costBasis(qsizetype row) const {
    return variant(m_rows.at(std::size_t(row)).costBasis);
}
QVariant ProductCatalogue::sellingPrice(qsizetype row) const {
    return variant(m_rows.at(std::size_t(row)).sellingPrice);
}
QVariant ProductCatalogue::mrp(qsizetype row) const {
    return variant(m_rows.at(std::size_t(row)).mrp);
}
double ProductCatalogue::gst(qsizetype row) const {
    return number(m_rows.at(std::size_t(row)).gstPercent);
}
double ProductCatalogue::stock(qsizetype row) const {
    return number(m_rows.at(std::size_t(row)).availableQty);
}
double ProductCatalogue::cost(qsizetype row) const {
    return number(m_rows.at(std::size_t(row)).costBasis);
}
double ProductCatalogue::price(qsizetype row) const {
    return number(m_rows.at(std::size_t(row)).sellingPrice);
}

// The key is folded and hashed exactly as finish() hashed each barcode. lower_bound with row 0
// lands on the first entry of that hash. Entries of one hash are sorted by row, so the first one
// that matches is the lowest row.
std::optional<qsizetype> ProductCatalogue::rowOfBarcode(QStringView code) const {
    const QString key = code.toString().toCaseFolded();
    const QByteArray keyBytes = key.toUtf8();
    const std::uint32_t hash = hashOf(keyBytes);
    auto it = std::lower_bound(m_byBarcode.cbegin(), m_byBarcode.cend(),
                               std::pair<std::uint32_t, std::uint32_t>(hash, 0));
    // Candidates come in list order; a hash shared by another code is told apart by its text.
    for (; it != m_byBarcode.cend() && it->first == hash; ++it) {
        const TextRef ref = m_rows[it->second].barcode;
        if (const auto bytes = utf8(ref)) {
            // Buffer texts are well-formed by construction, so a key holding a lone surrogate must
            // not match one of them through its converted bytes.
            if (folded(*bytes) == keyBytes && key.isValidUtf16())
                return qsizetype(it->second);
        } else if (text(ref).toCaseFolded() == key) {
            return qsizetype(it->second);
        }
    }
    return std::nullopt;
}

// A linear scan over every row. Well-formed ids are compared as UTF-8 bytes against buffer texts;
// an id that is not well-formed is compared only with texts kept in the side list.
std::optional<qsizetype> ProductCatalogue::rowOfId(QStringView id) const {
    const bool wellFormed = id.isValidUtf16();
    const QByteArray bytes = id.toUtf8();
    const std::string_view wanted(bytes.constData(), std::size_t(bytes.size()));
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        const TextRef ref = m_rows[row].id;
        if (const auto own = utf8(ref)) {
            if (wellFormed && *own == wanted)
                return qsizetype(row);
        } else if (!wellFormed && text(ref) == id) {
            return qsizetype(row);
        }
    }
    return std::nullopt;
}

// Every text is checked before anything is written, so a false result leaves `out` as it was. A
// product without a barcode gives only "name \x1f sku", with no trailing separator.
bool ProductCatalogue::appendSearchText(qsizetype row, std::string &out) const {
    const Row &r = m_rows.at(std::size_t(row));
    const auto name = utf8(r.name);
    const auto sku = utf8(r.sku);
    const bool hasBarcode = r.barcode.length != absentText;
    const auto code = hasBarcode ? utf8(r.barcode) : std::optional<std::string_view>();
    // A barcode the product has but that has no UTF-8 form makes the whole row fail, just as a
    // name or sku without one does.
    if (!name || !sku || (hasBarcode && !code))
        return false;
    appendLowered(*name, out);
    out += '\x1f';
    appendLowered(*sku, out);
    if (hasBarcode) {
        out += '\x1f';
        appendLowered(*code, out);
    }
    return true;
}

// Must run after the last row is added. The search index is built last because it reads this
// catalogue.
void ProductCatalogue::finish() {
    m_texts.shrink_to_fit();
    m_rows.shrink_to_fit();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> byBarcode;
    byBarcode.reserve(m_rows.size());
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        const TextRef ref = m_rows[row].barcode;
        if (ref.length == absentText)
            continue;
        const auto bytes = utf8(ref);
        // Barcodes are nearly always ASCII, whose case folding is lower-casing: hashed as they
        // are read, with no folded copy made.
        const std::uint32_t hash =
            bytes && isAscii(*bytes) ? hashOf(*bytes, true)
            : bytes                  ? hashOf(folded(*bytes))
                                     : hashOf(m_oddTexts.at(ref.offset).toCaseFolded().toUtf8());
        byBarcode.emplace_back(hash, std::uint32_t(row));
    }
    // Sorting pairs orders by hash, then by row, which rowOfBarcode()'s lower_bound and
    // first-match rule depend on.
    std::sort(byBarcode.begin(), byBarcode.end());
    byBarcode.shrink_to_fit();
    m_byBarcode = std::move(byBarcode);
    m_search.build(*this);
}

// An estimate: side values count only QVariant's own size, not what they point to.
qsizetype ProductCatalogue::heldBytes() const {
    qsizetype held = qsizetype(m_texts.capacity() + m_rows.capacity() * sizeof(Row) +
                               m_byBarcode.capacity() * sizeof(m_byBarcode[0]));
    for (const QString &text : m_oddTexts)
        held += text.capacity() * qsizetype(sizeof(QChar));
    held += m_others.size() * qsizetype(sizeof(QVariant));
    return held + m_search.heldBytes();
}

// --- making one --------------------------------------------------------------------------------

ProductCatalogue::Builder::Builder()
    : m_catalogue(new ProductCatalogue) {}

ProductCatalogue::Builder::~Builder() = default;

void ProductCatalogue::Builder::reserve(qsizetype products, qsizetype textBytes) {
    m_catalogue->m_rows.reserve(std::size_t(products));
    m_catalogue->m_texts.reserve(std::size_t(textBytes));
}

// The zero is decimal("0"): mantissa 0 with 0 decimals, which reads back as the text "0".
void ProductCatalogue::Builder::begin() {
    // As a product that sends no field maps: empty texts, no barcode, "0" for the amounts the
    // back end may leave out, nothing for the rest. The cost stays absent: the back end leaves
    // it out for those who may not see it, and it must not read as a cost of 0.
    static const Value zero = *decimal("0");
    Row row;
    row.barcode = {0, absentText};
    row.gstPercent = zero;
    row.availableQty = zero;
    row.reservedQty = zero;
    row.sellingPrice = zero;
    m_catalogue->m_rows.push_back(row);
    // m_row points into m_rows, so it is valid only until the next begin(), whose push_back may
    // move the rows.
    m_row = &m_catalogue->m_rows.back();
}

// Appends without looking for an equal text. Identifiers are stored one copy per product.
TextRef ProductCatalogue::Builder::unique(std::string_view utf8) {
    std::string &texts = m_catalogue->m_texts;
    const TextRef ref{std::uint32_t(texts.size()), std::uint32_t(utf8.size())};
    texts.append(utf8);
    return ref;
}

// A text that is not well-formed goes to the side list, with `oddText` as its length and its index
// as its offset.
TextRef ProductCatalogue::Builder::unique(const QString &text) {
    if (!text.isValidUtf16()) {
        m_catalogue->m_oddTexts.append(text);
        return {std::uint32_t(m_catalogue->m_oddTexts.size() - 1), oddText};
    }
    const QByteArray bytes = text.toUtf8();
    return unique(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

void ProductCatalogue::Builder::setId(std::string_view utf8) {
    m_row->id = unique(utf8);
}
void ProductCatalogue::Builder::setId(const QString &text) {
    m_row->id = unique(text);
}
void ProductCatalogue::Builder::setSku(std::string_view utf8) {
    m_row->sku = unique(utf8);
}
void ProductCatalogue::Builder::setSku(const QString &text) {
    m_row->sku = unique(text);
}
void ProductCatalogue::Builder::setName(std::string_view utf8) {
    m_row->name = unique(utf8);
}
void ProductCatalogue::Builder::setName(const QString &text) {
    m_row->name = unique(text);
}
void ProductCatalogue::Builder::setBarcode(std::optional<std::string_view> utf8) {
    m_row->barcode = utf8 ? unique(*utf8) : TextRef{0, absentText};
}
void ProductCatalogue::Builder::setBarcode(const std::optional<QString> &text) {
    m_row->barcode = text ? unique(*text) : TextRef{0, absentText};
}

// Two levels: first the field's last text, then one map shared by all fields, so the same text in
// two fields is stored once. Past maxShared map entries, new texts are still stored but no longer
// remembered; the per-field last text still catches runs.
TextRef ProductCatalogue::Builder::shared(Shared field, std::string_view utf8) {
    // Neighbouring products often agree (the same unit, rate, date): each field first compares
    // with its own last text.
    Last &last = m_last[field];
    if (last.valid && last.text == utf8)
        return last.ref;
    TextRef ref;
    if (const auto it = m_sharedTexts.find(utf8); it != m_sharedTexts.end()) {
        ref = it->second;
    } else {
        ref = unique(utf8);
        // Past this many distinct texts the fields are not repeating much; stop collecting.
        constexpr std::size_t maxShared = 1 << 16;
        if (m_sharedTexts.size() < maxShared)
            m_sharedTexts.emplace(std::string(utf8), ref);
    }
    last.valid = true;
    last.text.assign(utf8);
    last.ref = ref;
    return ref;
}

// A text that is not well-formed has no bytes to share by, so it goes to the side list each time.
TextRef ProductCatalogue::Builder::sharedText(Shared field, const QString &text) {
    if (!text.isValidUtf16())
        return unique(text);
    const QByteArray bytes = text.toUtf8();
    return shared(field, std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

// UnitText, CreatedText, UpdatedText and MovementText have cases here; every other field lands on
// tenantId.
TextRef &ProductCatalogue::Builder::textField(Shared field) {
    switch (field) {
    case UnitText:
        return m_row->unit;
    case CreatedText:
        return m_row->createdAt;
    case UpdatedText:
        return m_row->updatedAt;
    case MovementText:
        return m_row->lastMovement;
    default:
        return m_row->tenantId;
    }
}

// Eight fields have cases here; every other field lands on mrp.
ProductCatalogue::Value &ProductCatalogue::Builder::valueField(Shared field) {
    switch (field) {
    case DescriptionText:
        return m_row->description;
    case GstText:
        return m_row->gstPercent;
    case HsnText:
        return m_row->hsnCode;
    case ActiveText:
        return m_row->isActive;
    case StockText:
        return m_row->availableQty;
    case CostText:
        return m_row->costBasis;
    case PriceText:
        return m_row->sellingPrice;
    default:
        return m_row->mrp;
    }
}

void ProductCatalogue::Builder::setShared(Shared field, std::string_view utf8) {
    textField(field) = shared(field, utf8);
}

void ProductCatalogue::Builder::setShared(Shared field, const QString &text) {
    textField(field) = sharedText(field, text);
}

// A plain decimal is packed as a number and takes no buffer space. Any other text is shared
// through the field's slot.
ProductCatalogue::Value ProductCatalogue::Builder::textValue(Shared field, std::string_view utf8) {
    if (const auto number = decimal(utf8))
        return *number;
    const TextRef ref = shared(field, utf8);
    // A text past 16 MB does not fit the packed length.
    if (ref.length > 0xffffff) {
        m_catalogue->m_others.append(QVariant(QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))));
        return pack(Other, std::uint64_t(m_catalogue->m_others.size() - 1));
    }
    return pack(Text, (std::uint64_t(ref.length) << 32) | ref.offset);
}

void ProductCatalogue::Builder::setValue(Shared field, std::string_view utf8, bool orZero) {
    // With `orZero`, "" gives the same zero that begin() presets; otherwise "" stays an empty
    // text.
    valueField(field) = orZero && utf8.empty() ? *decimal("0") : textValue(field, utf8);
}

// Each type gets a packed kind only when reading it back yields the same type and value;
// everything else goes to m_others. For example, 3.0 becomes WholeDouble 3, while 2.5 and −0.0 are
// kept as QVariants.
ProductCatalogue::Value ProductCatalogue::Builder::value(Shared field, const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        if (!v.isValid())
            return pack(Absent, 0);
        break;
    case QMetaType::QString: {
        const QString text = v.toString();
        if (text.isValidUtf16()) {
            const QByteArray bytes = text.toUtf8();
            return textValue(field, std::string_view(bytes.constData(), std::size_t(bytes.size())));
        }
        break;
    }
    case QMetaType::LongLong:
        // Integers outside the 56-bit range would lose their top bits if packed.
        if (const qlonglong n = v.toLongLong(); fits56(n))
            return packSigned(LongLong, n);
        break;
    case QMetaType::Double: {
        const double d = v.toDouble();
        // Whole, not -0, and well inside the packed range.
        if (d == std::trunc(d) && std::abs(d) < 1e15 && !(d == 0 && std::signbit(d)))
            return packSigned(WholeDouble, std::int64_t(d));
        break;
    }
    case QMetaType::Bool:
        return pack(Bool, v.toBool() ? 1 : 0);
    case QMetaType::Nullptr:
        // Only a null equal to what the JSON reader makes is packed; other null-typed variants are
        // kept as they are.
        if (v == nullVariant())
            return pack(Null, 0);
        break;
    default:
        break;
    }
    m_catalogue->m_others.append(v);
    return pack(Other, std::uint64_t(m_catalogue->m_others.size() - 1));
}

void ProductCatalogue::Builder::setValue(Shared field, const QVariant &v) {
    valueField(field) = value(field, v);
}

// Hands the catalogue over as const; the Builder holds nothing afterwards and must not be used
// again. The shared-text map is freed before the indexes are built.
std::shared_ptr<const ProductCatalogue> ProductCatalogue::Builder::finish() {
    m_row = nullptr;
    m_sharedTexts = {};
    m_catalogue->finish();
    return std::shared_ptr<const ProductCatalogue>(std::move(m_catalogue));
}

} // namespace tavel::products
