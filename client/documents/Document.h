#pragma once

#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

namespace tavel::documents {

/// The paper a document is made for.
enum class DocumentKind {
    Thermal58, ///< a receipt for a 58 mm thermal roll
    Thermal80, ///< a receipt for an 80 mm thermal roll
    A4,        ///< an A4 page (continued over more pages when taller)
};

/// Paper width in millimetres: 58, 80 or 210.
double paperWidthMm(DocumentKind kind);
bool isThermal(DocumentKind kind);

/// Layout pixels per millimetre: documents are laid out in CSS pixels, 96 to the inch.
inline constexpr double pxPerMm = 96.0 / 25.4;

/// A stretch of a document's height that a page break must not cut (a line of text, a table row,
/// an image), in layout pixels from the document's top.
struct KeepTogether {
    qreal top = 0;
    qreal bottom = 0;

    qreal height() const { return bottom - top; }
    friend bool operator==(const KeepTogether &, const KeepTogether &) = default;
};

/// Something that can be printed or written as PDF: a receipt, an invoice, a label sheet.
///
/// A document is laid out in layout pixels (96 per inch) at a width it is given, and paints itself
/// at the top-left corner of a painter whose coordinates are already those layout pixels: the
/// printer and the PDF writer scale the painter to the paper, so the same layout serves preview,
/// paper and PDF. Because the painter may be scaled, fonts are set with pixel sizes (see
/// DocumentFonts), never with point sizes. Text is drawn as text, logos and codes as images.
class Document {
public:
    virtual ~Document();

    virtual DocumentKind kind() const = 0;

    /// The document's title: the print job's name and the PDF's title.
    virtual QString title() const = 0;

    /// The width the document is designed for, in layout pixels (a 58 mm receipt: 230).
    virtual qreal layoutWidth() const = 0;

    /// The height of the content when laid out at `width` layout pixels.
    virtual qreal contentHeight(qreal width) const = 0;

    /// Paints the content laid out at `width`. `exposed` is the part that will be seen (the page
    /// being printed), in layout pixels; a document may skip what lies outside it, and anything
    /// painted outside it is clipped away (all but a pixel's height below it, for the border
    /// a page ends on).
    virtual void paint(QPainter &painter, qreal width, const QRectF &exposed) const = 0;

    /// Where the content laid out at `width` must not be cut between pages. A document that
    /// names none is cut wherever a page ends.
    virtual QList<KeepTogether> keepTogether(qreal width) const;

    /// The blank band the document keeps at its top and at its bottom, in layout pixels. A page
    /// that continues the document gets the same band above and below its content, so every sheet
    /// keeps clear of the paper's edges as the first one does. 0 unless a document says so.
    virtual qreal pageMargin() const;

protected:
    Document() = default;
    Document(const Document &) = default;
    Document &operator=(const Document &) = default;
};

} // namespace tavel::documents
