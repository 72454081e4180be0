#pragma once

#include <QJsonValue>
#include <QString>

namespace tavel::catalogue {

/// A field copied as text: ids and codes may arrive as numbers.
inline QString jsonText(const QJsonValue &value) {
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return value.toString();
}

} // namespace tavel::catalogue
