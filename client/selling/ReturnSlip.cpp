/*
 * Turns the back end's answer to a recorded return into a slip value and draws that slip as a PDF
 * for saving. fromAnswer reads every field from the answer's `data` object. draw lays out a
 * header, a row of summary cards, a one-line product table and, when there are notes, a notes
 * table, stacking each part below the one before. fileName names the saved file after the return
 * number.
 */
#include "ReturnSlip.h"

#include "ReturnRecords.h"
#include "core/JsonRead.h"
#include "ui/Format.h"

#include <QJsonObject>

namespace tavel::selling {

std::optional<ReturnSlip> ReturnSlip::fromAnswer(const QJsonValue &answer) {
    const QJsonObject r = answer.toObject().value(u"data").toObject();
    ReturnSlip slip;
    slip.returnNumber = core::json::text(r.value(u"return_number"));
    // An empty return number marks an answer that is not the return record, so no slip is made and
    // the other fields are never read.
    if (slip.returnNumber.isEmpty())
        return std::nullopt;
    slip.returnDate = core::json::text(r.value(u"return_date"));
    slip.invoiceNumber = core::json::text(r.value(u"invoice_number"));
    slip.productName = core::json::text(r.value(u"product_name"));
    slip.productSku = core::json::text(r.value(u"product_sku"));
    slip.quantity = core::json::number(r.value(u"quantity_returned"));
    slip.reason = core::json::text(r.value(u"reason"));
    slip.condition = core::json::text(r.value(u"condition"));
    slip.notes = core::json::text(r.value(u"notes"));
    slip.status = core::json::text(r.value(u"status"));
    slip.taxable = core::Money::fromRupees(core::json::number(r.value(u"taxable_amount")));
    slip.gst = core::Money::fromRupees(core::json::number(r.value(u"gst_amount")));
    slip.refund = core::Money::fromRupees(core::json::number(r.value(u"refund_amount")));
    return slip;
}

documents::ReportPdf ReturnSlip::draw(const QString &businessName) const {
    documents::ReportPdf pdf;
    // When the formatted day comes out empty, the header falls back to the raw returnDate text;
    // with no business name the name and its bullet separator are left out entirely.
    const QString day = ui::format::date(ui::format::toInstant(returnDate));
    pdf.headerBand(QStringLiteral("Return Slip"),
                   (businessName.isEmpty() ? QString() : businessName + QStringLiteral("  •  ")) +
                       (day.isEmpty() ? returnDate : day),
                   QString());
    // summaryCards returns the vertical position below the cards, and each following table starts
    // 4 units below the position the previous part returned.
    qreal y = pdf.summaryCards({{QStringLiteral("Return #"), returnNumber},
                                {QStringLiteral("Against Invoice"), invoiceNumber},
                                {QStringLiteral("Refund (incl. GST)"), refund.shown()},
                                {QStringLiteral("Taxable Value"), taxable.shown()},
                                {QStringLiteral("GST"), gst.shown()},
                                {QStringLiteral("Status"), capitalised(status)}},
                               documents::ReportPdf::firstCardsTop);
    // The product name is cut to 40 characters so it fits the first of the five fixed column
    // widths.
    y = pdf.table({QStringLiteral("Product"), QStringLiteral("SKU"), QStringLiteral("Qty"),
                   QStringLiteral("Reason"), QStringLiteral("Condition")},
                  {{productName.left(40), productSku, ui::format::quantity(quantity),
                    reasonLabel(reason), capitalised(condition)}},
                  y + 4, {64, 36, 16, 34, 32});
    // The notes table is drawn only when notes exist, and its text is cut to 100 characters.
    if (!notes.isEmpty())
        pdf.table({QStringLiteral("Notes")}, {{notes.left(100)}}, y + 4);
    return pdf;
}

QString ReturnSlip::fileName() const {
    return QStringLiteral("return-slip-%1.pdf").arg(returnNumber);
}

} // namespace tavel::selling
