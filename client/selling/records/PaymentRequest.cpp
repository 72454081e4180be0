/*
 * Keeps the fixed list of payment modes and the helpers built on it, plus the request day and the
 * payment body. paymentModes() builds its list once, on the first call, and returns a reference to
 * it. defaultPaymentMode(), isPaymentMode() and paymentModeOptions() all read those same entries
 * in the same order.
 */
#include "PaymentRequest.h"

#include <QVariantMap>

namespace tavel::selling {

const QList<PaymentMode> &paymentModes() {
    static const QList<PaymentMode> modes{
        {QStringLiteral("cash"), QStringLiteral("Cash")},
        {QStringLiteral("upi"), QStringLiteral("UPI")},
        {QStringLiteral("card"), QStringLiteral("Card")},
        {QStringLiteral("bank_transfer"), QStringLiteral("Bank Transfer")},
        {QStringLiteral("cheque"), QStringLiteral("Cheque")},
        {QStringLiteral("other"), QStringLiteral("Other")},
    };
    return modes;
}

QString defaultPaymentMode() {
    // The default is whatever comes first in the list, so reordering the list changes it.
    return paymentModes().first().value;
}

bool isPaymentMode(const QString &value) {
    for (const PaymentMode &mode : paymentModes()) {
        // An exact, case-sensitive match on the wire value: "Cash" or "CASH" is not a mode.
        if (mode.value == value)
            return true;
    }
    return false;
}

QVariantList paymentModeOptions() {
    QVariantList options;
    for (const PaymentMode &mode : paymentModes())
        options.append(QVariantMap{{QStringLiteral("value"), mode.value},
                                   {QStringLiteral("label"), mode.label}});
    return options;
}

QString paymentDateOf(const QDateTime &now) {
    // Converting to UTC before taking the date makes the day independent of the machine's time
    // zone.
    return now.toUTC().date().toString(Qt::ISODate);
}

QJsonObject PaymentRequest::toJson() const {
    // These five keys are always sent, even when empty.
    QJsonObject json{{QLatin1String("reference_type"), referenceType},
                     {QLatin1String("reference_id"), referenceId},
                     {QLatin1String("amount"), amount},
                     {QLatin1String("payment_mode"), paymentMode},
                     {QLatin1String("payment_date"), paymentDate}};
    // Optional texts are left out when empty instead of being sent as "".
    if (!referenceNumber.isEmpty())
        json.insert(QLatin1String("reference_number"), referenceNumber);
    if (!notes.isEmpty())
        json.insert(QLatin1String("notes"), notes);
    return json;
}

} // namespace tavel::selling
