#pragma once

#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>

namespace tavel::core {

/// An amount of rupees held as whole paise.
///
/// Counter figures are compared and shown to the paisa; kept as binary fractions of a rupee they
/// drift by fractions of a paisa (84.75 + 18 % GST comes to 100.00499… rather than 100.005), so a
/// figure rounded for display and the same figure compared unrounded disagree. Here every amount
/// is a whole number of paise, rounded half away from zero wherever a rupee value has to be cut
/// to the paisa: the same rounding the back end applies when it prices a bill.
class Money {
public:
    constexpr Money() = default;

    static constexpr Money fromPaise(std::int64_t paise) { return Money(paise); }
    /// The nearest paisa, halves away from zero; not-a-number and infinities are 0.
    static Money fromRupees(double rupees);
    /// A plain decimal text ("84.75", "-3", " 12.5 ", ".5"), read digit by digit, never through
    /// a double. More than two decimals are rounded to the paisa, halves away from zero.
    /// Nothing else may stand in the text; nullopt when it is not such a number or too large.
    static std::optional<Money> parse(QStringView text);
    /// The decimal number at the start of `text` ("12abc" is 12), 0 when there is none: how a
    /// typed amount is read.
    static Money read(QStringView text);

    constexpr std::int64_t paise() const { return m_paise; }
    /// In rupees, the nearest double: a JSON number written from it has at most two decimals.
    double rupees() const { return double(m_paise) / 100.0; }
    /// Two decimals, no grouping: "1234.50", "-3.00".
    QString text() const;
    /// As the interface shows money: "₹" directly followed by text(): "₹1234.50", "₹-3.00".
    QString shown() const { return QStringLiteral("₹") + text(); }

    /// This amount `quantity` times.
    constexpr Money times(std::int64_t quantity) const { return Money(m_paise * quantity); }
    /// `rate` percent of this amount, to the nearest paisa (halves away from zero). Exact for
    /// rates of up to four decimals.
    Money percent(double rate) const;
    /// Up to the next whole multiple of `step` (a positive amount); itself when already one.
    Money roundedUpTo(Money step) const;

    constexpr bool isZero() const { return m_paise == 0; }
    constexpr bool isPositive() const { return m_paise > 0; }

    constexpr Money operator+(Money other) const { return Money(m_paise + other.m_paise); }
    constexpr Money operator-(Money other) const { return Money(m_paise - other.m_paise); }
    constexpr Money &operator+=(Money other) {
        m_paise += other.m_paise;
        return *this;
    }
    constexpr Money &operator-=(Money other) {
        m_paise -= other.m_paise;
        return *this;
    }
    constexpr auto operator<=>(const Money &) const = default;

private:
    constexpr explicit Money(std::int64_t paise)
        : m_paise(paise) {}

    std::int64_t m_paise = 0;
};

constexpr Money max(Money a, Money b) {
    return a < b ? b : a;
}
constexpr Money min(Money a, Money b) {
    return a < b ? a : b;
}

} // namespace tavel::core
