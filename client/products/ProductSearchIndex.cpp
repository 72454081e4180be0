#include "ProductSearchIndex.h"

#include "ProductCatalogue.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#define TAVEL_SEARCH_X86 1
#endif

namespace tavel::products {
namespace {

/// Zero bytes after the last text: a vector load that starts inside the texts never reads
/// beyond the buffer.
constexpr qsizetype padding = 64;
constexpr char productEnd = '\0';

constexpr std::size_t npos = std::string_view::npos;

#ifdef TAVEL_SEARCH_X86

// The first and the last byte of the needle are compared at 16 (or 32) positions at once; only
// positions where both agree are compared in full. Loads of the last byte reach needle.size()-1
// bytes further, so the vector loop stops early enough and the tail is scanned byte by byte.

std::size_t findSse2(std::string_view text, std::size_t from, std::string_view needle,
                     std::size_t padded) {
    const std::size_t n = needle.size();
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i last = _mm_set1_epi8(needle.back());
    const char *s = text.data();
    std::size_t i = from;
    for (; i + n - 1 + 16 <= padded; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + n - 1));
        unsigned mask = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask) {
            const std::size_t at = i + std::size_t(__builtin_ctz(mask));
            if (at + n > text.size())
                return npos;
            if (std::memcmp(s + at + 1, needle.data() + 1, n - 2) == 0)
                return at;
            mask &= mask - 1;
        }
    }
    return i >= text.size() ? npos : text.find(needle, i);
}

__attribute__((target("avx2"))) std::size_t findAvx2(std::string_view text, std::size_t from,
                                                     std::string_view needle, std::size_t padded) {
    const std::size_t n = needle.size();
    const __m256i first = _mm256_set1_epi8(needle.front());
    const __m256i last = _mm256_set1_epi8(needle.back());
    const char *s = text.data();
    std::size_t i = from;
    for (; i + n - 1 + 32 <= padded; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i + n - 1));
        unsigned mask = unsigned(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
        while (mask) {
            const std::size_t at = i + std::size_t(__builtin_ctz(mask));
            if (at + n > text.size())
                return npos;
            if (std::memcmp(s + at + 1, needle.data() + 1, n - 2) == 0)
                return at;
            mask &= mask - 1;
        }
    }
    return i >= text.size() ? npos : text.find(needle, i);
}

const bool hasAvx2 = __builtin_cpu_supports("avx2");

#endif

/// Where `needle` (two bytes or more, no NUL) next occurs in `text` from `from`. `padded` is
/// how many bytes may be read from text.data().
std::size_t findFrom(std::string_view text, std::size_t from, std::string_view needle,
                     std::size_t padded) {
#ifdef TAVEL_SEARCH_X86
    return hasAvx2 ? findAvx2(text, from, needle, padded) : findSse2(text, from, needle, padded);
#else
    Q_UNUSED(padded);
    return text.find(needle, from);
#endif
}

} // namespace

QString ProductSearchIndex::haystack(const ProductRecord &p) {
    QString text = p.name.toLower();
    text += u'\x1f';
    text += p.sku.toLower();
    if (p.barcode) {
        text += u'\x1f';
        text += p.barcode->toLower();
    }
    return text;
}

void ProductSearchIndex::build(const QList<ProductRecord> &products) {
    std::string text;
    std::vector<std::uint32_t> starts;
    starts.reserve(std::size_t(products.size()) + 1);
    // About 50 bytes a product in a shop's catalogue; one reserve saves most regrowth.
    text.reserve(std::size_t(products.size()) * 56 + padding);
    bool wellFormed = true;
    for (const ProductRecord &p : products) {
        starts.push_back(std::uint32_t(text.size()));
        const QString own = haystack(p);
        wellFormed = wellFormed && own.isValidUtf16();
        const QByteArray utf8 = own.toUtf8();
        text.append(utf8.constData(), std::size_t(utf8.size()));
        text += productEnd;
    }
    // A lone surrogate (a broken text from the back end) has no UTF-8 form of its own; such a
    // catalogue is searched in its UTF-16 texts, so that it finds exactly what it always did.
    QList<QString> texts16;
    if (!wellFormed) {
        texts16.reserve(products.size());
        for (const ProductRecord &p : products)
            texts16.append(haystack(p));
    }
    m_texts16 = std::move(texts16);
    starts.push_back(std::uint32_t(text.size()));
    text.append(padding, '\0');
    text.shrink_to_fit();
    m_text = std::move(text);
    m_starts = std::move(starts);
}

