#pragma once

// Calls to the local back end over HTTP, as another client would make them, for the team and
// employees tests.

#include <QString>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace tavel::testing {

/// A JSON value as text: a text as it is, anything else as JSON.
inline QString text(const nlohmann::json &value) {
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

struct HttpAnswer {
    int status = 0;
    nlohmann::json body;

    QString message() const { return text(body.value("message", std::string())); }
    QString code() const { return text(body.value("code", std::string())); }
    /// The answer's `data`, null when it has none.
    nlohmann::json data() const { return body.is_object() ? body.value("data", nlohmann::json()) : nlohmann::json(); }
};

inline HttpAnswer call(int port, const std::string &method, const std::string &path,
                       const std::string &token,
                       const std::optional<nlohmann::json> &body = std::nullopt) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(10, 0);
    httplib::Headers headers;
    if (!token.empty())
        headers.emplace("Authorization", "Bearer " + token);
    const std::string text = body ? body->dump() : "";
    const httplib::Result result =
        method == "POST"     ? client.Post(path, headers, text, "application/json")
        : method == "PUT"    ? client.Put(path, headers, text, "application/json")
        : method == "DELETE" ? client.Delete(path, headers)
                             : client.Get(path, headers);
    HttpAnswer answer;
    if (!result)
        return answer;
    answer.status = result->status;
    answer.body = nlohmann::json::parse(result->body, nullptr, false);
    return answer;
}

} // namespace tavel::testing
