#include "devserver/Accounts.h"
#include "devserver/BusinessDay.h"
#include "devserver/Db.h"
#include "devserver/DemoAccounts.h"
#include "devserver/JsonReply.h"
#include "devserver/Router.h"
#include "devserver/routes/Amounts.h"
#include "devserver/routes/Routes.h"
#include "devserver/routes/Warehouses.h"
#include "devserver/stock/Locations.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace devserver {

namespace {

constexpr std::size_t kMaxBatchNumber = 100;
constexpr double kMaxQuantity = 1e9;
constexpr double kMaxAmount = 1e12;

std::string trimmed(const std::string &text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

Value optionalNumber(const nlohmann::json &body, const std::string &key, double max,
                     bool money) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null() || (it->is_string() && trimmed(it->get<std::string>()).empty()))
        return nullptr;
    const auto n = numberFrom(*it);
    if (!n || *n < 0 || *n > max)
        throw HttpError::badRequest(key + " must be a number of 0 or more");
    return money ? std::round(*n * 100.0) / 100.0 : std::round(*n * 1000.0) / 1000.0;
}

std::optional<businessday::Day> optionalDay(const nlohmann::json &body, const std::string &key) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null() || (it->is_string() && it->get<std::string>().empty()))
        return std::nullopt;
    const auto day = it->is_string() ? businessday::parse(it->get<std::string>()) : std::nullopt;
    if (!day)
        throw HttpError::badRequest(key + " must be a date written YYYY-MM-DD");
    return day;
}

std::optional<std::int64_t> optionalId(const nlohmann::json &body, const std::string &key) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null() || (it->is_string() && it->get<std::string>().empty()))
        return std::nullopt;
    const auto id = idFrom(*it);
    if (!id)
        throw HttpError::badRequest(key + " must be an id");
    return id;
}

nlohmann::json numberOrNull(const Row &row, const char *column) {
    return row.isNull(column) ? nlohmann::json(nullptr) : nlohmann::json(row.real(column));
}

nlohmann::json textOrNull(const Row &row, const char *column) {
    return row.isNull(column) ? nlohmann::json(nullptr) : nlohmann::json(row.text(column));
}

constexpr const char *kBatchSelect =
    "SELECT b.id, b.batch_number, b.product_id, b.warehouse_id, b.manufacturing_date, "
    "b.expiry_date, b.quantity, b.cost_price_paise, b.mrp_paise, b.created_at, "
    "p.name AS product_name, "
    "p.sku, w.name AS warehouse_name FROM batches b JOIN products p ON p.id = b.product_id "
    "LEFT JOIN warehouses w ON w.id = b.warehouse_id WHERE b.tenant_id = ?";

nlohmann::json batchOf(const Row &row) {
    return {{"id", idText(row.integer("id"))},
            {"batch_number", row.text("batch_number")},
            {"product_id", idText(row.integer("product_id"))},
            {"product_name", row.text("product_name")},
            {"sku", row.text("sku")},
            {"warehouse_id", row.isNull("warehouse_id")
                                 ? nlohmann::json(nullptr)
                                 : nlohmann::json(idText(row.integer("warehouse_id")))},
            {"warehouse_name", textOrNull(row, "warehouse_name")},
            {"manufacturing_date", textOrNull(row, "manufacturing_date")},
            {"expiry_date", textOrNull(row, "expiry_date")},
            {"quantity", numberOrNull(row, "quantity")},
            {"cost_price", rupeesJson(row, "cost_price_paise")},
            {"mrp", rupeesJson(row, "mrp_paise")},
            {"created_at", row.text("created_at")}};
}

struct NewBatch {
    std::int64_t productId = 0;
    std::string batchNumber;
    std::optional<std::int64_t> warehouseId;
    std::optional<businessday::Day> made;
    std::optional<businessday::Day> expires;
    Value quantity = nullptr;
    Value costPrice = nullptr;
    Value mrp = nullptr;
};

