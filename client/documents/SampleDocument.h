#pragma once

#include "Document.h"

#include <QImage>
#include <QStringList>

namespace tavel::documents {

/// A plain document: a bold heading, an optional image beside it and one line per entry below.
/// A line of the form "label<TAB>value" puts the value at the right edge in the monospaced font,
/// as a receipt row does. Used for test prints, tools and tests.
class SampleDocument : public Document {
public:
    static constexpr qreal padding = 16;
    static constexpr qreal headingHeight = 32;
    static constexpr qreal lineHeight = 20;
    static constexpr qreal imageSize = 64;

    /// `minimumHeight` (layout pixels) makes the document at least that tall, as an A4 page that
    /// fills its sheet.
    SampleDocument(DocumentKind kind, QString title, QStringList lines, QImage image = {},
                   qreal minimumHeight = 0);

    DocumentKind kind() const override { return m_kind; }
    QString title() const override { return m_title; }
    /// 230 for a 58 mm receipt, 310 for an 80 mm one, 210 mm for A4.
    qreal layoutWidth() const override;
    qreal contentHeight(qreal width) const override;
    void paint(QPainter &painter, qreal width, const QRectF &exposed) const override;
    /// The heading with its image, and each line.
    QList<KeepTogether> keepTogether(qreal width) const override;

    /// The top of line `index` (from 0), in layout pixels.
    qreal lineTop(int index) const;

private:
    qreal headerHeight() const;

    DocumentKind m_kind;
    QString m_title;
    QStringList m_lines;
    QImage m_image;
    qreal m_minimumHeight;
};

} // namespace tavel::documents
