/*
 * Collects a report's marks (fills, rounded cards, lines and text) page by page, with positions in
 * millimetres, and paints them into an A4 PDF in `finish`. `headerBand`, `summaryCards`, `heading`
 * and `table` append to the last page and return the next y, so a caller chains them down the
 * page. `table` and `heading` start a new page when the content would come within
 * `pageBreakMargin` of the bottom. `finish` turns millimetres into points and paints every page,
 * then adds the "Page n of m" footer, because the page count is known only at that point.
 */
#include "ReportPdf.h"

#include "DocumentFonts.h"
#include "Logging.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <algorithm>

namespace tavel::documents {

// The fill of the header band and of every table's heading row.
const QColor ReportPdf::accent(79, 70, 229);

namespace {

const QColor white(255, 255, 255);
const QColor periodGrey(100, 100, 100);
const QColor headerRule(220, 220, 220);
const QColor cardFill(248, 248, 250);
const QColor cardBorder(220, 220, 225);
const QColor cardLabel(120, 120, 130);
const QColor cardValue(30, 30, 40);
const QColor stripe(248, 248, 250);
const QColor cellText(40, 40, 50);
const QColor tableRule(200, 200, 210);
const QColor footerGrey(160, 160, 160);

constexpr qreal cardRadius = 3;
constexpr qreal cardGap = 4;
constexpr qreal cellInset = 3;
/// Lines and outlines, as thin as a hairline that still prints.
constexpr qreal strokeWidthMm = 0.2;
// 72 points to the inch over 25.4 mm to the inch: 1 mm is about 2.835 points.
constexpr qreal pointsPerMm = 72 / 25.4;
// The PDF writer's dots per inch; `finish` scales the painter by 720 / 72 = 10, so one painter
// unit is one point.
constexpr int pdfResolution = 720;

// Shown for a cell past the end of a short row or a null string.
const QString missingCell = QStringLiteral("—");

/// Paints marks on a painter whose units are points.
class MarkPainter {
public:
    explicit MarkPainter(QPainter &painter)
        : m_painter(painter) {}

    // Marks hold millimetres; each case turns them into points before drawing.
    void paint(const ReportMark &mark) {
        switch (mark.type) {
        case ReportMark::Type::Fill:
            m_painter.fillRect(points(mark.rect), mark.color);
            break;
        case ReportMark::Type::Card: {
            // The card is filled and outlined; the brush is cleared after it so the fill does not
            // carry into later drawing on the same painter.
            m_painter.setPen(QPen(mark.border, strokeWidthMm * pointsPerMm));
            m_painter.setBrush(mark.color);
            const qreal radius = cardRadius * pointsPerMm;
            m_painter.drawRoundedRect(points(mark.rect), radius, radius);
            m_painter.setBrush(Qt::NoBrush);
            break;
        }
        case ReportMark::Type::Line:
            m_painter.setPen(QPen(mark.color, strokeWidthMm * pointsPerMm));
            m_painter.drawLine(QLineF(mark.line.p1() * pointsPerMm, mark.line.p2() * pointsPerMm));
            break;
        case ReportMark::Type::Text:
            paintText(mark);
            break;
        }
    }

private:
    static QRectF points(const QRectF &mm) {
        return QRectF(mm.topLeft() * pointsPerMm, mm.size() * pointsPerMm);
    }

    struct Face {
        QFont font;
        QFontMetricsF metrics;
    };

    const Face &face(int pointSize, bool bold) {
        // The key is size × 2 plus one for bold, so 8 pt regular is 16 and 8 pt bold is 17; no two
        // faces with non-negative sizes share a key.
        const int key = pointSize * 2 + (bold ? 1 : 0);
        auto it = m_faces.find(key);
        if (it == m_faces.end()) {
            // The painter's units are points, so a pixel size here is a size in points.
            QFont font = DocumentFonts::sans(pointSize, bold ? QFont::Bold : QFont::Normal);
            // The font and its metrics are built once per size and weight, then reused for every
            // text mark.
            it = m_faces.insert(key, Face{font, QFontMetricsF(font)});
        }
        return *it;
    }

