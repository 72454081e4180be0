#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace devserver {

/// The shop's calendar. Every tenant trades in India, so business days (the date of a sale, the
/// financial year of an invoice, the age of an unpaid bill) follow Indian Standard Time, UTC+05:30:
/// a sale at 00:30 on 1 April belongs to the new financial year although it is still 31 March
/// in UTC.
namespace businessday {

using Day = std::chrono::sys_days;

/// The business day of an instant given in Unix seconds.
Day dayOf(std::int64_t unixSeconds);
/// Today's business day.
Day today();
/// The current time in Unix seconds.
std::int64_t nowUnix();

/// "2026-04-01".
std::string text(Day day);
/// Reads a YYYY-MM-DD text naming a real calendar day; nullopt otherwise.
std::optional<Day> parse(std::string_view text);

/// The Indian financial year (April to March) that holds `day`, as "2026-27".
std::string financialYear(Day day);

/// Whole days from `from` to `to` (negative when `to` is earlier).
std::int64_t daysBetween(Day from, Day to);

/// Unix seconds of a wall-clock time in India on `day`.
std::int64_t unixAt(Day day, int hour, int minute);

/// Minutes since midnight in India at an instant given in Unix seconds (0 to 1439).
int minuteOfDay(std::int64_t unixSeconds);

/// Business days from `from` to `to`, both included; an end left open reaches as far as the data
/// does. A period whose end comes before its start holds nothing.
struct Period {
    std::optional<Day> from;
    std::optional<Day> to;

    /// The ends as YYYY-MM-DD texts, an open end as a day before or after any real one, so that
    /// `day_column BETWEEN ? AND ?` with these two selects the period.
    std::string fromText() const;
    std::string toText() const;
};

} // namespace businessday
} // namespace devserver
