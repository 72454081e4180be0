/*
 * Reads a request's query parameters into typed values: single days, a from/to period and a
 * limit/offset page. An empty or absent parameter means "not given", and text that is present but
 * cannot be read throws a bad-request HttpError. pagination puts a page and a total into JSON.
 */
#include "devserver/routes/Query.h"

#include "devserver/JsonReply.h"
#include "devserver/Router.h"

#include <charconv>

namespace devserver::query {

namespace {

constexpr std::int64_t kMaxOffset = 100'000'000;

/// A whole number from 0 to `max` written in digits only; nullopt otherwise.
std::optional<std::int64_t> count(const std::string &text, std::int64_t max) {
    // The cap of 12 digits keeps any accepted text far inside int64, so the parse cannot overflow.
    // Only digits pass, which rejects signs, spaces and an empty string.
    if (text.empty() || text.size() > 12 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    std::int64_t value = 0;
    // The result is not checked because the text is already known to be 1 to 12 digits. For
    // example, "007" parses to 7.
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value > max)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<businessday::Day> day(const Call &call, const std::string &key) {
    const std::string text = call.query(key);
    // A missing day is not an error; it leaves that end of the period open.
    if (text.empty())
        return std::nullopt;
    const auto parsed = businessday::parse(text);
    if (!parsed)
        throw HttpError::badRequest(key + " must be a date written YYYY-MM-DD");
    return parsed;
}

businessday::Period period(const Call &call) {
    // Each bound is read on its own, so either one, both or neither may be open.
    return {day(call, "from"), day(call, "to")};
}

Page page(const Call &call, std::int64_t defaultLimit, std::int64_t maxLimit) {
    Page p{defaultLimit, 0};
    if (const std::string limit = call.query("limit"); !limit.empty()) {
        const auto value = count(limit, maxLimit);
        // Zero passes count but is still refused. With a maxLimit of 500, both "0" and "501"
        // throw.
        if (!value || *value == 0)
            throw HttpError::badRequest("limit must be a whole number from 1 to " +
                                        std::to_string(maxLimit));
        p.limit = *value;
    }
    if (const std::string offset = call.query("offset"); !offset.empty()) {
        const auto value = count(offset, kMaxOffset);
        if (!value)
            throw HttpError::badRequest("offset must be a whole number from 0 to " +
                                        std::to_string(kMaxOffset));
        p.offset = *value;
    }
    return p;
}

nlohmann::json pagination(const Page &page, std::int64_t total) {
    return {{"total", total}, {"limit", page.limit}, {"offset", page.offset}};
}

} // namespace devserver::query
