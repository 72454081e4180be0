/*
 * Implements the selling field readers on top of the UI format helpers; both optional readers
 * build on a plain read and turn empty or unusable input into nullopt.
 */
#include "JsonRead.h"

#include "ui/Format.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace tavel::selling::json {

QString text(const QJsonValue &value) {
    return ui::format::jsonText(value);
}

std::optional<QString> optionalText(const QJsonValue &value) {
    QString read = text(value);
    if (read.isEmpty())
        return std::nullopt;
    return read;
}

std::optional<int> optionalWhole(const QJsonValue &value) {
    // A NaN fallback makes an absent or unreadable value fail the finiteness test, so it is told
    // apart from a real 0; 2.5 then fails the whole-number test.
    const double number = ui::format::toNumber(value, std::numeric_limits<double>::quiet_NaN());
    if (!std::isfinite(number) || number != std::trunc(number) ||
        std::abs(number) > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

} // namespace tavel::selling::json
