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
    plan.pageOffsetsMm = {0};
    return plan;
}

PagePlan a4Pages(const Document &document) {
    PagePlan plan;
    plan.layoutWidth = usableLayoutWidth(document, a4WidthMm);
    plan.contentHeight = std::max<qreal>(0, document.contentHeight(plan.layoutWidth));
    plan.mmPerPx = a4WidthMm / plan.layoutWidth;
    plan.pageSizeMm = QSizeF(a4WidthMm, a4HeightMm);
    const qreal heightMm = plan.contentHeight * plan.mmPerPx;
    plan.pageOffsetsMm = {0};
    for (qreal offset = a4HeightMm; offset < heightMm - sliceToleranceMm; offset += a4HeightMm)
        plan.pageOffsetsMm.append(offset);
    return plan;
}

} // namespace

PagePlan PagePlan::forPdf(const Document &document) {
    if (!isThermal(document.kind()))
        return a4Pages(document);
    const qreal width = usableLayoutWidth(document, paperWidthMm(document.kind()));
    return singlePage(width, document.contentHeight(width), thermalPdfWidthMm);
}

PagePlan PagePlan::forPrint(const Document &document) {
    if (!isThermal(document.kind()))
        return a4Pages(document);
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
    const qreal pageHeightPx = plan.pageSizeMm.height() / plan.mmPerPx;
    const int pages = plan.pageCount() * std::max(1, copies);
    for (int sheet = 0; sheet < pages; ++sheet) {
        const int page = sheet % plan.pageCount();
        if (sheet > 0 && !device.newPage()) {
            qCWarning(lcDocuments) << "Could not add a page to" << document.title();
            return false;
        }
        const qreal offsetPx = plan.pageOffsetsMm.at(page) / plan.mmPerPx;
        const QRectF exposed(0, offsetPx, plan.layoutWidth, pageHeightPx);
        painter.save();
        painter.scale(scale, scale);
        painter.translate(0, -offsetPx);
        painter.setClipRect(exposed);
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
