/*
 * Keeps the faults a fault-mode server injects into requests, and turns them to and from their
 * JSON wire form. Fault::fromJson checks and defaults every field before a fault is stored, and
 * toJson writes the same fields back out. FaultTable holds the faults under one mutex: set,
 * remove, clear and list edit or copy the whole set. take picks the closest match for a request
 * and counts one use of it.
 */
#include "devserver/FaultTable.h"

#include "devserver/JsonReply.h"

#include <algorithm>
#include <array>
#include <utility>

namespace devserver {

namespace {

// Both name lookups walk this table, so a mode added to the enum needs a row here or it is named
// "unknown" and cannot be read back.
constexpr std::array<std::pair<FaultMode, std::string_view>, 7> kModes{{
    {FaultMode::Delay, "delay"},
    {FaultMode::DropBefore, "drop_before"},
    {FaultMode::DropAfter, "drop_after"},
    {FaultMode::Status, "status"},
    {FaultMode::Malformed, "malformed"},
    {FaultMode::Hang, "hang"},
    {FaultMode::MalformedAfter, "malformed_after"},
}};

// How well a fault's path matches a request path: 0 for no match, higher for closer matches.
size_t matchScore(const Fault &fault, std::string_view path) {
    const std::string_view pattern = fault.path;
    if (!pattern.empty() && pattern.back() == '*') {
        const auto prefix = pattern.substr(0, pattern.size() - 1);
        return path.substr(0, prefix.size()) == prefix ? prefix.size() + 1 : 0;
    }
    return pattern == path ? std::string_view::npos : 0;
}

// An absent or null field gives the fallback. Any number outside -1 to 86,400,000 is rejected with
// the same message as a non-number.
int intField(const nlohmann::json &json, const char *name, int fallback) {
    const auto it = json.find(name);
    if (it == json.end() || it->is_null())
        return fallback;
    const auto n = numberFrom(*it);
    if (!n || *n < -1 || *n > 86'400'000)
        throw HttpError::badRequest(std::string(name) + " must be a number");
    return static_cast<int>(*n);
}

} // namespace

std::optional<FaultMode> faultModeFromName(std::string_view name) {
    for (const auto &[mode, text] : kModes)
        if (text == name)
            return mode;
    return std::nullopt;
}

std::string_view faultModeName(FaultMode mode) {
    for (const auto &[m, text] : kModes)
        if (m == mode)
            return text;
    return "unknown";
}

Fault Fault::fromJson(const nlohmann::json &json) {
    if (!json.is_object())
        throw HttpError::badRequest("A fault must be a JSON object");
    Fault f;
    const auto path = json.find("path");
    if (path == json.end() || !path->is_string() || path->get<std::string>().empty())
        throw HttpError::badRequest("path is required");
    f.path = path->get<std::string>();
    const auto mode = json.find("mode");
    if (mode == json.end() || !mode->is_string() || !faultModeFromName(mode->get<std::string>()))
        throw HttpError::badRequest(
            "mode must be one of delay, drop_before, drop_after, status, malformed, "
            "malformed_after, hang");
    f.mode = *faultModeFromName(mode->get<std::string>());
    // A negative delay, such as -1, is clamped to 0.
    f.delayMs = std::max(0, intField(json, "delay_ms", 0));
    // The status is range-checked for every mode, not only "status".
    f.status = intField(json, "status", 500);
    if (f.status < 100 || f.status > 599)
        throw HttpError::badRequest("status must be an HTTP status");
    if (const auto body = json.find("body"); body != json.end() && !body->is_null())
        f.body = body->is_string() ? body->get<std::string>() : body->dump();
    // A method that is not a string is ignored, so the fault matches every method.
    if (const auto method = json.find("method"); method != json.end() && method->is_string())
        f.method = method->get<std::string>();
    f.remaining = intField(json, "count", -1);
    // A count of 0 means the same as an absent count: the fault applies to every request until it
    // is cleared.
    if (f.remaining == 0)
        f.remaining = -1;
    return f;
}

nlohmann::json Fault::toJson() const {
    nlohmann::json j{{"path", path},        {"mode", faultModeName(mode)},
                     {"delay_ms", delayMs}, {"status", status},
                     {"body", body},        {"method", method}};
    // Unlimited faults show a null count, matching what fromJson accepts.
    j["count"] = remaining < 0 ? nlohmann::json(nullptr) : nlohmann::json(remaining);
    return j;
}

void FaultTable::set(Fault fault) {
    std::lock_guard lock(m_mutex);
    // Faults for the same path but another method stay in the table, and remove below drops all of
    // them.
    std::erase_if(m_faults,
                  [&](const Fault &f) { return f.path == fault.path && f.method == fault.method; });
    m_faults.push_back(std::move(fault));
}

void FaultTable::remove(std::string_view path) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_faults, [&](const Fault &f) { return f.path == path; });
}

void FaultTable::clear() {
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

std::vector<Fault> FaultTable::list() const {
    std::lock_guard lock(m_mutex);
    return m_faults;
}

std::optional<Fault> FaultTable::take(std::string_view method, std::string_view path) {
    std::lock_guard lock(m_mutex);
    auto best = m_faults.end();
    size_t bestScore = 0;
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (!it->method.empty() && it->method != method)
            continue;
        const size_t score = matchScore(*it, path);
        // The comparison is strict, so on equal scores the earlier entry wins. That happens with
        // one fault for any method and another for "GET" on the same path.
        if (score > bestScore) {
            best = it;
            bestScore = score;
        }
    }
    if (best == m_faults.end())
        return std::nullopt;
    // The copy is taken before the erase, so the last use still returns its fault. Unlimited
    // faults are never decremented.
    Fault found = *best;
    if (best->remaining > 0 && --best->remaining == 0)
        m_faults.erase(best);
    return found;
}

} // namespace devserver
