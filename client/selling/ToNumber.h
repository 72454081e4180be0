#pragma once

#include <QJsonValue>
#include <QString>

namespace tavel::selling {

/// Reads an amount or quantity that the back end may send as a number or as numeric text.
///
/// - absent, null or the empty text: `fallback`;
/// - a number: as it is;
/// - a text: read as a decimal number with surrounding white space ignored; a text of white space
///   only reads as 0; a text with any other character (letters, digit grouping, a second point)
///   gives `fallback`, as does a text that reads as infinite;
/// - true and false: 1 and 0; arrays and objects: `fallback`.
///
/// TODO(lead): this is the minimal reader the sale record needs; fold it into the shared number
/// helpers of client/ui once those exist, keeping these rules.
double toNumber(const QJsonValue &value, double fallback = 0);

/// The same rules for a text on its own (the empty text gives `fallback`).
double toNumber(const QString &text, double fallback = 0);

} // namespace tavel::selling
