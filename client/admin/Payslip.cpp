#include "Payslip.h"

#include "documents/AmountInWords.h"
#include "ui/Format.h"

namespace tavel::admin {

namespace {

QString day(const QString &isoDay) {
    const QString shown = ui::format::date(ui::format::toInstant(isoDay));
    return shown.isEmpty() ? isoDay : shown;
}

} // namespace

documents::ReportPdf Payslip::draw() const {
    documents::ReportPdf pdf;
    pdf.headerBand(QStringLiteral("Payslip"),
                   (businessName.isEmpty() ? QString() : businessName + QStringLiteral("  •  ")) +
                       day(payment.periodStart) + QStringLiteral(" - ") + day(payment.periodEnd),
                   QString());
    const QString role = employee.subtitle();
    qreal y = pdf.summaryCards(
        {{QStringLiteral("Employee"), employee.fullName.left(28)},
         {QStringLiteral("Code"), employee.code},
         {QStringLiteral("Designation"), role.isEmpty() ? QStringLiteral("-") : role.left(28)},
         {QStringLiteral("Payment Date"), day(payment.paymentDate)},
         {QStringLiteral("Payment Method"),
          employeelists::labelOf(employeelists::paymentMethods(), payment.paymentMethod)},
         {QStringLiteral("Net Pay"), payment.net.shown()}},
        documents::ReportPdf::firstCardsTop);

    QList<QStringList> rows{{QStringLiteral("Base pay"), payment.base.text(), QString()}};
    if (payment.overtimeHours || !payment.overtime.isZero())
        rows.append({payment.overtimeHours
                         ? QStringLiteral("Overtime (%1 h)").arg(*payment.overtimeHours)
                         : QStringLiteral("Overtime"),
                     payment.overtime.text(), QString()});
    if (!payment.bonus.isZero())
        rows.append({QStringLiteral("Bonus"), payment.bonus.text(), QString()});
    if (!payment.deductions.isZero())
        rows.append({QStringLiteral("Deductions"), QString(), payment.deductions.text()});
    rows.append({QStringLiteral("Net pay"), payment.net.text(), QString()});
    y = pdf.table({QStringLiteral("Component"), QStringLiteral("Earnings (₹)"),
                   QStringLiteral("Deductions (₹)")},
                  rows, y + 4, {92, 45, 45});

    QList<QStringList> details{
        {QStringLiteral("Net pay in words"),
         documents::amountInWords(payment.net.rupees()).left(90)}};
    if (!payment.referenceNumber.isEmpty())
        details.append({QStringLiteral("Reference"), payment.referenceNumber.left(90)});
    if (!payment.notes.isEmpty())
        details.append({QStringLiteral("Notes"), payment.notes.left(90)});
    if (!employee.bankAccountNumber.isEmpty())
        details.append({QStringLiteral("Bank"),
                        (employee.bankName + QStringLiteral("  ") + employee.bankAccountNumber +
                         QStringLiteral("  ") + employee.bankIfscCode)
                            .trimmed()
                            .left(90)});
    pdf.table({QStringLiteral("Detail"), QString()}, details, y + 4, {45, 137});
    return pdf;
}

QString Payslip::fileName() const {
    return QStringLiteral("payslip-%1-%2.pdf").arg(employee.code, payment.periodStart);
}

} // namespace tavel::admin
