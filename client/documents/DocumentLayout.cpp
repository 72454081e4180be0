/*
 * Records a document as a flat list of drawing items and replays them onto a painter.
 * LayoutBuilder appends items through add, which stamps each one with the current section and row,
 * and take moves the finished list out. DocumentLayout then serves three readers. paint draws
 * items in list order and skips those outside a page's exposed band. keepTogether turns items and
 * explicit keeps into unbreakable stretches for pagination. The texts, rows and findText queries
 * read back what was drawn, by section and row.
 */
#include "DocumentLayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace tavel::documents {

// Explicit keeps come first, then one stretch per text, image or code item; rules and boxes add
// none, so a page may end across them.
QList<KeepTogether> DocumentLayout::keepTogether() const {
    QList<KeepTogether> out = keeps;
    for (const LayoutItem &item : items) {
        if (item.type == LayoutItem::Type::Text || item.type == LayoutItem::Type::Image ||
            item.type == LayoutItem::Type::Code)
            out.append({item.rect.top(), item.rect.bottom()});
    }
    return out;
}

QStringList DocumentLayout::texts() const {
    QStringList out;
    for (const LayoutItem &item : items)
        if (item.type == LayoutItem::Type::Text)
            out.append(item.text);
    return out;
}

QStringList DocumentLayout::texts(const QString &section) const {
    QStringList out;
    for (const LayoutItem &item : items)
        if (item.type == LayoutItem::Type::Text && item.section == section)
            out.append(item.text);
    return out;
}

// Groups by the row number stored on each item, in order of first appearance rather than numeric
// order: rows 2, 0, 2 give row 2's texts first. Texts added before nextRow carry row -1 and form
// their own group.
QList<QStringList> DocumentLayout::rows(const QString &section) const {
    QList<int> order;
    QList<QStringList> out;
    for (const LayoutItem &item : items) {
        if (item.type != LayoutItem::Type::Text || item.section != section)
            continue;
        qsizetype at = order.indexOf(item.row);
        if (at < 0) {
            order.append(item.row);
            out.append(QStringList());
            at = order.size() - 1;
        }
        out[at].append(item.text);
    }
    return out;
}

// Only a row's first text is compared, so a label found later in a row does not match.
QStringList DocumentLayout::row(const QString &section, const QString &label) const {
    for (const QStringList &texts : rows(section))
        if (!texts.isEmpty() && texts.first() == label)
            return texts;
    return {};
}

bool DocumentLayout::hasText(const QString &text) const {
    return findText(text) != nullptr;
}

// The pointer points into items and is invalid once items changes or the layout is gone.
const LayoutItem *DocumentLayout::findText(const QString &text) const {
    for (const LayoutItem &item : items)
        if (item.type == LayoutItem::Type::Text && item.text == text)
            return &item;
    return nullptr;
}

void DocumentLayout::paint(QPainter &painter, const QRectF &exposed) const {
    for (const LayoutItem &item : items) {
        if (!exposed.isNull()) {
            // Lines, boxes and their borders may be drawn a little past their rect; text,
            // images and codes are drawn only where they lie, so that text beyond a page's end
            // is not written (unseen, yet still found and copied) into that page of a PDF.
            const bool drawn =
                item.type == LayoutItem::Type::Rule || item.type == LayoutItem::Type::Box;
            const QRectF reach = drawn ? item.rect.adjusted(-2, -2, 2, 2) : item.rect;
            // Touching edges count as outside: text spanning 100 to 120 is skipped on a page whose
            // exposed band starts at 120.
            if (reach.bottom() <= exposed.top() || reach.top() >= exposed.bottom())
                continue;
        }
        switch (item.type) {
        case LayoutItem::Type::Text:
            painter.setFont(item.font);
            painter.setPen(item.color);
            painter.drawText(item.origin, item.text);
            break;
        case LayoutItem::Type::Rule: {
            // A flat cap ends the line exactly at the rect's left and right instead of extending
            // it by half the stroke.
            QPen pen(item.color, item.stroke, Qt::SolidLine, Qt::FlatCap);
            if (item.dashed)
                pen.setDashPattern({3, 3}); // in widths of the pen, as a CSS dashed border
            painter.setPen(pen);
            // The rect's top is the rule's top edge and the pen is centred on its line: a 2-px
            // rule at top 10 is stroked along y 11 and covers 10 to 12.
            const qreal y = item.rect.top() + item.stroke / 2;
            painter.drawLine(QPointF(item.rect.left(), y), QPointF(item.rect.right(), y));
            break;
        }
        case LayoutItem::Type::Box: {
            painter.setPen(item.stroke > 0 ? QPen(item.color, item.stroke) : QPen(Qt::NoPen));
            painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
            // A border is drawn inside the box, as with border-box sizing.
            const qreal inset = item.stroke / 2;
            // A 100-wide box with a 2-px border is stroked on a 98-wide rect inset by 1, so the
            // border's outer edge meets the rect.
            const QRectF r = item.rect.adjusted(inset, inset, -inset, -inset);
            if (item.radius > 0)
                painter.drawRoundedRect(r, item.radius, item.radius);
            else
                painter.drawRect(r);
            // Resets the brush so the fill does not carry over to later drawing on the same
            // painter.
            painter.setBrush(Qt::NoBrush);
            break;
        }
        case LayoutItem::Type::Image:
            // save and restore confine the smoothing hint to this image, so later items such as
            // codes keep the caller's hints.
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(item.rect, item.image);
            painter.restore();
            break;
        case LayoutItem::Type::Code:
            if (item.code)
                item.code->paint(painter, item.rect, UpiPayment::quietModules);
            break;
        }
    }
}

