#include "Money.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tavel::core {

namespace {

/// More integer digits than this are refused: the paise stay far inside 64 bits, and so do the
/// products taken when a percentage is applied.
constexpr int maxIntegerDigits = 13;

/// n / d, halves away from zero; d > 0, n ≥ 0.
constexpr std::int64_t halfUp(std::int64_t n, std::int64_t d) {
    return (n + d / 2) / d;
}

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

Money Money::fromRupees(double rupees) {
    return checkedFromRupees(rupees).value_or(Money());
}

std::optional<Money> Money::checkedFromRupees(double rupees) {
    const double paise = rupees * 100.0;
    // The same cut as the back end's: the scaled value rounded, halves away from zero. Checked
    // before the conversion: a double beyond the 64-bit range has no integer to become.
    if (!std::isfinite(paise) || std::abs(paise) > double(maxPaise))
        return std::nullopt;
    return checkedFromPaise(std::llround(paise));
}

std::optional<Money> Money::checkedFromPaise(std::int64_t paise) {
    if (paise > maxPaise || paise < -maxPaise)
        return std::nullopt;
    return Money(paise);
}

std::optional<Money> Money::checkedTimes(std::int64_t quantity) const {
    std::int64_t result = 0;
    if (__builtin_mul_overflow(m_paise, quantity, &result))
        return std::nullopt;
    return checkedFromPaise(result);
}

std::optional<Money> Money::checkedPlus(Money other) const {
    std::int64_t result = 0;
    if (__builtin_add_overflow(m_paise, other.m_paise, &result))
        return std::nullopt;
    return checkedFromPaise(result);
}

std::optional<Money> Money::checkedMinus(Money other) const {
    std::int64_t result = 0;
    if (__builtin_sub_overflow(m_paise, other.m_paise, &result))
        return std::nullopt;
    return checkedFromPaise(result);
}

std::optional<Money> Money::checkedPercent(double rate) const {
    if (!std::isfinite(rate) || m_paise > maxPaise || m_paise < -maxPaise)
        return std::nullopt;
    // Estimated first: within the range, percent() works in 64 bits without overflow (its exact
    // path multiplies at most 10^9 by units below 10^9).
    const long double estimate =
        std::abs(static_cast<long double>(m_paise) * static_cast<long double>(rate) / 100.0L);
    if (estimate > static_cast<long double>(maxPaise) + 1.0L)
        return std::nullopt;
    return checkedFromPaise(percent(rate).m_paise);
}

std::optional<Money> Money::parse(QStringView text) {
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    std::int64_t rupees = 0;
    int integerDigits = 0;
    while (i < text.size() && isDigit(text[i])) {
        if (++integerDigits > maxIntegerDigits)
            return std::nullopt;
        rupees = rupees * 10 + (text[i++].unicode() - u'0');
    }
    std::int64_t paise = 0;
    int decimals = 0;
    bool roundUp = false;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            const int digit = text[i++].unicode() - u'0';
            if (decimals < 2)
                paise = paise * 10 + digit;
            else if (decimals == 2)
                roundUp = digit >= 5; // half a paisa or more
            ++decimals;
        }
    }
    if (i != text.size() || integerDigits + decimals == 0)
        return std::nullopt;
    for (int d = std::min(decimals, 2); d < 2; ++d)
        paise *= 10;
    std::int64_t total = rupees * 100 + paise + (roundUp ? 1 : 0);
    return Money(negative ? -total : total);
}

Money Money::read(QStringView text) {
    return checkedRead(text).value_or(Money());
}

std::optional<Money> Money::checkedRead(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < text.size() && isDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == u'.') {
        qsizetype decimals = 0;
        for (qsizetype j = i + 1; j < text.size() && isDigit(text[j]); ++j)
            ++decimals;
        if (digits + decimals > 0)
            i += 1 + decimals, digits += decimals;
    }
    if (digits == 0)
        return Money();
    return parse(text.mid(start, i - start));
}

QString Money::text() const {
    const std::uint64_t magnitude =
        m_paise < 0 ? 0 - std::uint64_t(m_paise) : std::uint64_t(m_paise);
    QString out = m_paise < 0 ? QStringLiteral("-") : QString();
    out += QString::number(magnitude / 100);
    out += u'.';
    const auto fraction = int(magnitude % 100);
    if (fraction < 10)
        out += u'0';
    out += QString::number(fraction);
    return out;
}

Money Money::percent(double rate) const {
    const bool negative = m_paise < 0;
    const std::int64_t magnitude = negative ? -m_paise : m_paise;
    // The rate in ten-thousandths of a percent: a whole number for any rate of up to four
    // decimals, and then paise × rate / 100 = paise × units / 1,000,000 is worked out exactly,
    // in two parts so that nothing overflows.
    const double scaled = std::abs(rate) * 10000.0;
    const double units = std::round(scaled);
    std::int64_t result = 0;
    if (std::isfinite(scaled) && std::abs(scaled - units) < 1e-6 && units < 1e9) {
        constexpr std::int64_t per = 1'000'000;
        const auto u = std::int64_t(units);
        result = (magnitude / per) * u + halfUp((magnitude % per) * u, per);
    } else if (std::isfinite(rate)) {
        result = std::llround(static_cast<long double>(magnitude) * std::abs(rate) / 100.0L);
    }
    return Money((negative != (rate < 0)) ? -result : result);
}

Money Money::roundedUpTo(Money step) const {
    if (step.m_paise <= 0)
        return *this;
    std::int64_t steps = m_paise / step.m_paise;
    if (m_paise % step.m_paise != 0 && m_paise > 0)
        ++steps;
    return Money(steps * step.m_paise);
}

} // namespace tavel::core
