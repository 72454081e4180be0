#pragma once

#include <array>
#include <string_view>

/// The accounts `--demo` creates. Tests, scripts and the README take them from here so they stay
/// in step with the seed.
namespace devserver::demo {

inline constexpr std::string_view kShopTenant = "Sharma General Store";
inline constexpr std::string_view kSecondTenant = "Kaveri Traders";

struct Account {
    std::string_view tenant;
    std::string_view email;
    std::string_view password;
    std::string_view role;
    std::string_view fullName;
};

inline constexpr Account kShopOwner{kShopTenant, "owner@sharmastore.in", "Sharma@Owner1", "owner",
                                    "Rajesh Sharma"};
inline constexpr Account kShopAdmin{kShopTenant, "admin@sharmastore.in", "Sharma@Admin1", "admin",
                                    "Priya Sharma"};
inline constexpr Account kShopManager{kShopTenant, "manager@sharmastore.in", "Sharma@Manager1",
                                      "manager", "Anil Kulkarni"};
inline constexpr Account kShopStaff{kShopTenant, "staff@sharmastore.in", "Sharma@Staff1", "staff",
                                    "Sunita Pawar"};
inline constexpr Account kSecondOwner{kSecondTenant, "owner@kaveritraders.in", "Kaveri@Owner1",
                                      "owner", "Lakshmi Gowda"};

inline constexpr std::array<Account, 5> kAccounts{kShopOwner, kShopAdmin, kShopManager, kShopStaff,
                                                  kSecondOwner};

} // namespace devserver::demo
