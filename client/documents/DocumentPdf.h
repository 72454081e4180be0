#pragma once

#include "Document.h"

#include <QByteArray>
#include <QList>
#include <QSizeF>

class QPagedPaintDevice;

namespace tavel::documents {

/// Where a document goes on paper: the page size, how layout pixels map to millimetres and which
/// slice of the content each page shows.
struct PagePlan {
    /// The width the document is laid out at, in layout pixels.
    qreal layoutWidth = 0;
    /// The content height at that width, in layout pixels.
    qreal contentHeight = 0;
    /// Millimetres per layout pixel.
    qreal mmPerPx = 0;
    /// Every page has this size, in millimetres.
    QSizeF pageSizeMm;
    /// For each page, the content's offset from its top, in millimetres: 0, 297, 594, …
    QList<qreal> pageOffsetsMm;

    int pageCount() const { return int(pageOffsetsMm.size()); }

    /// The plan of a PDF copy. A thermal receipt (58 or 80 mm) becomes one page 80 mm wide and as
    /// tall as its content scaled to that width. An A4 document is scaled to 210 mm wide and cut
    /// into A4 pages, each showing the next 297 mm of it.
    static PagePlan forPdf(const Document &document);

    /// The plan for paper. A thermal receipt keeps its layout width, scaled to the roll's width
    /// (58 or 80 mm), on one page as tall as its content; an A4 document is planned as for PDF.
    static PagePlan forPrint(const Document &document);
};

/// Paints a document onto a paged device (a QPdfWriter or a QPrinter) by a plan. The device's
/// page size and margins must already be set (see DocumentPdf::preparePages). `copies` repeats
/// the whole document, for printers that cannot make copies themselves. Returns false when
/// painting could not start.
bool paintDocument(QPagedPaintDevice &device, const Document &document, const PagePlan &plan,
                   int copies = 1);

/// Page-to-PDF: a document written as PDF with vector text; logos and codes stay images.
class DocumentPdf {
public:
    /// The PDF file's bytes; empty when the writer failed.
    static QByteArray write(const Document &document);

    /// Gives a paged device the plan's page size, portrait, without margins.
    static void preparePages(QPagedPaintDevice &device, const PagePlan &plan);
};

} // namespace tavel::documents
