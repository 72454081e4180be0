#pragma once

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
    /// painted outside it is clipped away.
    virtual void paint(QPainter &painter, qreal width, const QRectF &exposed) const = 0;

protected:
    Document() = default;
    Document(const Document &) = default;
    Document &operator=(const Document &) = default;
};

} // namespace tavel::documents
