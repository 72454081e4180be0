#include "devserver/Permissions.h"

#include <algorithm>
#include <array>

namespace devserver {

namespace {

constexpr std::array<std::string_view, 4> kRoles{"owner", "admin", "manager", "staff"};

std::vector<std::string> listOf(std::initializer_list<std::string_view> names) {
    return {names.begin(), names.end()};
}

} // namespace

const std::vector<std::string> &allPermissions() {
    static const std::vector<std::string> all = listOf({
        "products:create",
        "products:edit",
        "products:delete",
        "sales:create",
        "sales:view",
        "purchases:create",
        "purchases:view",
        "returns:create",
        "reports:view",
        "reports:export",
        "intelligence:access",
        "employees:manage",
        "settings:modify",
        "users:manage",
        "suppliers:manage",
        "customers:manage",
    });
    return all;
}

bool isKnownPermission(std::string_view permission) {
    const auto &all = allPermissions();
    return std::find(all.begin(), all.end(), permission) != all.end();
}

bool isKnownRole(std::string_view role) {
    return std::find(kRoles.begin(), kRoles.end(), role) != kRoles.end();
}

std::vector<std::string> roleDefaults(std::string_view role) {
    if (role == "owner")
        return allPermissions();
    if (role == "admin") {
        std::vector<std::string> list;
        for (const auto &p : allPermissions())
            if (p != "settings:modify" && p != "users:manage")
                list.push_back(p);
        return list;
    }
    if (role == "manager")
        return listOf({"sales:create", "sales:view", "purchases:create", "purchases:view",
                       "returns:create", "reports:view", "intelligence:access", "suppliers:manage",
                       "customers:manage"});
    return listOf({"sales:create", "sales:view"});
}

std::vector<std::string> effectivePermissions(std::string_view role,
                                              const std::optional<std::vector<std::string>> &own) {
    if (own && !own->empty())
        return *own;
    return roleDefaults(role);
}

} // namespace devserver