/// A batch entry names the lot that stock already at the warehouse belongs to: it may take no
/// more than the stock there that is in no batch yet (the goods came in by a purchase or an
/// adjustment, which is what the books count).
std::int64_t insertBatch(Db &db, std::int64_t tenantId, const NewBatch &b) {
    return db.transaction([&] {
        const auto product = db.queryOne(
            "SELECT name FROM products WHERE tenant_id = ? AND id = ?", {tenantId, b.productId});
        if (!product)
            throw HttpError::badRequest("Product not found", "PRODUCT_NOT_FOUND");
        const std::int64_t warehouseId = stock::warehouseOrMain(db, tenantId, b.warehouseId);
        if (stock::findBatch(db, tenantId, warehouseId, b.productId, b.batchNumber))
            throw HttpError::conflict("Batch " + b.batchNumber +
                                          " already exists for this product and warehouse",
                                      "DUPLICATE_BATCH");
        const double quantity = std::holds_alternative<double>(b.quantity)
                                    ? std::get<double>(b.quantity)
                                    : 0.0;
        const double loose = roundQty(stock::heldIn(db, tenantId, warehouseId, b.productId) -
                                      stock::batchedIn(db, tenantId, warehouseId, b.productId));
        if (quantity > 0 && quantity > loose + 1e-9) {
            const auto where = db.queryOne("SELECT name FROM warehouses WHERE id = ?",
                                           {warehouseId});
            throw HttpError::badRequest(
                "Only " + qtyText(std::max(loose, 0.0)) + " of " + product->text("name") +
                    " in " + where->text("name") +
                    " is in no batch yet; record the purchase or a stock adjustment first",
                "INSUFFICIENT_STOCK");
        }
        const auto day = [](const std::optional<businessday::Day> &d) {
            return d ? std::optional(businessday::text(*d)) : std::nullopt;
        };
        const auto money = [](const Value &v) -> std::optional<std::int64_t> {
            if (!std::holds_alternative<double>(v))
                return std::nullopt;
            return paiseOf(std::get<double>(v));
        };
        return stock::addToBatch(db, tenantId, warehouseId, b.productId,
                                 {b.batchNumber, day(b.made), day(b.expires), money(b.costPrice),
                                  money(b.mrp)},
                                 quantity);
    });
}

NewBatch readBatch(const nlohmann::json &body) {
    NewBatch b;
    const auto product = optionalId(body, "product_id");
    if (!product)
        throw HttpError::badRequest("product_id is required");
    b.productId = *product;
    const auto number = body.find("batch_number");
    if (number != body.end() && !number->is_string() && !number->is_null())
        throw HttpError::badRequest("batch_number must be a text");
    b.batchNumber = number == body.end() || number->is_null() ? "" : trimmed(number->get<std::string>());
    if (b.batchNumber.empty())
        throw HttpError::badRequest("Batch number is required");
    if (b.batchNumber.size() > kMaxBatchNumber)
        throw HttpError::badRequest("batch_number must be at most 100 characters");
    b.warehouseId = optionalId(body, "warehouse_id");
    b.made = optionalDay(body, "manufacturing_date");
    b.expires = optionalDay(body, "expiry_date");
    if (b.made && b.expires && *b.expires < *b.made)
        throw HttpError::badRequest("expiry_date must not be before manufacturing_date");
    b.quantity = optionalNumber(body, "quantity", kMaxQuantity, false);
    b.costPrice = optionalNumber(body, "cost_price", kMaxAmount, true);
    b.mrp = optionalNumber(body, "mrp", kMaxAmount, true);
    return b;
}

} // namespace

namespace batches {

void seedDemo(Db &db, Accounts &accounts) {
    const auto tenantId = accounts.findTenant(demo::kShopTenant);
    if (!tenantId || db.queryOne("SELECT id FROM batches WHERE tenant_id = ?", {*tenantId}))
        return;
    const auto mainId = warehouses::ensureMain(db, *tenantId);
    const auto godown =
        db.queryOne("SELECT id FROM warehouses WHERE tenant_id = ? AND code = 'HADAPSAR'",
                    {*tenantId});
    const auto products = db.query("SELECT id, cost_price_paise, mrp_paise FROM products "
                                   "WHERE tenant_id = ? "
                                   "AND category IN ('Dairy', 'Snacks', 'Beverages') "
                                   "ORDER BY id LIMIT 8",
                                   {*tenantId});
    const auto today = businessday::today();
    // Expiry offsets in days from today: one past, one today, a few soon, the rest well ahead;
    // the last has no date at all.
    const int offsets[] = {-6, 0, 4, 12, 26, 75, 180, 0};
    db.transaction([&] {
        for (std::size_t i = 0; i < products.size(); ++i) {
            NewBatch b;
            b.productId = products[i].integer("id");
            char number[32];
            std::snprintf(number, sizeof number, "LOT-%02zu%c%03zu", 24 + i % 3, char('A' + i),
                          100 + 7 * i);
            b.batchNumber = number;
            // Every third lot sits in the godown when the godown holds the product.
            const auto loose = [&](std::int64_t warehouseId) {
                return stock::heldIn(db, *tenantId, warehouseId, b.productId) -
                       stock::batchedIn(db, *tenantId, warehouseId, b.productId);
            };
            b.warehouseId = (i % 3 == 2 && godown && loose(godown->integer("id")) >= 1)
                                ? godown->integer("id")
                                : mainId;
            if (i + 1 < products.size()) {
                b.expires = today + std::chrono::days(offsets[i]);
                b.made = *b.expires - std::chrono::days(120);
            }
            // A lot holds part of the stock there, never more than it.
            b.quantity = std::min(double(12 + 6 * i), std::floor(std::max(loose(*b.warehouseId), 0.0)));
            for (auto [price, column] :
                 {std::pair{&b.costPrice, "cost_price_paise"}, std::pair{&b.mrp, "mrp_paise"}})
                *price = products[i].isNull(column) ? Value(nullptr)
                                                    : Value(rupeesOf(products[i].integer(column)));
            insertBatch(db, *tenantId, b);
        }
    });
}

} // namespace batches

