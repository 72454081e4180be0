#pragma once

#include "core/Money.h"
#include "documents/ReportPdf.h"

#include <QDate>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace tavel::selling {

/// The slip of a return the back end recorded, to hand the customer with the refund: an A4 page
/// drawn with the report kit and saved as a PDF.
struct ReturnSlip {
    QString returnNumber;
    /// YYYY-MM-DD.
    QString returnDate;
    QString invoiceNumber;
    QString productName;
    QString productSku;
    double quantity = 0;
    QString reason;
    QString condition;
    QString notes;
    QString status;
    core::Money taxable;
    core::Money gst;
    core::Money refund;

    /// The answer of POST /api/v1/returns: its `data`, the return record. None without a return
    /// number (an answer that is not the record).
    static std::optional<ReturnSlip> fromAnswer(const QJsonValue &answer);

    /// The slip drawn: the business, the return's figures and its line.
    documents::ReportPdf draw(const QString &businessName) const;
    /// "return-slip-{return number}.pdf" (the saver makes it a safe file name).
    QString fileName() const;
};

} // namespace tavel::selling
