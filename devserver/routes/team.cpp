#include "devserver/Accounts.h"
#include "devserver/Db.h"
#include "devserver/JsonReply.h"
#include "devserver/Router.h"
#include "devserver/routes/Routes.h"

#include <string>
#include <string_view>

namespace devserver {

namespace {

constexpr std::size_t kMaxText = 200;
constexpr std::size_t kMinPassword = 8;

std::string trimmed(const std::string &text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

std::string stringField(const nlohmann::json &body, const char *key) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw HttpError::badRequest(std::string(key) + " must be a text");
    return it->get<std::string>();
}

/// One "@" with something before it, a dotted domain after it, and no white space: enough to
/// keep out what sign-in could never match.
bool plausibleEmail(std::string_view email) {
    const auto at = email.find('@');
    if (at == 0 || at == std::string_view::npos || email.find('@', at + 1) != std::string_view::npos)
        return false;
    if (email.find_first_of(" \t\r\n") != std::string_view::npos)
        return false;
    const std::string_view domain = email.substr(at + 1);
    const auto dot = domain.find('.');
    return dot != std::string_view::npos && dot > 0 && domain.back() != '.';
}

bool assignable(std::string_view role) {
    return role == "admin" || role == "manager" || role == "staff";
}

nlohmann::json memberOf(const Row &row) {
    nlohmann::json member{{"id", idText(row.integer("id"))},
                          {"full_name", row.text("full_name")},
                          {"email", row.text("email")},
                          {"role", row.text("role")},
                          {"is_active", row.integer("is_active") != 0},
                          {"created_at", row.text("created_at")}};
    if (const auto last = row.optText("last_login_at"))
        member["last_login_at"] = *last;
    return member;
}

/// The member `id` of the caller's tenant that the caller may change: 404 for an id of no
/// member of the tenant, 403 for the owner's row or the caller's own.
Row changeableMember(Call &call) {
    const auto id = idFrom(nlohmann::json(call.pathParam(1)));
    const auto row = id ? call.db.queryOne("SELECT id, role FROM users WHERE tenant_id = ? AND "
                                           "id = ?",
                                           {call.tenantId(), *id})
                        : std::nullopt;
    if (!row)
        throw HttpError::notFound("User not found", "USER_NOT_FOUND");
    if (row->text("role") == "owner")
        throw HttpError::forbidden("The owner's account cannot be changed");
    if (row->integer("id") == call.session().userId)
        throw HttpError::forbidden("You cannot change your own account");
    return *row;
}

} // namespace

void registerTeamRoutes(Router &router) {
    router.get("/api/v1/users", Access::needs("users:manage"), [](Call &call) {
        nlohmann::json list = nlohmann::json::array();
        for (const Row &row :
             call.db.query("SELECT id, full_name, email, role, is_active, created_at, "
                           "last_login_at FROM users WHERE tenant_id = ? ORDER BY id",
                           {call.tenantId()}))
            list.push_back(memberOf(row));
        call.ok(list);
    });

    router.post("/api/v1/users/invite", Access::needs("users:manage"), [](Call &call) {
        const nlohmann::json body = call.body();
        // Sign-in trims and lower-cases the e-mail, so the account is made with it the same way.
        const std::string email = Accounts::normalizeEmail(stringField(body, "email"));
        const std::string fullName = trimmed(stringField(body, "full_name"));
        const std::string role = stringField(body, "role");
        const std::string password = stringField(body, "password");
        if (email.empty() || fullName.empty() || password.empty())
            throw HttpError::badRequest("All fields are required.");
        if (!plausibleEmail(email) || email.size() > kMaxText)
            throw HttpError::badRequest("Enter a valid email address.");
        if (fullName.size() > kMaxText)
            throw HttpError::badRequest("full_name must be at most 200 characters");
        if (password.size() < kMinPassword)
            throw HttpError::badRequest("Password must be at least 8 characters.");
        if (role == "owner")
            throw HttpError::forbidden("The owner role cannot be given");
        if (!assignable(role))
            throw HttpError::badRequest("role must be admin, manager or staff");
        if (call.accounts.findUser(email))
            throw HttpError::badRequest("A user with this email already exists", "EMAIL_TAKEN");
        std::int64_t id = 0;
        try {
            id = call.accounts.createUser(call.tenantId(), email, password, role, std::nullopt,
                                          fullName);
        } catch (const HttpError &error) {
            // Another invitation took the address meanwhile.
            if (error.code() == "EMAIL_TAKEN")
                throw HttpError::badRequest("A user with this email already exists",
                                            "EMAIL_TAKEN");
            throw;
        }
        const auto row = call.db.queryOne("SELECT id, full_name, email, role, is_active, "
                                          "created_at, last_login_at FROM users WHERE id = ?",
                                          {id});
        call.ok(memberOf(*row), 201);
    });

    router.put(R"(/api/v1/users/([^/]+)/role)", Access::needs("users:manage"), [](Call &call) {
        const nlohmann::json body = call.body();
        const Row member = changeableMember(call);
        const std::string role = stringField(body, "role");
        if (role == "owner")
            throw HttpError::forbidden("The owner role cannot be given");
        if (!assignable(role))
            throw HttpError::badRequest("role must be admin, manager or staff");
        call.db.execute("UPDATE users SET role = ? WHERE tenant_id = ? AND id = ?",
                        {role, call.tenantId(), member.integer("id")});
        call.ok({{"id", idText(member.integer("id"))}, {"role", role}});
    });

    router.put(R"(/api/v1/users/([^/]+)/status)", Access::needs("users:manage"), [](Call &call) {
        const nlohmann::json body = call.body();
        const Row member = changeableMember(call);
        const auto active = body.find("is_active");
        if (active == body.end() || !active->is_boolean())
            throw HttpError::badRequest("is_active must be true or false");
        const bool on = active->get<bool>();
        call.db.transaction([&] {
            call.db.execute("UPDATE users SET is_active = ? WHERE tenant_id = ? AND id = ?",
                            {std::int64_t{on}, call.tenantId(), member.integer("id")});
            // A deactivated member is signed out everywhere at once.
            if (!on)
                call.db.execute("DELETE FROM sessions WHERE user_id = ?", {member.integer("id")});
        });
        call.ok({{"id", idText(member.integer("id"))}, {"is_active", on}});
    });
}

} // namespace devserver
