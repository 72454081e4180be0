#pragma once

#include "devserver/BusinessDay.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace devserver {

class Call;

/// Reading the query keys that lists and reports share.
namespace query {

/// A YYYY-MM-DD value naming a real day; nullopt when the key is absent or empty. HttpError 400
/// naming the key otherwise.
std::optional<businessday::Day> day(const Call &call, const std::string &key);

/// The period of the keys `from` and `to`.
businessday::Period period(const Call &call);

struct Page {
    std::int64_t limit = 0;
    std::int64_t offset = 0;
};

/// `limit` (a whole number from 1 to `maxLimit`, `defaultLimit` when absent) and `offset` (a
/// whole number, 0 when absent). HttpError 400 naming the key otherwise.
Page page(const Call &call, std::int64_t defaultLimit, std::int64_t maxLimit);

/// {"total", "limit", "offset"}: `total` counts every row of the list, not only the page's.
nlohmann::json pagination(const Page &page, std::int64_t total);

} // namespace query
} // namespace devserver
