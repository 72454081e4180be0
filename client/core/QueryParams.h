#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

#include <utility>

namespace tavel::core {

/// Named query values in order. An undefined value is absent and leaves no trace; a null value
/// is sent as the text "null".
using QueryParams = QList<std::pair<QString, QJsonValue>>;

/// "?a=1&b=x+y", form-encoded (space as "+", reserved characters as %XX), or "" when no value
/// is present.
QString buildQuery(const QueryParams &params);

} // namespace tavel::core
