#pragma once

#include "PosCart.h"
#include "core/Money.h"
#include "documents/SaleRecord.h"
#include "records/CustomerRecord.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVariantList>

#include <optional>

namespace tavel::selling::pos {

/// What the checkout dialog shows for an amount received against a total.
struct CheckoutFigures {
    core::Money received;
    /// total − received, at least 0.
    core::Money due;
    /// received − total, at least 0.
    core::Money change;
    /// "paid", "partial" or "pending".
    QString status;
};

/// `receivedText` read as a decimal; unreadable or negative counts as 0.
CheckoutFigures checkoutFigures(core::Money total, const QString &receivedText);
/// The figures when the whole total is received (the automatic checkout).
CheckoutFigures paidInFull(core::Money total);

/// The quick-amount buttons: 0, the total and the total rounded up to the next hundred, each
/// value once, as [{value (two decimals), label}].
QVariantList quickAmounts(core::Money total);
QString confirmText(const CheckoutFigures &figures);

/// The checkout dialog's status panel. Tones are "success", "warning" or "error".
struct StatusPanel {
    QString headline; ///< "Change to return", "Amount due" or "Fully paid"
    QString figure;   ///< the change or the amount due with "₹", or "✓"
    QString tone;
    QString badge; ///< "Paid", "Partial" or "Credit / Due"
    QString badgeTone;
};
StatusPanel statusPanel(const CheckoutFigures &figures);
/// The toast after a sale that reached the back end: {message, kind}.
std::pair<QString, QString> completedToast(const CheckoutFigures &figures);

/// The walk-in customer's fields as typed.
struct WalkIn {
    QString name;
    QString phone;
    QString age;
};

/// Why checkout cannot open for a walk-in: the message and the field to fill ("name" or "phone").
struct WalkInProblem {
    QString message;
    QString field;
};
std::optional<WalkInProblem> walkInProblem(const WalkIn &walkIn);

/// The sale's `customer` object: the chosen customer, or the walk-in.
QJsonObject saleCustomer(const std::optional<CustomerRecord> &chosen, const WalkIn &walkIn);

/// Where and how this counter sells: the warehouse the goods leave (empty: the main one) and
/// whether the cashier confirmed selling from a batch past its expiry.
struct CounterSale {
    QString warehouseId;
    bool allowExpired = false;
};

/// The body of POST /api/v1/sales (and of a queued sale), with the money taken at the counter.
QJsonObject salePayload(const QString &idempotencyKey, const QJsonObject &customer,
                        const QList<CartLine> &lines, const QString &paymentMethod,
                        const CheckoutFigures &figures, core::Money discount,
                        const CounterSale &counter = {});

/// The record the receipt shows for a sale the back end took: built from the cart, the totals
/// and the back end's answer (`data`).
documents::SaleRecord counterSaleRecord(const QJsonObject &answer, const QJsonObject &customer,
                                        const std::optional<CustomerRecord> &chosen,
                                        const QList<CartLine> &lines, const CartTotals &totals,
                                        const QString &paymentMethod, const QString &paymentStatus,
                                        const QDateTime &now);

} // namespace tavel::selling::pos
