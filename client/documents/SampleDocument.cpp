#include "SampleDocument.h"

#include "DocumentFonts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace tavel::documents {

SampleDocument::SampleDocument(DocumentKind kind, QString title, QStringList lines, QImage image,
                               qreal minimumHeight)
    : m_kind(kind)
    , m_title(std::move(title))
    , m_lines(std::move(lines))
    , m_image(std::move(image))
    , m_minimumHeight(minimumHeight) {}

qreal SampleDocument::layoutWidth() const {
    switch (m_kind) {
    case DocumentKind::Thermal58:
        return 230;
    case DocumentKind::Thermal80:
        return 310;
    case DocumentKind::A4:
        break;
    }
    return paperWidthMm(DocumentKind::A4) * pxPerMm;
}

qreal SampleDocument::headerHeight() const {
    return m_image.isNull() ? headingHeight : std::max(headingHeight, imageSize + 8);
}

qreal SampleDocument::lineTop(int index) const {
    return padding + headerHeight() + index * lineHeight;
}

qreal SampleDocument::contentHeight(qreal) const {
    return std::max(m_minimumHeight, lineTop(int(m_lines.size())) + padding);
}

QList<KeepTogether> SampleDocument::keepTogether(qreal) const {
    QList<KeepTogether> keeps{{padding, padding + headerHeight()}};
    for (int i = 0; i < m_lines.size(); ++i)
        keeps.append({lineTop(i), lineTop(i) + lineHeight});
    return keeps;
}

void SampleDocument::paint(QPainter &painter, qreal width, const QRectF &exposed) const {
    const qreal height = contentHeight(width);
    painter.fillRect(QRectF(0, 0, width, height), Qt::white);
    painter.setPen(QPen(QColor(0xd1, 0xd5, 0xdb), 1));
    painter.drawRect(QRectF(0.5, 0.5, width - 1, height - 1));

    const qreal inner = width - 2 * padding;
    painter.setPen(QColor(0x11, 0x11, 0x11));
    const QFont heading = DocumentFonts::sans(m_kind == DocumentKind::A4 ? 20 : 15, QFont::Bold);
    painter.setFont(heading);
    const qreal headingBaseline = padding + QFontMetricsF(heading).ascent();
    painter.drawText(QPointF(padding, headingBaseline), m_title);
    if (!m_image.isNull()) {
        const QRectF target(width - padding - imageSize, padding, imageSize, imageSize);
        painter.drawImage(target, m_image);
    }
    painter.setPen(QPen(QColor(0x11, 0x11, 0x11), 1));
    const qreal rule = padding + headerHeight() - 6;
    painter.drawLine(QPointF(padding, rule), QPointF(width - padding, rule));

    const QFont body = DocumentFonts::sans(m_kind == DocumentKind::A4 ? 12 : 11);
    const QFont figures = DocumentFonts::mono(m_kind == DocumentKind::A4 ? 12 : 11);
    const qreal ascent = QFontMetricsF(body).ascent();
    for (int i = 0; i < m_lines.size(); ++i) {
        const qreal top = lineTop(i);
        if (top >= exposed.bottom() || top + lineHeight <= exposed.top())
            continue;
        const qreal baseline = top + (lineHeight - QFontMetricsF(body).height()) / 2 + ascent;
        const QString &line = m_lines.at(i);
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        painter.setFont(body);
        if (tab < 0) {
            painter.drawText(QPointF(padding, baseline), line);
            continue;
        }
        painter.drawText(QPointF(padding, baseline), line.left(tab));
        const QString value = line.mid(tab + 1);
        painter.setFont(figures);
        const qreal valueWidth = std::min(inner, QFontMetricsF(figures).horizontalAdvance(value));
        painter.drawText(QPointF(width - padding - valueWidth, baseline), value);
    }
}

} // namespace tavel::documents
