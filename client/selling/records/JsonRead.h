#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

/// Small readers shared by the selling records: the back end sends ids and amounts as numbers or
/// as texts, and leaves optional fields out or null.
namespace tavel::selling::json {

/// A text field; a number is written in its shortest form (ids may arrive as numbers). Anything
/// else gives the empty text.
QString text(const QJsonValue &value);

/// A text field that may be absent: null, missing and the empty text give nullopt.
std::optional<QString> optionalText(const QJsonValue &value);

/// A whole number sent as a number or a numeric text; nullopt when absent or not whole.
std::optional<int> optionalWhole(const QJsonValue &value);

} // namespace tavel::selling::json
