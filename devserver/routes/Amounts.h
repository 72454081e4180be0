#pragma once

#include "devserver/Db.h"
#include "devserver/JsonReply.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace devserver {

/// The largest amount taken or summed, in rupees: ₹9,999,999,999,999.99, as the client's. A sale
/// whose figures would pass it is refused ("Amount too large"); stored figures within it keep
/// every paise sum of a period far inside 64 bits, and the sums are checked all the same.
constexpr double kLargestAmount = 9'999'999'999'999.99;

/// A figure too large to hold; the router answers it with 422 and its message, since it comes
/// from numbers a user gave.
class AmountTooLarge : public std::range_error {
public:
    explicit AmountTooLarge(const std::string &what = "Amount too large")
        : std::range_error(what) {}
};

/// Whether `rupees` is finite and within ±kLargestAmount.
inline bool isAmount(double rupees) {
    return std::isfinite(rupees) && std::abs(rupees) <= kLargestAmount;
}

/// a + b, throwing AmountTooLarge instead of overflowing.
inline std::int64_t checkedAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        throw AmountTooLarge("Amounts too large to add up");
    return sum;
}
inline std::int64_t checkedSub(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        throw AmountTooLarge("Amounts too large to add up");
    return difference;
}

/// `value` × `scale` rounded to a whole number, throwing AmountTooLarge when it is not finite or
/// beyond 64 bits (where converting a double to an integer has no answer).
inline long long scaledWhole(double value, double scale) {
    const double scaled = std::round(value * scale);
    // 2^63 is exactly representable; anything at or past it is not a long long.
    if (!std::isfinite(scaled) || scaled >= 9223372036854775808.0 ||
        scaled < -9223372036854775808.0)
        throw AmountTooLarge();
    return static_cast<long long>(scaled);
}

/// Rupees are kept to the paisa.
inline double roundMoney(double rupees) {
    return std::round(rupees * 100.0) / 100.0 + 0.0; // + 0.0 turns -0 into 0
}

/// `rate` percent of an amount held to the paisa, cut to the paisa with halves away from zero.
/// Worked out in whole paise and ten-thousandths of a percent, so that a tie is seen as a tie:
/// 18 % of 84.75 is 15.255 and becomes 15.26, whatever binary fractions would have made of it.
/// Rates with more than four decimals fall back to rounding the product.
inline double percentOf(double rupees, double rate) {
    if (!isAmount(rupees))
        return roundMoney(rupees * rate / 100.0);
    const long long paise = std::llround(std::abs(rupees) * 100.0);
    const double scaled = std::abs(rate) * 10000.0;
    const double units = std::round(scaled);
    long long result = 0;
    if (std::isfinite(scaled) && std::abs(scaled - units) < 1e-6 && units < 1e9) {
        constexpr long long per = 1'000'000;
        const auto u = static_cast<long long>(units);
        result = (paise / per) * u + ((paise % per) * u + per / 2) / per;
    } else {
        return roundMoney(rupees * rate / 100.0);
    }
    const bool negative = (rupees < 0) != (rate < 0);
    return static_cast<double>(negative ? -result : result) / 100.0 + 0.0;
}

/// Rupees as whole paise, and back. A figure beyond 64 bits of paise (or not finite) throws
/// AmountTooLarge rather than becoming an unspecified number.
inline long long paiseOf(double rupees) {
    return scaledWhole(rupees, 100.0);
}
inline double rupeesOf(long long paise) {
    return static_cast<double>(paise) / 100.0 + 0.0;
}

/// Money is stored in whole paise, in INTEGER columns whose names end in `_paise`; the wire
/// carries rupees as JSON numbers (12550 paise travel as 125.5). These two are the only ways
/// between them for stored amounts.

/// A paise column of `row` as the rupees the wire carries; null when the column is null. A
/// column whose name does not say paise is refused (std::logic_error), so that a rupee column
/// can never be read as paise.
inline nlohmann::json rupeesJson(const Row &row, std::string_view paiseColumn) {
    if (!paiseColumn.ends_with("_paise"))
        throw std::logic_error("Not a paise column: " + std::string(paiseColumn));
    if (row.isNull(paiseColumn))
        return nullptr;
    return rupeesOf(row.integer(paiseColumn));
}

/// The most a single amount may be: ₹1,000 crore.
inline constexpr double kMaxRupees = 1e10;

/// An amount in rupees sent on the wire (a number or a numeric text) as whole paise, halves away
/// from zero. HttpError 400 "<field> must be an amount in rupees" for anything else, or for more
/// than kMaxRupees either way.
inline std::int64_t paiseFrom(const nlohmann::json &value, std::string_view field) {
    const auto rupees = numberFrom(value);
    if (!rupees || !std::isfinite(*rupees) || std::abs(*rupees) > kMaxRupees)
        throw HttpError::badRequest(std::string(field) + " must be an amount in rupees");
    return paiseOf(*rupees);
}

/// The same for a member of `object` that may be absent or null (nullopt then).
inline std::optional<std::int64_t> optionalPaiseFrom(const nlohmann::json &object,
                                                     std::string_view field) {
    const auto it = object.find(std::string(field));
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return paiseFrom(*it, field);
}

/// `amount` × `part` ÷ `whole`, rounded with halves up, in whole numbers (paise, thousandths of a
/// unit), for a part no larger than the whole. Worked out as whole multiples of `whole` plus the
/// rest, so that no product leaves the 64-bit range for wholes up to three billion; beyond that,
/// or outside these bounds, it falls back to long double.
inline long long shareOf(long long amount, long long part, long long whole) {
    constexpr long long kSafeWhole = 3'000'000'000;
    if (whole <= 0)
        return 0;
    if (amount < 0 || part < 0 || part > whole || whole > kSafeWhole)
        return std::llround(static_cast<long double>(amount) * part / whole);
    const long long scaled = (amount % whole) * part;
    long long result = (amount / whole) * part + scaled / whole;
    if (2 * (scaled % whole) >= whole)
        ++result;
    return result;
}

/// Quantities are kept to three decimals (grams, millilitres).
inline double roundQty(double quantity) {
    return std::round(quantity * 1000.0) / 1000.0 + 0.0;
}

/// "12" for whole numbers, "2.5" otherwise: for messages.
inline std::string qtyText(double quantity) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", quantity);
    std::string text = buf;
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    return text;
}

/// Whole paise as rupees with two decimals and no grouping: -125050 is "-1250.50". For files
/// read by other programs (GST portal, Tally).
inline std::string paiseText(std::int64_t paise) {
    char text[40];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", paise < 0 ? "-" : "",
                  static_cast<long long>(std::llabs(paise) / 100),
                  static_cast<long long>(std::llabs(paise) % 100));
    return text;
}

/// "₹1,250.50" is the client's business; messages from here say "₹1250.50".
inline std::string moneyText(double rupees) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "\u20b9%.2f", rupees);
    return buf;
}

} // namespace devserver
