/*
 * Converts text, variants and JSON values to doubles under one strict decimal grammar.
 * parseDecimal is the core: it checks the whole text by hand against sign, mantissa and optional
 * exponent, then leaves the conversion to std::from_chars. It gives NaN for malformed text and 0
 * for blank text. toNumber sends each variant or JSON type either to parseDecimal or to a direct
 * conversion, and replaces missing or non-finite results with the caller's fallback. typedDecimal
 * and typedWhole read only the leading number of typed input, and flooredInt narrows a double to
 * int when it fits.
 */
#include "Numbers.h"

#include <QJSValue>
#include <QLocale>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace tavel::core {
namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

double finiteOr(double number, double fallback) {
    return std::isfinite(number) ? number : fallback;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isNumberType(int typeId) {
    switch (typeId) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

} // namespace

double parseDecimal(QStringView text) {
    const QString trimmed = text.trimmed().toString();
    // Blank text reads as zero, not as not-a-number.
    if (trimmed.isEmpty())
        return 0;
    // Only ASCII is a number; anything wider is a character that does not belong.
    QByteArray bytes;
    bytes.reserve(trimmed.size());
    for (QChar c : trimmed) {
        if (c.unicode() > 0x7f)
            return notANumber;
        bytes += char(c.unicode());
    }

    // sign? (digits [. digits?] | . digits) ([eE] sign? digits)?
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    bool negative = false;
    // The text is non-empty here, so reading the first byte is in range.
    if (bytes[i] == '+' || bytes[i] == '-') {
        negative = bytes[i] == '-';
        ++i;
    }
    const qsizetype mantissaStart = i;
    int digits = 0;
    bool seenPoint = false;
    bool nonZero = false;
    bool wholeNonZero = false; // a non-zero digit before the decimal point
    for (; i < n; ++i) {
        const char c = bytes[i];
        if (isDigit(c)) {
            ++digits;
            if (c != '0') {
                nonZero = true;
                // Records whether the integer part is non-zero; this is used below to tell an
                // underflow from an overflow when there is no exponent.
                wholeNonZero = wholeNonZero || !seenPoint;
            }
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        return notANumber;
    long exponent = 0;
    if (i < n && (bytes[i] == 'e' || bytes[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (bytes[i] == '+' || bytes[i] == '-')) {
            negativeExponent = bytes[i] == '-';
            ++i;
        }
        const qsizetype exponentStart = i;
        for (; i < n && isDigit(bytes[i]); ++i) {
            // Exponent digits past this bound are still consumed but stop growing the value, so a
            // long exponent cannot overflow; such a magnitude is already far beyond the double
            // range.
            if (exponent < 100000)
                exponent = exponent * 10 + (bytes[i] - '0');
        }
        if (i == exponentStart)
            return notANumber;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != n)
        return notANumber;
    // An all-zero mantissa, such as "-0.00e5", returns a signed zero directly.
    if (!nonZero)
        return negative ? -0.0 : 0.0;

    double value = 0;
    // from_chars is given the text after the sign, and the sign is applied afterwards.
    const char *begin = bytes.constData() + mantissaStart;
    const auto [end, error] = std::from_chars(begin, bytes.constData() + n, value);
    if (error == std::errc::result_out_of_range) {
        // Too small reads as zero, too large is not a finite number.
        const bool tooSmall = exponent < 0 || (exponent == 0 && !wholeNonZero);
        return tooSmall ? (negative ? -0.0 : 0.0) : notANumber;
    }
    // Any other error, or a parse that stops before the end, counts as not a number.
    if (error != std::errc() || end != bytes.constData() + n)
        return notANumber;
    return negative ? -value : value;
}

double toNumber(const QVariant &value, double fallback) {
    const int type = value.metaType().id();
    if (type == QMetaType::UnknownType || type == QMetaType::Nullptr || type == QMetaType::Void)
        return fallback;
    if (type == QMetaType::QString || type == QMetaType::QByteArray) {
        const QString text = value.toString();
        // An empty string gives the fallback, while a string of only spaces reaches parseDecimal
        // and reads as 0.
        if (text.isEmpty())
            return fallback;
        return finiteOr(parseDecimal(text), fallback);
    }
    if (type == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (isNumberType(type))
        return finiteOr(value.toDouble(), fallback);
    // A QJSValue from QML is unwrapped: undefined and null give the fallback, and anything else is
    // turned into a variant and converted again.
    if (type == qMetaTypeId<QJSValue>()) {
        const auto js = value.value<QJSValue>();
        if (js.isUndefined() || js.isNull())
            return fallback;
        return toNumber(js.toVariant(), fallback);
    }
    if (type == QMetaType::QJsonValue)
        return toNumber(value.toJsonValue(), fallback);
    return fallback;
}

QString jsonText(const QJsonValue &value) {
    if (value.isString())
        return value.toString();
    // Shortest round-trip digits in fixed notation, so 12.5 becomes "12.5". Bools, null, arrays
    // and objects give empty text.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    return {};
}

double toNumber(const QJsonValue &value, double fallback) {
    switch (value.type()) {
    case QJsonValue::Double:
        return finiteOr(value.toDouble(), fallback);
    case QJsonValue::String:
        // Strings go through the variant path, so an empty string gives the fallback here too.
        return toNumber(QVariant(value.toString()), fallback);
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return fallback;
    }
}

double typedDecimal(QStringView text) {
    // Matches only the leading number, so "12abc" reads as 12 and "abc" as 0. ".5" is accepted,
    // and an exponent is taken only when digits follow it. An out-of-range match such as "1e400"
    // reads as 0.
    static const QRegularExpression leading(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)"));
    const QRegularExpressionMatch match = leading.match(text);
    return match.hasMatch() ? finiteOr(parseDecimal(match.capturedView(0)), 0) : 0;
}

double typedWhole(QStringView text) {
    // Whole digits only: "12.9" reads as 12 and "-3x" as -3.
    static const QRegularExpression leading(QStringLiteral(R"(^\s*[+-]?\d+)"));
    const QRegularExpressionMatch match = leading.match(text);
    return match.hasMatch() ? finiteOr(parseDecimal(match.capturedView(0)), 0) : 0;
}

} // namespace tavel::core

namespace tavel::core {

std::optional<int> flooredInt(double value) {
    // Floors first, so 2.7 gives 2 and -2.3 gives -3. NaN, infinities and values outside the int
    // range give nothing.
    const double floored = std::floor(value);
    // Compared as doubles, which hold every int exactly.
    if (!std::isfinite(floored) || floored < double(std::numeric_limits<int>::min()) ||
        floored > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(floored);
}

} // namespace tavel::core
