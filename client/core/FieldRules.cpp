#include "FieldRules.h"

#include <QDate>

namespace tavel::core::fields {

const QRegularExpression &money() {
    static const QRegularExpression rule(QStringLiteral("^\\d{0,9}(\\.\\d{0,2})?$"));
    return rule;
}

const QRegularExpression &signedMoney() {
    static const QRegularExpression rule(QStringLiteral("^-?\\d{0,10}(\\.\\d{0,2})?$"));
    return rule;
}

const QRegularExpression &quantity() {
    static const QRegularExpression rule(QStringLiteral("^\\d{0,6}$"));
    return rule;
}

const QRegularExpression &fractionalQuantity() {
    static const QRegularExpression rule(QStringLiteral("^\\d{0,6}(\\.\\d{0,3})?$"));
    return rule;
}

const QRegularExpression &wholeNumber() {
    static const QRegularExpression rule(QStringLiteral("^\\d{0,9}$"));
    return rule;
}

const QRegularExpression &dateTyping() {
    static const QRegularExpression rule(QStringLiteral("^\\d{0,4}(-\\d{0,2}(-\\d{0,2})?)?$"));
    return rule;
}

const QRegularExpression &age() {
    static const QRegularExpression rule(QStringLiteral("^([1-9]\\d?|1[01]\\d|120)?$"));
    return rule;
}

bool isWholeDate(const QString &text) {
    // The shape first: Qt's own ISO reading lets other separators and a tail through.
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return shape.match(text).hasMatch() && QDate::fromString(text, Qt::ISODate).isValid();
}

} // namespace tavel::core::fields
