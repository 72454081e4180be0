#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace devserver {

/// A small writer of one-page PDF documents: lines of text in the standard Helvetica faces and
/// straight rules. The standard faces are built into every PDF reader, so nothing is embedded
/// and a receipt comes to a few kilobytes.
namespace pdf {

enum class Face { Regular, Bold };
enum class Align { Left, Centre, Right };

/// Points (1/72 inch), the PDF unit, from millimetres.
constexpr double mm(double millimetres) {
    return millimetres * 72.0 / 25.4;
}

/// The text as the page writes it: UTF-8 turned into the Windows-1252 subset that the standard
/// faces carry. Printable ASCII stays as it is; "₹" becomes "Rs.", typographic dashes, quotes,
/// spaces and the ellipsis their plain forms; line breaks and other control characters are
/// dropped, and anything else becomes "?".
std::string plainText(std::string_view utf8);

/// Width in points of `utf8` set at `size` points in `face`.
double textWidth(std::string_view utf8, double size, Face face);

/// `utf8` broken into lines no wider than `width`: at spaces where it can, inside a word that is
/// too long on its own. Empty text gives no lines.
std::vector<std::string> wrap(std::string_view utf8, double size, Face face, double width);

/// One page. Positions are in points from the top-left corner, the way a layout runs down a
/// page; `y` is the baseline of a text. The height can be set last, when the layout knows how
/// far it went (a till roll is as long as the receipt).
class Page {
public:
    Page(double width, double height);

    double width() const { return m_width; }
    double height() const { return m_height; }
    void setHeight(double height) { m_height = height; }

    /// Sets a line of text; `x` is its left edge, centre or right edge as `align` says.
    void text(double x, double y, std::string_view utf8, double size, Face face = Face::Regular,
              Align align = Align::Left);
    /// A straight line `lineWidth` points thick.
    void rule(double x1, double y1, double x2, double y2, double lineWidth = 0.5);
    /// A filled black rectangle whose top-left corner is at (`x`, `y`): a barcode's bar.
    void box(double x, double y, double width, double height);

    /// The whole document: header, catalogue, page, content, fonts, information dictionary,
    /// cross-reference table and trailer.
    std::string document(std::string_view title) const;

    /// The page's content stream.
    std::string content() const;

private:
    struct Text {
        double x;
        double y;
        std::string plain;
        double size;
        Face face;
    };
    struct Rule {
        double x1;
        double y1;
        double x2;
        double y2;
        double lineWidth;
    };

    struct Box {
        double x;
        double y;
        double width;
        double height;
    };

    double m_width;
    double m_height;
    std::vector<Text> m_texts;
    std::vector<Rule> m_rules;
    std::vector<Box> m_boxes;
};

/// A document of several pages (a sheet of labels runs on), each with its own size.
std::string document(const std::vector<Page> &pages, std::string_view title);

} // namespace pdf
} // namespace devserver
