#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

/// The program's one reader of numbers. Amounts and quantities from the back end arrive as
/// numbers or as numeric texts, and fields hand over what was typed; both are read here.
namespace tavel::core {

/// Reads `value` as a number. Absent (invalid QVariant, undefined), null and the empty text give
/// `fallback`. A text is read as a decimal number after trimming surrounding white space; a text
/// of white space only reads as 0; any other character (letters, digit grouping, hex) makes it
/// not a number, and so the fallback. Booleans read as 1 and 0. Non-finite numbers (NaN,
/// infinities, "1e999") give the fallback.
double toNumber(const QVariant &value, double fallback = 0);
double toNumber(const QJsonValue &value, double fallback = 0);
/// A field read as text: a text as it is, a number in its shortest plain form (ids may arrive as
/// numbers: 42 -> "42", 1000000 -> "1000000", 2.5 -> "2.5"), anything else the empty text.
QString jsonText(const QJsonValue &value);

/// Reads a text as a decimal number; nullopt-like NaN when it is not one. An empty or white-space
/// text reads as 0 (the empty text's fallback is the caller's business, see `toNumber`).
double parseDecimal(QStringView text);

/// What a typed field holds: the decimal number at the start of the text (" 12.5kg" is 12.5), 0
/// when there is none. The fields' rules (FieldRules.h) keep anything else from being typed.
double typedDecimal(QStringView text);
/// The same for a whole number: the digits at the start ("12.9" is 12), 0 when there are none.
double typedWhole(QStringView text);

/// `value` rounded down to a whole number that an int holds, or nothing when it is not finite or
/// beyond the int range: converting such a double to int is undefined, and the back end or a
/// pasted text may send one.
std::optional<int> flooredInt(double value);

} // namespace tavel::core
