#pragma once

#include "Document.h"
#include "UpiCode.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

class QPainter;

namespace tavel::documents {

/// One thing a laid-out document draws: a line of text, a rule, a box, an image or a QR code.
/// Items carry the section and the row they belong to, so that what a document prints can be
/// read back (by tests, by tools) exactly as it is drawn.
struct LayoutItem {
    enum class Type { Text, Rule, Box, Image, Code };

    Type type = Type::Text;
    /// Text: the line's box. Rule: the line's left end and length (height unused). Box, Image,
    /// Code: the area covered.
    QRectF rect;
    /// Text: where its baseline starts.
    QPointF origin;
    QString text;
    QFont font;
    /// The text's colour, or the colour of a rule or of a box's border.
    QColor color;
    /// A box's fill; invalid for none.
    QColor fill;
    /// The width of a rule or of a box's border (0: no border).
    qreal stroke = 0;
    bool dashed = false;
    qreal radius = 0;
    QImage image;
    std::optional<QrCode> code;

    QString section;
    int row = -1;
    int column = -1;
};

/// A document laid out at one width: everything it draws, in drawing order, in layout pixels.
struct DocumentLayout {
    qreal width = 0;
    qreal height = 0;
    QList<LayoutItem> items;
    /// Stretches laid out to stay on one page (table rows, boxes), besides the items themselves.
    QList<KeepTogether> keeps;

    /// Where a page break must not fall: every line of text, image and code, and every stretch
    /// in `keeps`.
    QList<KeepTogether> keepTogether() const;

    /// Every text in drawing order.
    QStringList texts() const;
    /// The texts of a section.
    QStringList texts(const QString &section) const;
    /// The texts of a section grouped by row, in row order.
    QList<QStringList> rows(const QString &section) const;
    /// The texts of the first row of `section` whose first text is `label`; empty when none.
    QStringList row(const QString &section, const QString &label) const;
    bool hasText(const QString &text) const;
    /// The first text item reading `text`, or null.
    const LayoutItem *findText(const QString &text) const;

    /// Draws the items that meet `exposed` (everything when it is null).
    void paint(QPainter &painter, const QRectF &exposed = {}) const;
};

/// How a text is laid out in its box.
enum class TextFit {
    Wrap,  ///< broken into lines at word boundaries (inside a word when it alone is too wide)
    Elide, ///< one line, cut with "…" when too wide
    Clip,  ///< one line as it is, even when too wide
};

/// Builds a DocumentLayout: a cursor and helpers that add text lines, rules and boxes.
class LayoutBuilder {
public:
    explicit LayoutBuilder(qreal width);

    DocumentLayout &layout() { return m_layout; }
    DocumentLayout take(qreal height);

    /// The section and row the next items belong to.
    void setSection(const QString &section) {
        m_section = section;
        m_row = -1;
    }
    /// Starts the next row of the current section and returns its number.
    int nextRow() { return ++m_row; }
    int row() const { return m_row; }

    /// Adds `text` in the box from x to x + width starting at `top`, each line `lineHeight`
    /// high with the text centred in it as CSS does; line breaks in the text are kept. Returns
    /// the height used (0 for an empty text).
    qreal text(const QString &text, const QFont &font, const QColor &color, qreal x, qreal top,
               qreal width, qreal lineHeight, Qt::Alignment align = Qt::AlignLeft,
               TextFit fit = TextFit::Wrap, int column = -1);
    /// Adds one line of text with its baseline at `baseline`, aligned in the box from x to
    /// x + width (no wrapping; cut with "…" when `elide`).
    void textAt(const QString &text, const QFont &font, const QColor &color, qreal x,
                qreal baseline, qreal width, Qt::Alignment align, bool elide = false,
                int column = -1);
    /// A horizontal rule `thickness` high whose top edge is at `top`.
    void rule(qreal x, qreal top, qreal width, qreal thickness, const QColor &color,
              bool dashed = false);
    void box(const QRectF &rect, const QColor &fill, const QColor &border = {}, qreal stroke = 0,
             qreal radius = 0);
    /// The number of items so far: a place to put a box under content laid out after it.
    qsizetype mark() const { return m_layout.items.size(); }
    /// A box drawn before the items added since `mark`, for a box whose size is known only
    /// once its content is laid out.
    void boxUnder(qsizetype mark, const QRectF &rect, const QColor &fill, const QColor &border = {},
                  qreal stroke = 0, qreal radius = 0);
    void image(const QRectF &rect, const QImage &image);
    void code(const QRectF &rect, const QrCode &code);
    /// Keeps the stretch from `top` to `bottom` on one page (a table row, a box).
    void keep(qreal top, qreal bottom) { m_layout.keeps.append({top, bottom}); }

    /// The lines `text` is broken into at `width`.
    static QStringList wrap(const QString &text, const QFont &font, qreal width);
    static qreal advance(const QString &text, const QFont &font);
    /// Where the baseline of a one-line box `lineHeight` high lies below its top, for `font`.
    static qreal baselineIn(const QFont &font, qreal lineHeight);

private:
    LayoutItem &add(LayoutItem::Type type);

    DocumentLayout m_layout;
    QString m_section;
    int m_row = -1;
};

} // namespace tavel::documents
