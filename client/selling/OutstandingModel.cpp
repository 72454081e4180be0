/*
 * Builds the display lines of the receivables and payables tables and the row model that shows
 * them. Each OutstandingLine::of turns a back-end row into ready text: money through the shared
 * formatter, age as a day count, a tone from the payment status, and a ledger path when the row
 * names a party. makeOutstandingModel binds each column key to a line field, and totalBalance sums
 * the numeric balance kept beside the formatted text.
 */
#include "OutstandingModel.h"

#include "PartyLedger.h"
#include "ui/Format.h"

namespace tavel::selling {

namespace {

// Anything other than "paid" or "partial", including an empty or unknown status, gets the error
// tone.
QString toneOf(const QString &status) {
    if (status == u"paid")
        return QStringLiteral("success");
    if (status == u"partial")
        return QStringLiteral("warning");
    return QStringLiteral("error");
}

QString ageOf(const std::optional<int> &days) {
    // An age of 5 gives "5d"; an absent age gives an empty string, not "0d".
    return days ? QString::number(*days) + u'd' : QString();
}

QString money(double amount) {
    return ui::format::money(amount);
}

} // namespace

OutstandingLine OutstandingLine::of(const ReceivableRow &row) {
    // The braces fill fields in declaration order, so this list must follow OutstandingLine's
    // field order. balance keeps the raw number so totals never parse formatted text.
    return {row.saleId,
            row.saleNumber,
            row.customerName.value_or(QString()),
            row.saleDate,
            money(row.totalAmount),
            money(row.amountPaid),
            money(row.balanceDue),
            ageOf(row.ageDays),
            row.paymentStatus,
            toneOf(row.paymentStatus),
            row.balanceDue,
            row.customerId ? ledger::screenPath(QStringLiteral("customer"), *row.customerId)
                           : QString()};
}

OutstandingLine OutstandingLine::of(const PayableRow &row) {
    return {row.purchaseId,
            row.purchaseNumber,
            row.supplierName.value_or(QString()),
            row.purchaseDate,
            money(row.totalAmount),
            money(row.paidAmount),
            money(row.balanceDue),
            ageOf(row.ageDays),
            row.paymentStatus,
            toneOf(row.paymentStatus),
            row.balanceDue,
            row.supplierId ? ledger::screenPath(QStringLiteral("supplier"), *row.supplierId)
                           : QString()};
}

OutstandingModel *makeOutstandingModel(std::function<bool()> recordingAllowed, QObject *parent) {
    using L = OutstandingLine;
    return new OutstandingModel(
        {
            {"id", [](const L &l) { return l.id; }},
            {"number", [](const L &l) { return l.number; }},
            {"party", [](const L &l) { return l.party; }},
            {"date", [](const L &l) { return l.date; }},
            {"total", [](const L &l) { return l.total; }},
            {"paid", [](const L &l) { return l.paid; }},
            {"due", [](const L &l) { return l.due; }},
            {"age", [](const L &l) { return l.age; }},
            {"status", [](const L &l) { return l.status; }},
            {"statusTone", [](const L &l) { return l.statusTone; }},
            {"ledgerPath", [](const L &l) { return l.ledgerPath; }},
            {"canRecord",
             [allowed = std::move(recordingAllowed)](const L &l) {
                 // The permission callback is called on each read of this column rather than
                 // evaluated once; both it and the row's status must allow recording.
                 return allowed() && canRecord(l);
             }},
        },
        parent);
}

bool canRecord(const OutstandingLine &line) {
    return line.status != u"paid";
}

double totalBalance(const OutstandingModel &model) {
    double total = 0;
    for (const OutstandingLine &line : model.records())
        total += line.balance;
    return total;
}

} // namespace tavel::selling
