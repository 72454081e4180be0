#include "JsonRead.h"

#include "Numbers.h"

#include <cmath>
#include <limits>

namespace tavel::core::json {

QString text(const QJsonValue &value) {
    return jsonText(value);
}

std::optional<QString> optionalText(const QJsonValue &value) {
    QString read = text(value);
    if (read.isEmpty())
        return std::nullopt;
    return read;
}

std::optional<int> optionalWhole(const QJsonValue &value) {
    const double number = toNumber(value, std::numeric_limits<double>::quiet_NaN());
    if (!std::isfinite(number) || number != std::trunc(number) ||
        std::abs(number) > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

double number(const QJsonValue &value, double fallback) {
    return toNumber(value, fallback);
}

bool falsy(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return true;
    case QJsonValue::Double:
        return value.toDouble() == 0;
    case QJsonValue::String:
        return value.toString().isEmpty();
    case QJsonValue::Bool:
        return !value.toBool();
    default:
        return false;
    }
}

QVariant orZero(const QJsonValue &value) {
    return falsy(value) ? QVariant(QStringLiteral("0")) : value.toVariant();
}

} // namespace tavel::core::json
