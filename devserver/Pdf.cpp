#include "devserver/Pdf.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>

namespace devserver::pdf {

namespace {

// Advance widths of the printable ASCII characters, 32 to 126, in thousandths of the type size:
// the published metrics of the standard Helvetica and Helvetica-Bold faces (quotesingle for 39
// and grave for 96, as WinAnsiEncoding places them).
constexpr std::array<short, 95> kRegular{
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333,  278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
    611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667,  611, 722, 667, 944, 667,
    667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278,  556, 556, 222, 222, 500,
    222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500,  500, 334, 260, 334, 584};
constexpr std::array<short, 95> kBold{
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611, 975, 722, 722, 722, 722, 667,
    611, 778, 722, 278, 556, 722, 611, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667,
    667, 611, 333, 278, 333, 584, 556, 333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556,
    278, 889, 611, 611, 611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584};

/// The next code point of `text` from `at`, moving `at` past it; U+FFFD for a malformed
/// sequence (of which one byte is taken).
char32_t nextCodePoint(std::string_view text, std::size_t &at) {
    const auto byte = [&](std::size_t i) {
        return static_cast<unsigned char>(text[i]);
    };
    const unsigned char lead = byte(at);
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    if (length == 0 || at + static_cast<std::size_t>(length) > text.size()) {
        ++at;
        return 0xFFFD;
    }
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(at + static_cast<std::size_t>(i));
        if ((next >> 6) != 0x2) {
            ++at;
            return 0xFFFD;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    at += static_cast<std::size_t>(length);
    return cp;
}

std::string number(double value) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

/// A PDF literal string: the text between parentheses, with the three special characters
/// escaped.
std::string literal(std::string_view plain) {
    std::string out = "(";
    for (const char c : plain) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ")";
}

double plainWidth(std::string_view plain, double size, Face face) {
    const auto &widths = face == Face::Bold ? kBold : kRegular;
    long units = 0;
    for (const char c : plain) {
        const auto code = static_cast<unsigned char>(c);
        units += code >= 32 && code <= 126 ? widths[code - 32] : 556;
    }
    return static_cast<double>(units) * size / 1000.0;
}

} // namespace

std::string plainText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t cp = nextCodePoint(utf8, at);
        if (cp >= 0x20 && cp <= 0x7E)
            out += static_cast<char>(cp);
        else if (cp == U'\t' || cp == 0xA0 || cp == 0x2002 || cp == 0x2003 || cp == 0x2009 ||
                 cp == 0x202F)
            out += ' ';
        else if (cp == 0x20B9)
            out += "Rs.";
        else if (cp == 0x2010 || cp == 0x2011 || cp == 0x2012 || cp == 0x2013 || cp == 0x2014 ||
                 cp == 0x2212)
            out += '-';
        else if (cp == 0x2018 || cp == 0x2019)
            out += '\'';
        else if (cp == 0x201C || cp == 0x201D)
            out += '"';
        else if (cp == 0x2022 || cp == 0x00B7)
            out += '*';
        else if (cp == 0x2026)
            out += "...";
        else if (cp >= 0x20)
            out += '?';
    }
    return out;
}

double textWidth(std::string_view utf8, double size, Face face) {
    return plainWidth(plainText(utf8), size, face);
}

std::vector<std::string> wrap(std::string_view utf8, double size, Face face, double width) {
    const std::string plain = plainText(utf8);
    std::vector<std::string> lines;
    std::string line;
    const auto fits = [&](const std::string &text) {
        return plainWidth(text, size, face) <= width;
    };
    std::size_t at = 0;
    while (at < plain.size()) {
        const std::size_t space = plain.find(' ', at);
        const std::size_t end = space == std::string::npos ? plain.size() : space;
        std::string word = plain.substr(at, end - at);
        at = end == plain.size() ? end : end + 1;
        if (word.empty())
            continue;
        if (!line.empty() && fits(line + " " + word)) {
            line += " " + word;
            continue;
        }
        if (!line.empty())
            lines.push_back(std::move(line));
        line.clear();
        // A word wider than the line on its own is cut where it must be.
        while (!fits(word)) {
            std::size_t take = word.size() - 1;
            while (take > 1 && !fits(word.substr(0, take)))
                --take;
            lines.push_back(word.substr(0, take));
            word.erase(0, take);
        }
        line = std::move(word);
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

Page::Page(double width, double height)
    : m_width(width)
    , m_height(height) {}

void Page::text(double x, double y, std::string_view utf8, double size, Face face, Align align) {
    std::string plain = plainText(utf8);
    if (plain.empty())
        return;
    const double w = plainWidth(plain, size, face);
    const double left = align == Align::Left ? x : align == Align::Centre ? x - w / 2 : x - w;
    m_texts.push_back({left, y, std::move(plain), size, face});
}

void Page::rule(double x1, double y1, double x2, double y2, double lineWidth) {
    m_rules.push_back({x1, y1, x2, y2, lineWidth});
}

void Page::box(double x, double y, double width, double height) {
    m_boxes.push_back({x, y, width, height});
}

std::string Page::content() const {
    // PDF measures up from the bottom edge; the layout measures down from the top.
    std::string out;
    for (const Box &b : m_boxes)
        out += number(b.x) + " " + number(m_height - b.y - b.height) + " " + number(b.width) + " " +
               number(b.height) + " re f\n";
    for (const Rule &r : m_rules)
        out += number(r.lineWidth) + " w " + number(r.x1) + " " + number(m_height - r.y1) + " m " +
               number(r.x2) + " " + number(m_height - r.y2) + " l S\n";
    for (const Text &t : m_texts)
        out += std::string("BT /") + (t.face == Face::Bold ? "F2 " : "F1 ") + number(t.size) +
               " Tf " + number(t.x) + " " + number(m_height - t.y) + " Td " + literal(t.plain) +
               " Tj ET\n";
    return out;
}

std::string Page::document(std::string_view title) const {
    return pdf::document(std::vector<Page>{*this}, title);
}

std::string document(const std::vector<Page> &pages, std::string_view title) {
    // Objects 1 to 5 are the catalogue, the page tree, the two fonts and the information
    // dictionary; each page is then followed by its content stream.
    std::string kids;
    for (std::size_t i = 0; i < pages.size(); ++i)
        kids += (i ? " " : "") + std::to_string(6 + 2 * i) + " 0 R";
    std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
        "<< /Title " + literal(plainText(title)) + " /Producer (tavel-devserver) >>",
    };
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const Page &page = pages[i];
        const std::string stream = page.content();
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(page.width()) +
                          " " + number(page.height()) +
                          "] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents " +
                          std::to_string(7 + 2 * i) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream +
                          "endstream");
    }
    // The binary comment line tells transfer programs that the file is not plain text.
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R /Info 5 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

} // namespace devserver::pdf
