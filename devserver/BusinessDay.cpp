/*
 * Converts between Unix seconds and business days in Indian Standard Time by shifting each instant
 * forward by the fixed +05:30 offset before dividing into days, and back again in unixAt and
 * minuteOfDay. Day texts are YYYY-MM-DD; parse checks both the digits and the calendar before
 * building a day.
 */
#include "devserver/BusinessDay.h"

#include <charconv>
#include <cstdio>

namespace devserver::businessday {

namespace {

constexpr std::int64_t kIstOffsetSeconds = 5 * 3600 + 30 * 60;
constexpr std::int64_t kSecondsPerDay = 86400;

// Division that rounds toward minus infinity, so instants before 1970 land on the earlier day:
// floorDiv(-1, 86400) is -1 where plain division gives 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

} // namespace

Day dayOf(std::int64_t unixSeconds) {
    // Example: 18:30 UTC on 31 March plus 19800 seconds is midnight, so it falls on 1 April.
    return Day(std::chrono::days(floorDiv(unixSeconds + kIstOffsetSeconds, kSecondsPerDay)));
}

std::int64_t nowUnix() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

Day today() {
    return dayOf(nowUnix());
}

std::string text(Day day) {
    const std::chrono::year_month_day ymd(day);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buf;
}

std::optional<Day> parse(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const auto number = [&](std::size_t from, std::size_t length) -> std::optional<int> {
        int value = 0;
        const char *first = text.data() + from;
        const char *last = first + length;
        // Each character must be a digit, because from_chars alone would accept a leading minus
        // such as "-001".
        for (const char *p = first; p != last; ++p)
            if (*p < '0' || *p > '9')
                return std::nullopt;
        std::from_chars(first, last, value);
        return value;
    };
    const auto y = number(0, 4);
    const auto m = number(5, 2);
    const auto d = number(8, 2);
    if (!y || !m || !d)
        return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year(*y),
                                          std::chrono::month(static_cast<unsigned>(*m)),
                                          std::chrono::day(static_cast<unsigned>(*d))};
    // Rejects days that do not exist, so "2026-02-30" gives nullopt.
    if (!ymd.ok())
        return std::nullopt;
    return Day(ymd);
}

std::string financialYear(Day day) {
    const std::chrono::year_month_day ymd(day);
    int start = static_cast<int>(ymd.year());
    // January to March belong to the year begun the April before: 15 February 2027 gives start
    // 2026 and "2026-27".
    if (static_cast<unsigned>(ymd.month()) < 4)
        --start;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d", start, (start + 1) % 100);
    return buf;
}

std::int64_t daysBetween(Day from, Day to) {
    return (to - from).count();
}

std::int64_t unixAt(Day day, int hour, int minute) {
    const std::int64_t midnight =
        static_cast<std::int64_t>(day.time_since_epoch().count()) * kSecondsPerDay;
    // Midnight of the day in UTC seconds minus the offset is midnight in India; hour 0 on 1 April
    // gives 18:30 UTC on 31 March.
    return midnight - kIstOffsetSeconds + hour * 3600 + minute * 60;
}

int minuteOfDay(std::int64_t unixSeconds) {
    const std::int64_t local = unixSeconds + kIstOffsetSeconds;
    // Subtracting the floored day start keeps the remainder within 0 to 86399 even for negative
    // instants.
    return static_cast<int>((local - floorDiv(local, kSecondsPerDay) * kSecondsPerDay) / 60);
}

std::string Period::fromText() const {
    return from ? text(*from) : std::string("0000-01-01");
}

std::string Period::toText() const {
    return to ? text(*to) : std::string("9999-12-31");
}

} // namespace devserver::businessday
