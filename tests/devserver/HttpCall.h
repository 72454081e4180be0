#pragma once

// A call to the local back end over HTTP, as the back-end tests make them, and what came back.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QString>

#include <optional>
#include <string>

namespace devtest {

using nlohmann::json;

/// A JSON value as text: a string as it is, anything else as its JSON.
inline QString qs(const json &j) {
    return QString::fromStdString(j.is_string() ? j.get<std::string>() : j.dump());
}

struct Answer {
    int status = 0; ///< 0 when no answer came
    std::string body;
    json parsed; ///< discarded when the body is not JSON
    bool replayed = false; ///< the answer of an earlier call with the same idempotency key
    std::string contentType;

    const json &data() const { return parsed["data"]; }
    QString message() const { return qs(parsed.value("message", std::string())); }
};

/// GET, POST, PUT (`body` sent as JSON) or DELETE on the back end at `port`, signed in with
/// `token` (no Authorization header when it is empty).
inline Answer call(int port, const std::string &method, const std::string &path,
                   const std::string &token, const std::optional<json> &body = std::nullopt,
                   int timeoutSeconds = 10) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(timeoutSeconds, 0);
    httplib::Headers headers;
    if (!token.empty())
        headers.emplace("Authorization", "Bearer " + token);
    const std::string text = body ? body->dump() : "";
    const httplib::Result result =
        method == "POST"     ? client.Post(path, headers, text, "application/json")
        : method == "PUT"    ? client.Put(path, headers, text, "application/json")
        : method == "DELETE" ? client.Delete(path, headers)
                             : client.Get(path, headers);
    Answer a;
    if (!result)
        return a;
    a.status = result->status;
    a.body = result->body;
    a.parsed = json::parse(a.body, nullptr, false);
    a.replayed = result->get_header_value("Idempotent-Replayed") == "true";
    a.contentType = result->get_header_value("Content-Type");
    return a;
}

} // namespace devtest
