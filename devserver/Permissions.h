#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

/// The sixteen permission strings, in their canonical order.
const std::vector<std::string> &allPermissions();

bool isKnownPermission(std::string_view permission);
bool isKnownRole(std::string_view role);

/// The default list of a role ("owner", "admin", "manager", "staff"); an unknown role gets the
/// staff list.
std::vector<std::string> roleDefaults(std::string_view role);

/// What a user may do: an explicit non-empty list replaces the role defaults entirely.
std::vector<std::string> effectivePermissions(std::string_view role,
                                              const std::optional<std::vector<std::string>> &own);

} // namespace devserver
