#pragma once

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

/// What an injected fault does to a matching request.
enum class FaultMode {
    Delay,      // wait `delayMs`, then answer normally
    DropBefore, // close the connection without applying the request
    DropAfter,  // apply the request, then close the connection without an answer
    Status,     // answer `status` with `body` instead of handling the request
    Malformed,  // answer 200 with a body that is not JSON (an HTML error page)
    Hang,       // never answer; the connection is closed when the server stops
    MalformedAfter, // apply the request, then answer 200 with a body that is not JSON
};

std::optional<FaultMode> faultModeFromName(std::string_view name);
std::string_view faultModeName(FaultMode mode);

struct Fault {
    /// An exact path ("/api/v1/sales"), or a prefix ending in "*" ("/api/v1/*", "*" for all).
    std::string path;
    FaultMode mode = FaultMode::Status;
    /// Waited before any mode acts (the whole effect of "delay").
    int delayMs = 0;
    /// For "status"; the body is sent as it stands (JSON when it parses as JSON).
    int status = 500;
    std::string body;
    /// Only requests of this method, when not empty ("GET", "POST", ...).
    std::string method;
    /// How many more requests it applies to; negative for every request until cleared.
    int remaining = -1;

    /// Reads the wire form {"path","mode","delay_ms","status","body","method","count"}; throws
    /// HttpError 400 when it is not usable.
    static Fault fromJson(const nlohmann::json &json);
    nlohmann::json toJson() const;
};

/// The faults a server started in fault mode applies, one per path. Thread-safe.
class FaultTable {
public:
    /// Adds a fault, replacing one set earlier for the same path and method.
    void set(Fault fault);
    void remove(std::string_view path);
    void clear();
    std::vector<Fault> list() const;

    /// The fault for a request, counting one use. An exact path wins over a prefix; of two
    /// prefixes the longer wins.
    std::optional<Fault> take(std::string_view method, std::string_view path);

private:
    mutable std::mutex m_mutex;
    std::vector<Fault> m_faults;
};

} // namespace devserver
