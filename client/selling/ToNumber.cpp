#include "ToNumber.h"

#include <cmath>

namespace tavel::selling {

double toNumber(const QString &text, double fallback) {
    if (text.isEmpty())
        return fallback;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    // QString::toDouble reads the C locale only: no digit grouping, '.' as the decimal point.
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return fallback;
    return value;
}

double toNumber(const QJsonValue &value, double fallback) {
    switch (value.type()) {
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String:
        return toNumber(value.toString(), fallback);
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
    case QJsonValue::Array:
    case QJsonValue::Object:
        break;
    }
    return fallback;
}

} // namespace tavel::selling
