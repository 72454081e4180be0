#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantList>

namespace tavel::selling {

/// One way of paying: its wire value and its label.
struct PaymentMode {
    QString value;
    QString label;
};

/// The six payment modes in the order they are offered; the first, "cash", is the default.
const QList<PaymentMode> &paymentModes();

/// The default payment mode, "cash".
QString defaultPaymentMode();

/// Whether `value` is the wire value of one of the payment modes.
bool isPaymentMode(const QString &value);

/// The payment modes as [{value, label}] for a choice list.
QVariantList paymentModeOptions();

/// The business day sent for "today": the date of `now` on the UTC calendar, as YYYY-MM-DD. At
/// 02:00 in India (UTC+05:30) that is still the previous day.
QString paymentDateOf(const QDateTime &now);

/// A payment against one sale or purchase: the body of POST /api/v1/payments.
struct PaymentRequest {
    /// "sale" or "purchase".
    QString referenceType;
    /// The sale's `sale_id` or the purchase's `purchase_id`.
    QString referenceId;
    /// Greater than 0.
    double amount = 0;
    /// One of paymentModes().
    QString paymentMode = defaultPaymentMode();
    /// Cheque or transfer reference; left out of the body when empty.
    QString referenceNumber;
    /// Left out of the body when empty.
    QString notes;
    /// YYYY-MM-DD, see paymentDateOf().
    QString paymentDate;

    QJsonObject toJson() const;

    friend bool operator==(const PaymentRequest &, const PaymentRequest &) = default;
};

} // namespace tavel::selling
