#include "devserver/Router.h"
#include "devserver/integrations/Scopes.h"

#include "devserver/Accounts.h"
#include "devserver/Db.h"
#include "devserver/JsonReply.h"
#include "devserver/Permissions.h"
#include "devserver/routes/Amounts.h"
#include "devserver/routes/Integrations.h"

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace devserver {

Call::Call(const httplib::Request &req, httplib::Response &res, Services &services,
           std::optional<Session> session, bool bodyNamesQueuedBy)
    : req(req)
    , res(res)
    , db(services.db)
    , accounts(services.accounts)
    , services(services)
    , m_session(std::move(session))
    , m_dropQueuedBy(bodyNamesQueuedBy) {}

const Session &Call::session() const {
    if (!m_session)
        throw HttpError::unauthorized("Authentication required", "TOKEN_MISSING");
    return *m_session;
}

nlohmann::json Call::body() const {
    if (req.body.empty())
        throw HttpError::badRequest("The request has no body: a JSON object is required",
                                    "INVALID_JSON");
    auto json = nlohmann::json::parse(req.body, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        throw HttpError::badRequest("Request body must be a JSON object", "INVALID_JSON");
    if (m_dropQueuedBy)
        json.erase("queued_by");
    return json;
}

std::string Call::pathParam(size_t index) const {
    if (index >= req.matches.size())
        return {};
    return req.matches[index].str();
}

std::string Call::query(const std::string &name) const {
    return req.get_param_value(name);
}

void Call::reply(const nlohmann::json &body, int status) {
    sendJson(res, status, body);
}

void Call::ok(const nlohmann::json &data, int status) {
    reply({{"success", true}, {"data", data}}, status);
}

Router::Router(httplib::Server &http, Services services)
    : m_http(http)
    , m_services(services) {}

std::string Router::bearerToken(const httplib::Request &req) {
    const std::string header = req.get_header_value("Authorization");
    constexpr std::string_view scheme = "Bearer ";
    if (header.size() <= scheme.size())
        return {};
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(header[i])) !=
            std::tolower(static_cast<unsigned char>(scheme[i])))
            return {};
    const auto start = header.find_first_not_of(' ', scheme.size());
    if (start == std::string::npos)
        return {};
    const auto end = header.find_last_not_of(" \t");
    return header.substr(start, end - start + 1);
}

namespace {

/// The rule of a route being registered, checked against what the route itself states.
const RouteRule &ruleFor(const std::string &method, const std::string &pattern,
                         const Access &access) {
    const RouteRule *rule = findRoute(method, pattern);
    if (!rule)
        throw std::logic_error("the route table has no rule for " + method + " " + pattern);
    const bool needsToken = rule->who != RouteRule::Who::Anyone;
    const bool keepsPermission =
        access.permission.empty() ||
        (rule->who == RouteRule::Who::Permission &&
         std::find(rule->anyOf.begin(), rule->anyOf.end(), access.permission) !=
             rule->anyOf.end());
    if (needsToken != access.needsToken || !keepsPermission)
        throw std::logic_error("the route table contradicts the access of " + method + " " +
                               pattern);
    return *rule;
}

HttpError notAllowed(const RouteRule &rule) {
    return HttpError::forbidden("You do not have permission to perform this action (" +
                                rule.permissionText() + " required)");
}

/// The user id a `queued_by` names: a positive whole number, or a text of digits.
std::optional<std::int64_t> userIdOf(const nlohmann::json &value) {
    if (value.is_number_integer() && value.get<std::int64_t>() > 0)
        return value.get<std::int64_t>();
    if (!value.is_string())
        return std::nullopt;
    const auto &text = value.get_ref<const std::string &>();
    if (text.empty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const std::int64_t id = std::stoll(text);
    return id > 0 ? std::optional(id) : std::nullopt;
}

/// The session of the user who queued the operation, when the body names one (see Router).
std::optional<Session> queuedBy(const httplib::Request &req, const Session &caller,
                                const RouteRule &rule, Accounts &accounts) {
    const auto body = nlohmann::json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.contains("queued_by"))
        return std::nullopt; // an unreadable body is the handler's to refuse
    constexpr const char *kNotAUser = "queued_by must be the id of a user of this business";
    if (caller.integrationId != 0)
        throw HttpError::badRequest("queued_by is for operations queued by a signed-in user",
                                    "QUEUED_BY_INVALID");
    const auto id = userIdOf(body["queued_by"]);
    std::optional<Session> maker = id ? accounts.sessionForUser(*id) : std::nullopt;
    if (!maker || maker->tenantId != caller.tenantId)
        throw HttpError::badRequest(kNotAUser, "QUEUED_BY_INVALID");
    if (!rule.allows(maker->permissions))
        throw HttpError::forbidden("The user who queued this operation may not perform it (" +
                                   rule.permissionText() + " required)");
    return maker;
}

} // namespace