void registerBatchRoutes(Router &router) {
    router.get("/api/v1/batches", Access::needs("reports:view"), [](Call &call) {
        std::string sql = kBatchSelect;
        std::vector<Value> params{call.tenantId()};
        const auto product = optionalId(nlohmann::json{{"v", call.query("product_id")}}, "v");
        if (product) {
            sql += " AND b.product_id = ?";
            params.emplace_back(*product);
        }
        const auto warehouse = optionalId(nlohmann::json{{"v", call.query("warehouse_id")}}, "v");
        if (warehouse) {
            sql += " AND b.warehouse_id = ?";
            params.emplace_back(*warehouse);
        }
        const std::string include = call.query("include_expired");
        if (!include.empty() && include != "true" && include != "false")
            throw HttpError::badRequest("include_expired must be true or false");
        // Days follow the Indian calendar. A batch is expired on its expiry day (no days left),
        // yet that day it is still on the shelf to be sold first: only those past it are hidden.
        if (include != "true") {
            sql += " AND (b.expiry_date IS NULL OR b.expiry_date >= ?)";
            params.emplace_back(businessday::text(businessday::today()));
        }
        std::int64_t limit = 500;
        if (const std::string text = call.query("limit"); !text.empty()) {
            const auto n = idFrom(nlohmann::json(text));
            if (!n || *n > 500)
                throw HttpError::badRequest("limit must be a whole number from 1 to 500");
            limit = *n;
        }
        // First expiry first out; undated batches last.
        sql += " ORDER BY b.expiry_date IS NULL, b.expiry_date, b.id LIMIT ?";
        params.emplace_back(limit);
        nlohmann::json list = nlohmann::json::array();
        for (const auto &row : call.db.query(sql, params))
            list.push_back(batchOf(row));
        call.ok(list);
    });

    router.get("/api/v1/batches/expiry-alert", Access::needs("reports:view"), [](Call &call) {
        std::int64_t days = 30;
        if (const std::string text = call.query("days"); !text.empty()) {
            const auto n = idFrom(nlohmann::json(text));
            if (!n || *n > 3650)
                throw HttpError::badRequest("days must be a whole number from 1 to 3650");
            days = *n;
        }
        const auto today = businessday::today();
        const std::string last = businessday::text(today + std::chrono::days(days));
        nlohmann::json list = nlohmann::json::array();
        // Only what is held counts: a batch sold out or moved away is no longer worth an alert.
        // Already expired batches stay on the list while they still hold stock: they are the
        // most urgent of all.
        for (const auto &row :
             call.db.query(std::string(kBatchSelect) +
                               " AND b.expiry_date IS NOT NULL AND b.expiry_date <= ? "
                               "AND b.quantity > 0 "
                               "ORDER BY b.expiry_date, b.id LIMIT 500",
                           {call.tenantId(), last})) {
            nlohmann::json alert = batchOf(row);
            alert["days_until_expiry"] = businessday::daysBetween(
                today, *businessday::parse(row.text("expiry_date")));
            list.push_back(std::move(alert));
        }
        call.ok(list);
    });

    router.post("/api/v1/batches", Access::needs("products:edit"), [](Call &call) {
        const auto batch = readBatch(call.body());
        const std::int64_t tenantId = call.tenantId();
        warehouses::ensureMain(call.db, tenantId);
        const auto id = insertBatch(call.db, tenantId, batch);
        const auto row = call.db.queryOne(std::string(kBatchSelect) + " AND b.id = ?",
                                          {tenantId, id});
        call.reply({{"success", true}, {"message", "Batch created"}, {"data", batchOf(*row)}}, 201);
    });
}

} // namespace devserver
