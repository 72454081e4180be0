#include "devserver/JsonReply.h"

#include <httplib.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>

namespace devserver {

HttpError::HttpError(int status, std::string code, const std::string &message)
    : std::runtime_error(message)
    , m_status(status)
    , m_code(std::move(code)) {}

HttpError HttpError::badRequest(const std::string &message, std::string code) {
    return {400, std::move(code), message};
}
HttpError HttpError::unauthorized(const std::string &message, std::string code) {
    return {401, std::move(code), message};
}
HttpError HttpError::forbidden(const std::string &message, std::string code) {
    return {403, std::move(code), message};
}
HttpError HttpError::notFound(const std::string &message, std::string code) {
    return {404, std::move(code), message};
}
HttpError HttpError::conflict(const std::string &message, std::string code) {
    return {409, std::move(code), message};
}

nlohmann::json errorBody(std::string_view message, std::string_view code) {
    return {{"success", false}, {"message", message}, {"error", message}, {"code", code}};
}

void sendJson(httplib::Response &res, int status, const nlohmann::json &body) {
    res.status = status;
    // Replace, not add: a reply written twice must not carry two bodies' worth of headers.
    res.body.clear();
    res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                    "application/json; charset=utf-8");
}

void sendError(httplib::Response &res, int status, std::string_view message,
               std::string_view code) {
    sendJson(res, status, errorBody(message, code));
}

std::string idText(std::int64_t id) {
    return std::to_string(id);
}

std::optional<std::int64_t> idFrom(const nlohmann::json &value) {
    const auto n = numberFrom(value);
    if (!n || *n != std::floor(*n) || *n < 1 || *n > 9e15)
        return std::nullopt;
    return static_cast<std::int64_t>(*n);
}

std::optional<double> numberFrom(const nlohmann::json &value) {
    if (value.is_number())
        return value.get<double>();
    if (!value.is_string())
        return std::nullopt;
    const auto &s = value.get_ref<const std::string &>();
    size_t begin = s.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::nullopt;
    size_t end = s.find_last_not_of(" \t\r\n") + 1;
    const char *first = s.data() + begin;
    if (*first == '+')
        ++first;
    double out = 0;
    const auto [ptr, ec] = std::from_chars(first, s.data() + end, out);
    if (ec != std::errc() || ptr != s.data() + end || !std::isfinite(out))
        return std::nullopt;
    return out;
}

std::string isoFromUnix(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
#ifdef _WIN32
    gmtime_s(&tm, &t);
#else
    gmtime_r(&t, &tm);
#endif
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
    return buf;
}

std::optional<std::int64_t> unixFromIso(std::string_view text) {
    if (text.size() < 20 || text.back() != 'Z' || text[4] != '-' || text[7] != '-' ||
        text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const auto field = [&](std::size_t from, std::size_t length) -> std::optional<int> {
        int value = 0;
        const auto [end, ec] =
            std::from_chars(text.data() + from, text.data() + from + length, value);
        if (ec != std::errc() || end != text.data() + from + length)
            return std::nullopt;
        return value;
    };
    const auto y = field(0, 4), mo = field(5, 2), d = field(8, 2);
    const auto h = field(11, 2), mi = field(14, 2), s = field(17, 2);
    if (!y || !mo || !d || !h || !mi || !s || *h > 23 || *mi > 59 || *s > 60)
        return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year(*y),
                                          std::chrono::month(static_cast<unsigned>(*mo)),
                                          std::chrono::day(static_cast<unsigned>(*d))};
    if (!ymd.ok())
        return std::nullopt;
    const std::int64_t days = std::chrono::sys_days(ymd).time_since_epoch().count();
    return days * 86400 + *h * 3600 + *mi * 60 + *s;
}

std::string isoNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::string text = isoFromUnix(duration_cast<seconds>(now.time_since_epoch()).count());
    char frac[8];
    std::snprintf(frac, sizeof frac, ".%03d", static_cast<int>(ms));
    text.replace(19, 4, frac);
    return text;
}

} // namespace devserver
