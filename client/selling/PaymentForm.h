#pragma once

#include "selling/records/OutstandingRows.h"
#include "selling/records/PaymentRequest.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tavel::selling {

/// What a payment is recorded against: a sale (a receivable), a purchase (a payable), or a
/// party's opening balance.
struct PaymentTarget {
    QString id;
    /// The party shown in the dialog's title: the customer or supplier, else "Customer" or
    /// "Supplier".
    QString name;
    double balance = 0;
    /// "sale", "purchase" or "opening_balance".
    QString kind;

    static PaymentTarget of(const ReceivableRow &row);
    static PaymentTarget of(const PayableRow &row);
};

/// The entries of the payment dialog.
struct PaymentForm {
    QString amountText;
    QString paymentMode = defaultPaymentMode();
    QString referenceNumber;
    QString notes;

    /// The form as the dialog opens for `target`: the whole balance with two decimals, cash, and
    /// no reference or notes.
    static PaymentForm openedFor(const PaymentTarget &target);

    /// The amount typed, when it is a number greater than 0.
    std::optional<double> amount() const;

    /// The request for `target` made at `now`, or nullopt when the amount is not a number greater
    /// than 0. A reference or notes of blanks only count as empty. The amount is not compared
    /// with the balance: the back end decides about overpayments.
    std::optional<PaymentRequest> requestFor(const PaymentTarget &target,
                                             const QDateTime &now) const;
};

} // namespace tavel::selling
