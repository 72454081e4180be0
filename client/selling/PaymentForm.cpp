/*
 * Builds the payment dialog's state and the request it sends. A target is taken from an
 * outstanding receivable or payable row, the form opens filled with that target's balance, and
 * requestFor() checks the typed amount before filling a request for the target.
 */
#include "PaymentForm.h"

#include "ui/Format.h"

#include <cmath>

namespace tavel::selling {

PaymentTarget PaymentTarget::of(const ReceivableRow &row) {
    // A row without a customer name shows "Customer"; the row's reference type becomes the
    // request's kind.
    return {row.referenceId, row.customerName.value_or(QStringLiteral("Customer")), row.balanceDue,
            row.referenceType};
}

PaymentTarget PaymentTarget::of(const PayableRow &row) {
    return {row.referenceId, row.supplierName.value_or(QStringLiteral("Supplier")), row.balanceDue,
            row.referenceType};
}

PaymentForm PaymentForm::openedFor(const PaymentTarget &target) {
    PaymentForm form;
    form.amountText = ui::format::fixedNumber(target.balance, 2);
    return form;
}

std::optional<double> PaymentForm::amount() const {
    if (amountText.trimmed().isEmpty())
        return std::nullopt;
    // A non-finite result, zero or a negative amount such as "-5" gives nullopt, so no request can
    // be made from it.
    const double value = core::parseDecimal(amountText);
    if (!std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

std::optional<PaymentRequest> PaymentForm::requestFor(const PaymentTarget &target,
                                                      const QDateTime &now) const {
    const std::optional<double> paid = amount();
    if (!paid)
        return std::nullopt;
    PaymentRequest request;
    request.referenceType = target.kind;
    request.referenceId = target.id;
    request.amount = *paid;
    // A mode that isPaymentMode() rejects falls back to the default mode.
    request.paymentMode = isPaymentMode(paymentMode) ? paymentMode : defaultPaymentMode();
    request.referenceNumber = referenceNumber.trimmed();
    request.notes = notes.trimmed();
    // The payment date comes from the `now` passed in, not from the clock.
    request.paymentDate = paymentDateOf(now);
    return request;
}

} // namespace tavel::selling