void ProductSearchIndex::build(const ProductCatalogue &catalogue) {
    const qsizetype count = catalogue.size();
    std::string text;
    std::vector<std::uint32_t> starts;
    starts.reserve(std::size_t(count) + 1);
    text.reserve(std::size_t(count) * 56 + padding);
    bool wellFormed = true;
    for (qsizetype row = 0; row < count && wellFormed; ++row) {
        starts.push_back(std::uint32_t(text.size()));
        wellFormed = catalogue.appendSearchText(row, text);
        text += productEnd;
    }
    if (!wellFormed) {
        // A text with no UTF-8 form: the whole catalogue is searched as UTF-16 (see above).
        build(catalogue.records());
        return;
    }
    m_texts16.clear();
    starts.push_back(std::uint32_t(text.size()));
    text.append(padding, '\0');
    text.shrink_to_fit();
    m_text = std::move(text);
    m_starts = std::move(starts);
}

void ProductSearchIndex::clear() {
    m_texts16.clear();
    m_text.clear();
    m_starts.clear();
}

QList<qsizetype> ProductSearchIndex::find(QStringView query, qsizetype limit) const {
    QList<qsizetype> rows;
    if (m_starts.size() < 2 || limit <= 0)
        return rows;
    const qsizetype count = qsizetype(m_starts.size()) - 1;
    const QString lowered = query.toString().toLower();
    if (!m_texts16.isEmpty() || !lowered.isValidUtf16()) {
        // Compared as UTF-16, as QString does (see build()); the texts of a well-formed
        // catalogue read back from UTF-8 exactly.
        for (qsizetype row = 0; row < count && rows.size() < limit; ++row) {
            const std::size_t start = m_starts[std::size_t(row)];
            const QString own =
                m_texts16.isEmpty()
                    ? QString::fromUtf8(m_text.data() + start,
                                        qsizetype(m_starts[std::size_t(row) + 1] - start - 1))
                    : m_texts16.at(row);
            if (own.contains(lowered))
                rows.append(row);
        }
        return rows;
    }
    const QByteArray needleBytes = lowered.toUtf8();
    const std::string_view needle(needleBytes.constData(), std::size_t(needleBytes.size()));
    const std::size_t end = m_starts.back();
    const std::string_view text(m_text.data(), end);

    const auto textOf = [&](qsizetype row) {
        const std::size_t start = m_starts[std::size_t(row)];
        // Without the product's closing NUL.
        return text.substr(start, m_starts[std::size_t(row) + 1] - start - 1);
    };

    // Short needles and needles holding the products' separator are compared product by
    // product: the one-buffer scan must never find a match that runs from one product into the
    // next.
    if (needle.size() < 2 || needle.find(productEnd) != npos) {
        for (qsizetype row = 0; row < count && rows.size() < limit; ++row)
            if (textOf(row).find(needle) != npos)
                rows.append(row);
        return rows;
    }

    const std::size_t padded = std::size_t(m_text.size());
    std::size_t from = 0;
    while (rows.size() < limit) {
        const std::size_t at = findFrom(text, from, needle, padded);
        if (at == npos)
            break;
        const auto next = std::upper_bound(m_starts.cbegin(), m_starts.cend(), std::uint32_t(at));
        const qsizetype row = qsizetype(next - m_starts.cbegin()) - 1;
        rows.append(row);
        // One row per product: go on from the next product's text.
        from = *next;
    }
    return rows;
}

qsizetype ProductSearchIndex::heldBytes() const {
    qsizetype held = qsizetype(m_text.capacity()) +
                     qsizetype(m_starts.capacity() * sizeof(std::uint32_t));
    for (const QString &text : m_texts16)
        held += text.capacity() * qsizetype(sizeof(QChar));
    return held;
}

} // namespace tavel::products
