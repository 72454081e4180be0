#pragma once

#include "selling/records/OutstandingRows.h"

#include "core/RowModel.h"

#include <functional>

namespace tavel::selling {

/// One line of the receivables or payables table, ready to show.
struct OutstandingLine {
    /// `sale_id` or `purchase_id`.
    QString id;
    /// `sale_number` or `purchase_number`.
    QString number;
    /// `customer_name` or `supplier_name`; empty when absent.
    QString party;
    /// As received.
    QString date;
    QString total;
    QString paid;
    QString due;
    /// "12d"; empty when the back end sent no age.
    QString age;
    /// As received.
    QString status;
    /// The badge colour: "success" for "paid", "warning" for "partial", "error" for the rest.
    QString statusTone;
    /// The balance due, summed into "Total Outstanding".
    double balance = 0;
    /// The party's ledger screen; empty when the row names no party (a walk-in sale).
    QString ledgerPath;

    static OutstandingLine of(const ReceivableRow &row);
    static OutstandingLine of(const PayableRow &row);
};

/// The rows of one tab of the payments screen. Columns (the table's keys): `id`, `number`,
/// `party`, `date`, `total`, `paid`, `due`, `age`, `status`, `statusTone`, `ledgerPath` and
/// `canRecord`
/// (whether the row offers "Record Payment": `recordingAllowed()` says the user may record
/// payments, and the row is not "paid").
using OutstandingModel = core::RowModel<OutstandingLine>;

OutstandingModel *makeOutstandingModel(std::function<bool()> recordingAllowed, QObject *parent);

/// Whether the line offers "Record Payment" to a user who may record payments.
bool canRecord(const OutstandingLine &line);

/// The sum of the rows' balances.
double totalBalance(const OutstandingModel &model);

} // namespace tavel::selling
