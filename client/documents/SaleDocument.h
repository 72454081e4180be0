#pragma once

#include "Document.h"
#include "DocumentLayout.h"
#include "InvoiceSettings.h"
#include "UpiCode.h"
#include "documents/SaleRecord.h"

#include <QImage>

#include <optional>

namespace tavel::documents {

/// What a receipt or an invoice is made from.
struct SaleDocumentInput {
    SaleRecord sale;
    InvoiceSettings settings;
    /// The signed-in user's business name: the seller's name when the settings have none.
    QString tenantName;
    /// The business logo, already loaded; none is drawn when null.
    QImage logo;
};

/// A completed sale as a thermal receipt (58 or 80 mm) or as an A4 GST tax invoice.
///
/// The receipt is laid out 230 px wide for a 58 mm roll and 310 px for an 80 mm roll; the invoice
/// 210 mm (793.7 px) wide and at least 297 mm high. Both are laid out once per width into a
/// DocumentLayout that the painter draws, so the preview, the paper and the PDF are one picture.
/// The A4 invoice carries the UPI payment code when the settings ask for it (made here, so a new
/// document is a new code).
class SaleDocument : public Document {
public:
    static constexpr qreal receipt58Width = 230;
    static constexpr qreal receipt80Width = 310;
    /// The invoice's blank band above and below its content, and so every page's.
    static constexpr qreal invoiceMarginMm = 16;

    SaleDocument(DocumentKind kind, SaleDocumentInput input);

    DocumentKind kind() const override { return m_kind; }
    /// "Invoice – {number}", the word "invoice" standing in for a missing number.
    QString title() const override;
    qreal layoutWidth() const override;
    qreal contentHeight(qreal width) const override;
    void paint(QPainter &painter, qreal width, const QRectF &exposed) const override;
    /// Its lines, rows, boxes and images.
    QList<KeepTogether> keepTogether(qreal width) const override;
    /// The invoice's 16 mm; 0 for a receipt, which is never continued.
    qreal pageMargin() const override;

    /// The PDF's file name: "Invoice-{number}.pdf" with the same rule as the title.
    QString pdfFileName() const;

    const SaleDocumentInput &input() const { return m_input; }
    /// The invoice's payment code; none on a receipt, when the settings do not ask for one, or
    /// when it could not be encoded.
    const std::optional<UpiPayment> &upi() const { return m_upi; }

    /// The layout at `width` (kept for the last width asked).
    const DocumentLayout &layout(qreal width) const;
    const DocumentLayout &layout() const { return layout(layoutWidth()); }

private:
    DocumentKind m_kind;
    SaleDocumentInput m_input;
    std::optional<UpiPayment> m_upi;
    mutable std::optional<DocumentLayout> m_layout;
};

/// The thermal receipt laid out at `width` layout pixels.
DocumentLayout layoutReceipt(const SaleDocumentInput &input, qreal width);
/// The A4 invoice laid out at `width` layout pixels (793.7 for 210 mm), with the payment code
/// when one is given.
DocumentLayout layoutInvoice(const SaleDocumentInput &input, qreal width,
                             const std::optional<UpiPayment> &upi);

/// The label a document prints for a payment method: "Cash", "Card", "UPI", "Credit", any other
/// method in capitals, "—" for none.
QString paymentMethodLabel(const QString &method);
/// The number in the document's title and file name: the document number, else "invoice".
QString documentNumberOrWord(const SaleRecord &sale);

} // namespace tavel::documents
