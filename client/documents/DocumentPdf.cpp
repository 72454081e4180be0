#include "DocumentPdf.h"

#include "DocumentFonts.h"
#include "Logging.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace tavel::documents {

namespace {

constexpr qreal a4WidthMm = 210;
constexpr qreal a4HeightMm = 297;
/// A thermal receipt's PDF is 80 mm wide whatever its roll.
constexpr qreal thermalPdfWidthMm = 80;
/// Rounding in the scale must not add an empty last page.
constexpr qreal sliceToleranceMm = 0.01;
/// A page is never flat, even for an empty document.
constexpr qreal minimumPageHeightMm = 1;
/// How far a page shows past its end, in layout pixels (see paintDocument).
constexpr qreal seamPx = 1;
/// Device units of the PDF writer: 10 per point. Coordinates are written as decimals anyway;
/// this only has to be fine enough for images and hairlines.
constexpr int pdfResolution = 720;

qreal usableLayoutWidth(const Document &document, qreal paperWidthMm) {
    const qreal width = document.layoutWidth();
    return width > 0 ? width : paperWidthMm * pxPerMm;
}

PagePlan singlePage(qreal layoutWidth, qreal contentHeight, qreal pageWidthMm) {
    PagePlan plan;
    plan.layoutWidth = layoutWidth;
    plan.contentHeight = std::max<qreal>(0, contentHeight);
    plan.mmPerPx = pageWidthMm / layoutWidth;
    plan.pageSizeMm =
        QSizeF(pageWidthMm, std::max(minimumPageHeightMm, plan.contentHeight * plan.mmPerPx));
    plan.pages = {{0, plan.contentHeight, 0}};
    return plan;
}

/// Moves a page's end at `end` up to the top of every stretch it would cut, until it cuts none,
/// never up to the page's top itself (`top`). A stretch taller than `room` fits on no page and
/// is cut, though still not through the lines inside it. A stretch may reach `tolerance` past
/// the end: that is rounding, not a cut.
qreal breakAbove(const QList<KeepTogether> &keeps, qreal top, qreal end, qreal room,
                 qreal tolerance) {
    for (bool moved = true; moved;) {
        moved = false;
        for (const KeepTogether &keep : keeps) {
            if (keep.top > top && keep.top < end && keep.bottom > end + tolerance &&
                keep.height() <= room) {
                end = keep.top;
                moved = true;
            }
        }
    }
    return end;
}

} // namespace

PagePlan PagePlan::forA4(const Document &document) {
    PagePlan plan;
    plan.layoutWidth = usableLayoutWidth(document, a4WidthMm);
    plan.contentHeight = std::max<qreal>(0, document.contentHeight(plan.layoutWidth));
    plan.mmPerPx = a4WidthMm / plan.layoutWidth;
    plan.pageSizeMm = QSizeF(a4WidthMm, a4HeightMm);
    const qreal pagePx = a4HeightMm / plan.mmPerPx;
    const qreal tolerancePx = sliceToleranceMm / plan.mmPerPx;
    // A margin may take no more than a quarter of the sheet at either end, so every page moves on.
    const qreal margin = std::clamp<qreal>(document.pageMargin(), 0, pagePx / 4);
    const QList<KeepTogether> keeps = document.keepTogether(plan.layoutWidth);
    qreal top = 0;
    for (;;) {
        // The first page shows the document's own top margin; later ones get it from the plan.
        const qreal sheetTop = top > 0 ? margin : 0;
        if (plan.contentHeight - top <= pagePx - sheetTop + tolerancePx) {
            plan.pages.append({top, plan.contentHeight, sheetTop * plan.mmPerPx});
            break;
        }
        const qreal end = breakAbove(keeps, top, top + pagePx - sheetTop - margin,
                                     pagePx - 2 * margin, tolerancePx);
        plan.pages.append({top, end, sheetTop * plan.mmPerPx});
        top = end;
    }
    return plan;
}

PagePlan PagePlan::forPdf(const Document &document) {
    if (!isThermal(document.kind()))
        return forA4(document);
    const qreal width = usableLayoutWidth(document, paperWidthMm(document.kind()));
    return singlePage(width, document.contentHeight(width), thermalPdfWidthMm);
}

PagePlan PagePlan::forPrint(const Document &document) {
    if (!isThermal(document.kind()))
        return forA4(document);
    // The receipt keeps the layout it is previewed at, scaled so that its width is the roll's:
    // preview, paper and PDF are one picture.
    const qreal paperMm = paperWidthMm(document.kind());
    const qreal width = usableLayoutWidth(document, paperMm);
    return singlePage(width, document.contentHeight(width), paperMm);
}

bool paintDocument(QPagedPaintDevice &device, const Document &document, const PagePlan &plan,
                   int copies) {
    DocumentFonts::ensureLoaded();
    QPainter painter;
    if (!painter.begin(&device)) {
        qCWarning(lcDocuments) << "Could not start painting" << document.title();
        return false;
    }
    // No smooth image scaling by default: payment codes must keep their hard edges. A document
    // turns it on for a photo-like logo.
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal unitsPerMm = device.logicalDpiX() / 25.4;
    const qreal scale = unitsPerMm * plan.mmPerPx;
    const int pages = plan.pageCount() * std::max(1, copies);
    for (int sheet = 0; sheet < pages; ++sheet) {
        const PagePlan::Page &page = plan.pages.at(sheet % plan.pageCount());
        if (sheet > 0 && !device.newPage()) {
            qCWarning(lcDocuments) << "Could not add a page to" << document.title();
            return false;
        }
        const QRectF exposed(0, page.topPx, plan.layoutWidth, page.bottomPx - page.topPx);
        painter.save();
        painter.scale(scale, scale);
        painter.translate(0, page.sheetTopMm / plan.mmPerPx - page.topPx);
        // A page ends on the top edge of a row, which is also the bottom border of the row above:
        // each page shows one pixel past its end so that border is drawn on it too.
        painter.setClipRect(exposed.adjusted(0, 0, 0, seamPx));
        document.paint(painter, plan.layoutWidth, exposed);
        painter.restore();
    }
    return painter.end();
}

void DocumentPdf::preparePages(QPagedPaintDevice &device, const PagePlan &plan) {
    const QPageSize size(plan.pageSizeMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    device.setPageLayout(
        QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

QByteArray DocumentPdf::write(const Document &document) {
    const PagePlan plan = PagePlan::forPdf(document);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(pdfResolution);
        writer.setTitle(document.title());
        writer.setCreator(QStringLiteral("Orvin Tavel"));
        preparePages(writer, plan);
        if (!paintDocument(writer, document, plan))
            return {};
    }
    return bytes;
}

} // namespace tavel::documents
