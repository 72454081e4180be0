#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace devserver {

class Accounts;
class Db;

/// Products and their stock, as far as the stock-changing calls need them.
namespace stock {

/// A product to put into the catalogue directly (demo data, tests, tools).
struct NewProduct {
    std::string sku;
    std::string name;
    std::optional<std::string> barcode;
    std::string unit = "pcs";
    std::optional<std::string> hsnCode;
    std::optional<std::string> category;
    double gstRate = 18;
    std::optional<double> costPrice;
    std::optional<double> sellingPrice;
    std::optional<double> mrp;
    /// Recorded as an "opening" stock movement when not zero.
    double openingStock = 0;
    bool active = true;
};

/// Adds a product to a tenant's catalogue and answers its id.
std::int64_t createProduct(Db &db, std::int64_t tenantId, const NewProduct &product);

/// The stock on hand of a tenant's product; nullopt when the tenant has no such product.
std::optional<double> stockOf(Db &db, std::int64_t tenantId, std::int64_t productId);

/// Seeds a few products for each demo tenant that has none yet.
void seedDemoProducts(Db &db, Accounts &accounts);

} // namespace stock
} // namespace devserver
