#include "SaleDocument.h"

#include "SaleDocumentParts.h"

#include <QLocale>
#include <QPainter>

namespace tavel::documents {

namespace parts {

QString rateText(double rate) {
    return QString::number(rate, 'g', QLocale::FloatingPointShortest);
}

QString saleDate(const QString &createdAt) {
    return ui::format::date(ui::format::toInstant(createdAt));
}

QString saleTime(const QString &createdAt) {
    return ui::format::shortTime(ui::format::toInstant(createdAt));
}

} // namespace parts

QString paymentMethodLabel(const QString &method) {
    if (method.isEmpty())
        return QStringLiteral("—");
    if (method == u"cash")
        return QStringLiteral("Cash");
    if (method == u"card")
        return QStringLiteral("Card");
    if (method == u"upi")
        return QStringLiteral("UPI");
    if (method == u"credit")
        return QStringLiteral("Credit");
    return method.toUpper();
}

QString documentNumberOrWord(const SaleRecord &sale) {
    const QString number = sale.documentNumber();
    return number.isEmpty() ? QStringLiteral("invoice") : number;
}

SaleDocument::SaleDocument(DocumentKind kind, SaleDocumentInput input)
    : m_kind(kind)
    , m_input(std::move(input)) {
    if (m_kind == DocumentKind::A4) {
        const InvoiceSettings &s = m_input.settings;
        m_upi = UpiPayment::make(s.showUpiQr, s.upiId, s.businessName, m_input.sale.total);
    }
}

QString SaleDocument::title() const {
    return QStringLiteral("Invoice – %1").arg(documentNumberOrWord(m_input.sale));
}

QString SaleDocument::pdfFileName() const {
    return QStringLiteral("Invoice-%1.pdf").arg(documentNumberOrWord(m_input.sale));
}

qreal SaleDocument::layoutWidth() const {
    switch (m_kind) {
    case DocumentKind::Thermal58:
        return receipt58Width;
    case DocumentKind::Thermal80:
        return receipt80Width;
    case DocumentKind::A4:
        break;
    }
    return paperWidthMm(DocumentKind::A4) * pxPerMm;
}

const DocumentLayout &SaleDocument::layout(qreal width) const {
    if (!m_layout || !qFuzzyCompare(m_layout->width, width)) {
        m_layout = isThermal(m_kind) ? layoutReceipt(m_input, width)
                                     : layoutInvoice(m_input, width, m_upi);
    }
    return *m_layout;
}

qreal SaleDocument::contentHeight(qreal width) const {
    return layout(width).height;
}

QList<KeepTogether> SaleDocument::keepTogether(qreal width) const {
    return layout(width).keepTogether();
}

qreal SaleDocument::pageMargin() const {
    return isThermal(m_kind) ? 0 : invoiceMarginMm * pxPerMm;
}

void SaleDocument::paint(QPainter &painter, qreal width, const QRectF &exposed) const {
    const DocumentLayout &laid = layout(width);
    painter.fillRect(QRectF(0, 0, width, laid.height), Qt::white);
    laid.paint(painter, exposed);
}

} // namespace tavel::documents
