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
///
/// Amounts are held within ±maxPaise. Where a user or the back end supplies a number, or where
/// a result could leave that range (a price times a quantity, a sum of lines), the checked forms
/// below answer nothing instead of a figure, and the caller refuses with tooLarge(): a typed
/// price of ₹9,999,999,999,999 × 10,000 is "Amount too large", never a wrapped negative total.
/// The plain operators are for amounts already known to be in range.
class Money {
public:
    constexpr Money() = default;

    /// The largest amount taken: ₹9,999,999,999,999.99, all that 13 digits before the point
    /// can say. Twice it, or it times a 16-bit quantity... still far inside 64 bits only when
    /// checked, so every step that can grow an amount is checked.
    static constexpr std::int64_t maxPaise = 999'999'999'999'999;
    /// The message for a figure beyond the range.
    static QString tooLarge() { return QStringLiteral("Amount too large"); }

    static constexpr Money fromPaise(std::int64_t paise) { return Money(paise); }
    /// The nearest paisa, halves away from zero; not-a-number and infinities are 0, and so is
    /// anything beyond ±maxPaise (see checkedFromRupees to tell them apart).
    static Money fromRupees(double rupees);
    /// The nearest paisa, or nothing for not-a-number, infinities and amounts beyond ±maxPaise.
    static std::optional<Money> checkedFromRupees(double rupees);
    /// A whole number of paise within ±maxPaise, else nothing.
    static std::optional<Money> checkedFromPaise(std::int64_t paise);
    /// A plain decimal text ("84.75", "-3", " 12.5 ", ".5"), read digit by digit, never through
    /// a double. More than two decimals are rounded to the paisa, halves away from zero.
    /// Nothing else may stand in the text; nullopt when it is not such a number or too large.
    static std::optional<Money> parse(QStringView text);
    /// The decimal number at the start of `text` ("12abc" is 12), 0 when there is none: how a
    /// typed amount is read. An amount too large to hold also reads as 0: see checkedRead.
    static Money read(QStringView text);
    /// The same, but nothing when the text starts with a number too large to hold (more than 13
    /// digits before the point), so the caller can say so rather than take 0.
    static std::optional<Money> checkedRead(QStringView text);

    constexpr std::int64_t paise() const { return m_paise; }
    /// In rupees, the nearest double: a JSON number written from it has at most two decimals.
    double rupees() const { return double(m_paise) / 100.0; }
    /// Two decimals, no grouping: "1234.50", "-3.00".
    QString text() const;
    /// As the interface shows money: "₹" directly followed by text(): "₹1234.50", "₹-3.00".
    QString shown() const { return QStringLiteral("₹") + text(); }

    /// This amount `quantity` times; for results known to be in range.
    constexpr Money times(std::int64_t quantity) const { return Money(m_paise * quantity); }
    /// This amount `quantity` times, or nothing when the result is beyond ±maxPaise.
    std::optional<Money> checkedTimes(std::int64_t quantity) const;
    std::optional<Money> checkedPlus(Money other) const;
    std::optional<Money> checkedMinus(Money other) const;
    /// `rate` percent, or nothing when the rate is not finite or the result beyond ±maxPaise.
    std::optional<Money> checkedPercent(double rate) const;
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