LayoutBuilder::LayoutBuilder(qreal width) {
    m_layout.width = width;
}

DocumentLayout LayoutBuilder::take(qreal height) {
    m_layout.height = height;
    // After the move the builder's layout is in a moved-from state, so one builder yields one
    // layout.
    return std::move(m_layout);
}

LayoutItem &LayoutBuilder::add(LayoutItem::Type type) {
    // The returned reference points into the list and holds only until the next item is added.
    LayoutItem &item = m_layout.items.emplace_back();
    item.type = type;
    item.section = m_section;
    item.row = m_row;
    return item;
}

qreal LayoutBuilder::advance(const QString &text, const QFont &font) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

qreal LayoutBuilder::baselineIn(const QFont &font, qreal lineHeight) {
    const QFontMetricsF metrics(font);
    return (lineHeight - metrics.ascent() - metrics.descent()) / 2 + metrics.ascent();
}

QStringList LayoutBuilder::wrap(const QString &text, const QFont &font, qreal width) {
    QStringList lines;
    // A "\r\n" pair is folded to "\n" before splitting, so it gives one break and no stray
    // carriage return.
    const QStringList paragraphs =
        QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    for (const QString &paragraph : paragraphs) {
        // A blank paragraph keeps its place as an empty line, so text() still spends a line height
        // on it.
        if (paragraph.trimmed().isEmpty()) {
            lines.append(QString());
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Widths under 1 are raised to 1 so the layout still produces lines, breaking anywhere
            // as needed.
            line.setLineWidth(std::max<qreal>(1, width));
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            // Trailing spaces left at a line break are chopped so right and centre alignment
            // measure only visible text.
            while (!piece.isEmpty() && piece.back().isSpace())
                piece.chop(1);
            lines.append(piece);
        }
        layout.endLayout();
    }
    return lines;
}

qreal LayoutBuilder::text(const QString &text, const QFont &font, const QColor &color, qreal x,
                          qreal top, qreal width, qreal lineHeight, Qt::Alignment align,
                          TextFit fit, int column) {
    // With Wrap, "\n" alone gives two empty lines and so a height of two lines, with no items.
    if (text.isEmpty())
        return 0;
    QStringList lines;
    if (fit == TextFit::Wrap) {
        lines = wrap(text, font, width);
    } else {
        // Elide and Clip turn line breaks into spaces so the text stays on one line.
        QString flat = text;
        flat.replace(u'\n', u' ');
        lines.append(fit == TextFit::Elide
                         ? QFontMetricsF(font).elidedText(flat, Qt::ElideRight, width)
                         : flat);
    }
    const qreal baseline = baselineIn(font, lineHeight);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).isEmpty())
            textAt(lines.at(i), font, color, x, top + i * lineHeight + baseline, width, align,
                   false, column);
    }
    // Empty lines count toward the height, though no item is added for them.
    return lines.size() * lineHeight;
}

void LayoutBuilder::textAt(const QString &text, const QFont &font, const QColor &color, qreal x,
                           qreal baseline, qreal width, Qt::Alignment align, bool elide,
                           int column) {
    const QFontMetricsF metrics(font);
    const QString shown = elide ? metrics.elidedText(text, Qt::ElideRight, width) : text;
    const qreal advance = metrics.horizontalAdvance(shown);
    qreal left = x;
    // The measured advance may exceed width for clipped text: width 100, advance 120 and right
    // alignment put the left edge 20 left of x.
    if (align & Qt::AlignRight)
        left = x + width - advance;
    else if (align & Qt::AlignHCenter)
        left = x + (width - advance) / 2;
    LayoutItem &item = add(LayoutItem::Type::Text);
    item.text = shown;
    item.font = font;
    item.color = color;
    item.origin = QPointF(left, baseline);
    // The rect spans ascent above to descent below the baseline; keepTogether and the exposed-band
    // test use it, not the line height.
    item.rect =
        QRectF(left, baseline - metrics.ascent(), advance, metrics.ascent() + metrics.descent());
    item.column = column;
}

void LayoutBuilder::rule(qreal x, qreal top, qreal width, qreal thickness, const QColor &color,
                         bool dashed) {
    LayoutItem &item = add(LayoutItem::Type::Rule);
    item.rect = QRectF(x, top, width, thickness);
    item.stroke = thickness;
    item.color = color;
    item.dashed = dashed;
}

void LayoutBuilder::box(const QRectF &rect, const QColor &fill, const QColor &border, qreal stroke,
                        qreal radius) {
    LayoutItem &item = add(LayoutItem::Type::Box);
    item.rect = rect;
    item.fill = fill;
    item.color = border;
    // An invalid border colour forces the stroke to 0, which paint draws with no pen.
    item.stroke = border.isValid() ? stroke : 0;
    item.radius = radius;
}

void LayoutBuilder::boxUnder(qsizetype mark, const QRectF &rect, const QColor &fill,
                             const QColor &border, qreal stroke, qreal radius) {
    box(rect, fill, border, stroke, radius);
    // The new box moves from the end to index mark, so it is painted before, and beneath,
    // everything added since mark.
    m_layout.items.move(m_layout.items.size() - 1, mark);
}

void LayoutBuilder::image(const QRectF &rect, const QImage &image) {
    LayoutItem &item = add(LayoutItem::Type::Image);
    item.rect = rect;
    item.image = image;
}

void LayoutBuilder::code(const QRectF &rect, const QrCode &code) {
    LayoutItem &item = add(LayoutItem::Type::Code);
    item.rect = rect;
    item.code = code;
}

} // namespace tavel::documents