std::function<void(const httplib::Request &, httplib::Response &)>
Router::wrap(const std::string &method, const std::string &pattern, const Access &access,
             Handler handler) {
    const RouteRule &rule = ruleFor(method, pattern, access);
    m_registered.push_back(&rule);
    return [this, &rule, handler = std::move(handler)](const httplib::Request &req,
                                                       httplib::Response &res) {
        // The integration whose API key made the call, counted whatever the answer.
        std::optional<std::int64_t> integration;
        std::string failure;
        try {
            std::optional<Session> session;
            bool namesQueuedBy = false;
            if (rule.who != RouteRule::Who::Anyone) {
                const std::string apiKey = req.get_header_value("X-API-Key");
                if (bearerToken(req).empty() && !apiKey.empty()) {
                    session = integrations::authenticateKey(m_services.db, apiKey, req.method,
                                                            integration);
                    // A key reads only what its kind of system needs, whatever the route.
                    if (!integrations::mayRead(session->keyScopes, req.path))
                        throw HttpError::forbidden("This API key may not read this data",
                                                   "API_KEY_SCOPE");
                } else
                    session = m_services.accounts.authenticate(bearerToken(req));
                if (!rule.allows(session->permissions))
                    throw notAllowed(rule);
                if (rule.takesQueuedBy) {
                    if (auto maker = queuedBy(req, *session, rule, m_services.accounts)) {
                        session = std::move(maker);
                        namesQueuedBy = true;
                    }
                }
            }
            Call call(req, res, m_services, std::move(session), namesQueuedBy);
            handler(call);
        } catch (const HttpError &e) {
            failure = e.what();
            sendError(res, e.status(), e.what(), e.code());
            if (e.retryAfter())
                res.set_header("Retry-After", std::to_string(e.retryAfter()->count()));
        } catch (const AmountTooLarge &e) {
            // Figures a user gave that cannot be held or added up: said, never wrapped around.
            failure = e.what();
            sendError(res, 422, e.what(), "AMOUNT_TOO_LARGE");
        } catch (const std::exception &e) {
            // The log line names the route, never the request's headers or body.
            std::fprintf(stderr, "tavel-devserver: %s %s failed: %s\n", req.method.c_str(),
                         req.path.c_str(), e.what());
            failure = "Internal server error";
            sendError(res, 500, "Internal server error", "INTERNAL_ERROR");
        }
        if (integration) {
            try {
                integrations::recordUse(m_services.db, *integration, res.status, failure);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "tavel-devserver: counting a key's use failed: %s\n",
                             e.what());
            }
        }
    };
}

void Router::get(const std::string &pattern, Access access, Handler handler) {
    m_http.Get(pattern, wrap("GET", pattern, access, std::move(handler)));
}
void Router::post(const std::string &pattern, Access access, Handler handler) {
    m_http.Post(pattern, wrap("POST", pattern, access, std::move(handler)));
}
void Router::put(const std::string &pattern, Access access, Handler handler) {
    m_http.Put(pattern, wrap("PUT", pattern, access, std::move(handler)));
}
void Router::patch(const std::string &pattern, Access access, Handler handler) {
    m_http.Patch(pattern, wrap("PATCH", pattern, access, std::move(handler)));
}
void Router::del(const std::string &pattern, Access access, Handler handler) {
    m_http.Delete(pattern, wrap("DELETE", pattern, access, std::move(handler)));
}

} // namespace devserver