    void paintText(const ReportMark &mark) {
        const Face &f = face(mark.pointSize, mark.bold);
        QPointF at = mark.anchor * pointsPerMm;
        // The anchor is the left end of the baseline for left-aligned text; right and centred text
        // are moved back by their full or half measured width. Text 40 wide, centred at x = 100,
        // starts at 80.
        if (mark.align & (Qt::AlignHCenter | Qt::AlignRight)) {
            const qreal width = f.metrics.horizontalAdvance(mark.text);
            at.rx() -= (mark.align & Qt::AlignRight) ? width : width / 2;
        }
        m_painter.setFont(f.font);
        m_painter.setPen(mark.color);
        m_painter.drawText(at, mark.text);
    }

    QPainter &m_painter;
    QHash<int, Face> m_faces;
};

} // namespace

// The first page exists from construction on, so `fill`, `line` and `text` can always append to
// `m_pages.last()`.
ReportPdf::ReportPdf() {
    m_pages.append(QList<ReportMark>());
}

void ReportPdf::addPage() {
    m_pages.append(QList<ReportMark>());
}

void ReportPdf::fill(const QRectF &rect, const QColor &color) {
    ReportMark mark;
    mark.type = ReportMark::Type::Fill;
    mark.rect = rect;
    mark.color = color;
    m_pages.last().append(mark);
}

void ReportPdf::line(const QLineF &line, const QColor &color) {
    ReportMark mark;
    mark.type = ReportMark::Type::Line;
    mark.line = line;
    mark.color = color;
    m_pages.last().append(mark);
}

void ReportPdf::text(const QString &text, QPointF anchor, int pointSize, bool bold,
                     const QColor &color, Qt::Alignment align) {
    ReportMark mark;
    mark.type = ReportMark::Type::Text;
    mark.text = text;
    mark.anchor = anchor;
    mark.pointSize = pointSize;
    mark.bold = bold;
    mark.color = color;
    mark.align = align;
    m_pages.last().append(std::move(mark));
}

void ReportPdf::headerBand(const QString &title, const QString &from, const QString &to,
                           int pageNumber) {
    // The band runs across the full page width from the top edge; the product name, title and page
    // number share the baseline 11 mm down, at the left, centre and right.
    fill(QRectF(0, 0, pageWidth, headerBandHeight), accent);
    text(QStringLiteral("Orvin Tavel"), {sideMargin, 11}, 13, true, white);
    text(title, {pageWidth / 2, 11}, 11, false, white, Qt::AlignHCenter);
    text(QStringLiteral("Page %1").arg(pageNumber), {pageWidth - sideMargin, 11}, 9, false, white,
         Qt::AlignRight);
    // Without an end date the `from` text is shown alone; otherwise it is shown as a period from
    // `from` to `to`.
    text(to.isEmpty() ? from : QStringLiteral("Period: %1  →  %2").arg(from, to), {sideMargin, 25},
         9, false, periodGrey);
    line(QLineF(sideMargin, 28, pageWidth - sideMargin, 28), headerRule);
}

qreal ReportPdf::summaryCards(const QList<SummaryCard> &cards, qreal top) {
    if (cards.isEmpty())
        return top;
    // Fewer cards than `cardsPerRow` share the full width: two cards each take half the inner
    // width, less `cardGap`.
    const int perRow = std::min(int(cards.size()), cardsPerRow);
    const qreal step = (pageWidth - 2 * sideMargin) / perRow;
    for (int i = 0; i < cards.size(); ++i) {
        const qreal x = sideMargin + (i % perRow) * step;
        const qreal y = top + (i / perRow) * cardRowStep;
        ReportMark card;
        card.type = ReportMark::Type::Card;
        card.rect = QRectF(x, y, step - cardGap, cardHeight);
        card.color = cardFill;
        card.border = cardBorder;
        m_pages.last().append(card);
        text(cards.at(i).label, {x + 6, y + 8}, 8, false, cardLabel);
        text(cards.at(i).value, {x + 6, y + 18}, 13, true, cardValue);
    }
    // The row count is rounded up (5 cards at 4 per row make 2 rows); the next content starts 8 mm
    // below the last row.
    const int rows = (int(cards.size()) + perRow - 1) / perRow;
    return top + rows * cardRowStep + 8;
}

qreal ReportPdf::table(const QStringList &head, const QList<QStringList> &rows, qreal top,
                       const QList<qreal> &columnWidths) {
    const qreal innerWidth = pageWidth - 2 * sideMargin;
    // With no headings `columns` is still 1, so the equal share never divides by zero;
    // `columnWidths` sets the first columns, and any column past its end gets an equal share of
    // the inner width.
    const qsizetype columns = std::max(head.size(), qsizetype(1));
    auto widthOf = [&](qsizetype column) {
        return column < columnWidths.size() ? columnWidths.at(column) : innerWidth / columns;
    };

    qreal y = top;
    fill(QRectF(sideMargin, y, innerWidth, tableHeadHeight), accent);
    qreal x = sideMargin + cellInset;
    for (qsizetype c = 0; c < head.size(); ++c) {
        text(head.at(c), {x, y + 6}, 8, true, white);
        x += widthOf(c);
    }
    y += tableHeadHeight;

    for (qsizetype r = 0; r < rows.size(); ++r) {
        // A row starts a new page, at `pageBreakMargin` from the top, when `tableHeadHeight` more
        // would come within `pageBreakMargin` of the bottom.
        if (y + tableHeadHeight > pageHeight - pageBreakMargin) {
            addPage();
            y = pageBreakMargin;
        }
        // Rows 0, 2, 4 and so on get the striped fill.
        if (r % 2 == 0)
            fill(QRectF(sideMargin, y, innerWidth, tableRowHeight), stripe);
        const QStringList &row = rows.at(r);
        x = sideMargin + cellInset;
        // Each row writes one cell per heading, so cells past the last heading are not drawn and
        // missing cells show the dash.
        for (qsizetype c = 0; c < columns; ++c) {
            const bool missing = c >= row.size() || row.at(c).isNull();
            text(missing ? missingCell : row.at(c), {x, y + 5.5}, 8, false, cellText);
            x += widthOf(c);
        }
        y += tableRowHeight;
    }
    line(QLineF(sideMargin, y, pageWidth - sideMargin, y), tableRule);
    // The table ends with a rule under the last row; the next content starts 10 mm below it.
    return y + 10;
}

qreal ReportPdf::heading(const QString &title, qreal top) {
    // A heading moves to a new page unless there is room for itself (8 mm), a table's heading row
    // and one row, so it is not left alone at the page's foot.
    if (top + 8 + tableHeadHeight + tableRowHeight > pageHeight - pageBreakMargin) {
        addPage();
        top = pageBreakMargin;
    }
    text(title, QPointF(sideMargin, top), 10, true, cellText);
    return top + 8;
}

QString ReportPdf::fileName(const QString &kind, const QString &from, const QString &to) {
    // `fileName("sales", A, B)` gives "orvin-sales-report-A-to-B.pdf".
    return QStringLiteral("orvin-%1-report-%2-to-%3.pdf").arg(kind, from, to);
}

QString ReportPdf::footerText(QDate today, int page, int pages) {
    // The date is day/month/year, without leading zeros.
    return QStringLiteral("Generated by Orvin Tavel  •  %1  •  Page %2 of %3")
        .arg(today.toString(QStringLiteral("d/M/yyyy")))
        .arg(page)
        .arg(pages);
}

QByteArray ReportPdf::finish(QDate today) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The writer lives in the inner block, so it is gone before `bytes` is returned.
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(pdfResolution);
        writer.setCreator(QStringLiteral("Orvin Tavel"));
        // With zero margins, mark positions are measured from the paper's top-left corner.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        QPainter painter;
        // When painting cannot start, the result is an empty byte array.
        if (!painter.begin(&writer)) {
            qCWarning(lcDocuments) << "Could not start the report PDF";
            return {};
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(pdfResolution / 72.0, pdfResolution / 72.0);
        MarkPainter marks(painter);
        const int pages = pageCount();
        for (int page = 0; page < pages; ++page) {
            // Each page after the first starts on a new PDF page.
            if (page > 0)
                writer.newPage();
            for (const ReportMark &mark : m_pages.at(page))
                marks.paint(mark);
            // The footer is painted here, not stored with the page's marks, so it can carry the
            // total page count; it is centred 6 mm above the bottom edge.
            ReportMark footer;
            footer.text = footerText(today, page + 1, pages);
            footer.anchor = QPointF(pageWidth / 2, pageHeight - 6);
            footer.align = Qt::AlignHCenter;
            footer.pointSize = 7;
            footer.color = footerGrey;
            marks.paint(footer);
        }
        painter.end();
    }
    return bytes;
}

} // namespace tavel::documents
