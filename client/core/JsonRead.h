#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <optional>

/// The program's one reader of back-end records. The back end sends ids and amounts as numbers
/// or as texts, leaves optional fields out or null, and uses 0, "" and false for "none" in a few
/// places; every record's mapping reads its fields through these.
namespace tavel::core::json {

/// A text field; a number is written in its shortest plain form (ids may arrive as numbers:
/// 42 -> "42", 2.5 -> "2.5"). Anything else gives the empty text.
QString text(const QJsonValue &value);

/// A text field that may be absent: null, missing and the empty text give nullopt.
std::optional<QString> optionalText(const QJsonValue &value);

/// A whole number sent as a number or a numeric text; nullopt when absent or not whole.
std::optional<int> optionalWhole(const QJsonValue &value);

/// An amount or a quantity (see core::toNumber); `fallback` when absent or not a number.
double number(const QJsonValue &value, double fallback = 0);

/// Whether the back end means "none": missing, null, 0, the empty text or false.
bool falsy(const QJsonValue &value);

/// The value as it arrived, or the text "0" for a falsy one.
QVariant orZero(const QJsonValue &value);

} // namespace tavel::core::json
