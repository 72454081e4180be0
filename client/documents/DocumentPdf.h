#pragma once

#include "Document.h"

#include <QByteArray>
#include <QList>
#include <QSizeF>

class QPagedPaintDevice;

namespace tavel::documents {

/// Where a document goes on paper: the page size, how layout pixels map to millimetres and which
/// stretch of the content each page shows.
struct PagePlan {
    /// One sheet: the stretch of content it shows and where on the sheet that stretch starts.
    struct Page {
        /// The content shown, from `topPx` to `bottomPx`, in layout pixels.
        qreal topPx = 0;
        qreal bottomPx = 0;
        /// Where `topPx` lands on the sheet, in millimetres from its top edge.
        qreal sheetTopMm = 0;

        friend bool operator==(const Page &, const Page &) = default;
    };

    /// The width the document is laid out at, in layout pixels.
    qreal layoutWidth = 0;
    /// The content height at that width, in layout pixels.
    qreal contentHeight = 0;
    /// Millimetres per layout pixel.
    qreal mmPerPx = 0;
    /// Every page has this size, in millimetres.
    QSizeF pageSizeMm;
    QList<Page> pages;

    int pageCount() const { return int(pages.size()); }

    /// The plan of a PDF copy. A thermal receipt (58 or 80 mm) becomes one page 80 mm wide and as
    /// tall as its content scaled to that width. An A4 document is scaled to 210 mm wide and
    /// continued over A4 pages; see forA4.
    static PagePlan forPdf(const Document &document);

    /// The plan for paper. A thermal receipt keeps its layout width, scaled to the roll's width
    /// (58 or 80 mm), on one page as tall as its content; an A4 document is planned as for PDF.
    static PagePlan forPrint(const Document &document);

    /// An A4 document scaled to 210 mm wide. Content that fits on one sheet is one page. Longer
    /// content is broken where a page would end, moved up to the top of any line, row or image
    /// that the end would cut (see Document::keepTogether), so these start the next page whole;
    /// only what is taller than a page is cut. Pages after the first start below the document's
    /// margin, and no page's content runs into the margin at its bottom (Document::pageMargin).
    static PagePlan forA4(const Document &document);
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
