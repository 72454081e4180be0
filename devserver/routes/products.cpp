/*
 * Serves the product catalogue over HTTP: listing with filters and optional paging, creating a
 * product, a product's stock history, and lookup by barcode. Helpers at the top turn database rows
 * into the JSON the client reads, and check text, amount and count fields from bodies and query
 * strings. Every query is scoped to the caller's tenant. Callers without reports:view get products
 * without cost_price. createProduct runs its duplicate checks, the insert and any opening purchase
 * inside one transaction, then rereads the row to answer with it.
 */
#include "devserver/Db.h"
#include "devserver/JsonReply.h"
#include "devserver/Router.h"
#include "devserver/routes/Amounts.h"
#include "devserver/routes/Purchases.h"
#include "devserver/routes/Routes.h"
#include "devserver/routes/Stock.h"

#include <cmath>
#include <regex>
#include <string_view>

namespace devserver {

namespace {

// Default length limit for textField when a field sets none.
constexpr std::size_t kMaxText = 200;
// Upper bound amountField allows for any amount or quantity.
constexpr double kMaxAmount = 1e10;

// Shared by creation, listing and barcode lookup, so every query returns each column productJson
// reads.
const char *const kProductColumns =
    "id, tenant_id, sku, barcode, name, description, category, unit, hsn_code, gst_rate, "
    "cost_price_paise, selling_price_paise, mrp_paise, current_stock, is_active, created_at, "
    "updated_at";

/// Amounts travel as texts with two decimals, the way the cloud service's database writes its
/// numeric columns; stock travels as a number. The client reads both forms.
nlohmann::json money(const Row &row, std::string_view column) {
    // A null column stays null. Otherwise it is printed with two decimals, so a rate of 18 goes
    // out as "18.00".
    if (row.isNull(column))
        return nullptr;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", row.real(column));
    return text;
}
// A null price stays null. Otherwise the integer paise go out as text through paiseText.
nlohmann::json priceText(const Row &row, std::string_view paiseColumn) {
    const nlohmann::json rupees = rupeesJson(row, paiseColumn);
    return rupees.is_null() ? rupees : nlohmann::json(paiseText(row.integer(paiseColumn)));
}

nlohmann::json optionalText(const Row &row, std::string_view column) {
    const auto text = row.optText(column);
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

/// Whether the caller may see what goods cost: those who read the reports. Everyone else gets
/// no `cost_price` at all (not a zero), so that the counter never learns the margin.
bool seesCost(Call &call) {
    return call.session().can("reports:view");
}

// Stock goes out as a number and is_active as a boolean. All other amounts are texts or null.
nlohmann::json productJson(const Row &row, bool withCost) {
    nlohmann::json product = {
        {"id", idText(row.integer("id"))},
        {"tenant_id", idText(row.integer("tenant_id"))},
        {"sku", row.text("sku")},
        {"barcode", optionalText(row, "barcode")},
        {"name", row.text("name")},
        {"description", optionalText(row, "description")},
        {"category", optionalText(row, "category")},
        {"unit", row.text("unit")},
        {"hsn_code", optionalText(row, "hsn_code")},
        {"gst_rate", money(row, "gst_rate")},
        {"cost_price", priceText(row, "cost_price_paise")},
        {"selling_price", priceText(row, "selling_price_paise")},
        {"mrp", priceText(row, "mrp_paise")},
        {"current_stock", row.real("current_stock")},
        {"is_active", row.integer("is_active") != 0},
        {"created_at", row.text("created_at")},
        {"updated_at", row.text("updated_at")},
    };
    // The key is removed rather than set to zero or null.
    if (!withCost)
        product.erase("cost_price");
    return product;
}

/// A whole number from a query text; HttpError naming the key otherwise.
std::int64_t queryCount(Call &call, const std::string &key, std::int64_t max) {
    // The pattern allows one to nine digits, so empty, signed, decimal and exponent forms all fail
    // and stoll cannot overflow. Because an empty value fails, callers test for an empty query
    // before calling.
    const std::string text = call.query(key);
    static const std::regex digits("[0-9]{1,9}");
    if (!std::regex_match(text, digits) || std::stoll(text) > max)
        throw HttpError::badRequest(key + " must be a whole number from 0 to " +
                                    std::to_string(max));
    return std::stoll(text);
}

// Text of only whitespace gives an empty string.
std::string trimmed(const std::string &text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

/// A text field of the body, trimmed; nullopt when absent, null or empty.
std::optional<std::string> textField(const nlohmann::json &body, const char *key,
                                     std::size_t maxLength = kMaxText) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw HttpError::badRequest(std::string(key) + " must be a text");
    std::string text = trimmed(it->get<std::string>());
    if (text.size() > maxLength)
        throw HttpError::badRequest(std::string(key) + " must be at most " +
                                    std::to_string(maxLength) + " characters");
    if (text.empty())
        return std::nullopt;
    return text;
}

/// A non-negative amount of the body; nullopt when absent or null.
std::optional<double> amountField(const nlohmann::json &body, const char *key,
                                  std::string_view label) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    const auto value = numberFrom(*it);
    if (!value)
        throw HttpError::badRequest(std::string(label) + " must be a number");
    if (*value < 0)
        throw HttpError::badRequest(std::string(label) + " cannot be negative");
    if (*value > kMaxAmount)
        throw HttpError::badRequest(std::string(label) + " is too large");
    return value;
}

bool isIsoDate(const std::string &text) {
    // Checks the shape and the month and day ranges only, so a 31st of February passes.
    static const std::regex date("[0-9]{4}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])");
    return std::regex_match(text, date);
}

void createProduct(Call &call) {
    const nlohmann::json body = call.body();
    const std::int64_t tenantId = call.tenantId();

    stock::NewProduct p;
    // SKU and barcode are limited to 64 characters, the HSN code to 8 and the unit to 20.
    const auto sku = textField(body, "sku", 64);
    if (!sku)
        throw HttpError::badRequest("SKU is required");
    p.sku = *sku;
    const auto name = textField(body, "name");
    if (!name)
        throw HttpError::badRequest("Product name is required");
    p.name = *name;
    p.barcode = textField(body, "barcode", 64);
    // Without a unit, p.unit keeps whatever NewProduct starts it with, and the piece check below
    // compares against that value.
    if (const auto unit = textField(body, "unit", 20))
        p.unit = *unit;
    p.hsnCode = textField(body, "hsn_code", 8);
    p.category = textField(body, "category", 100);
    const auto gst = amountField(body, "gst_rate", "GST rate");
    if (gst && *gst > 100)
        throw HttpError::badRequest("GST rate must be a percentage from 0 to 100");
    p.gstRate = gst.value_or(0);
    p.costPrice = amountField(body, "cost_price", "Cost price");
    p.sellingPrice = amountField(body, "selling_price", "Selling price");
    p.mrp = amountField(body, "mrp", "MRP");
    const double opening = amountField(body, "initial_stock", "Initial stock").value_or(0);
    // Only products sold in "pcs" need whole stock, so 2.5 pcs is rejected while 2.5 of another
    // unit is accepted.
    if (opening != std::floor(opening) && p.unit == "pcs")
        throw HttpError::badRequest("Initial stock of a product sold in pieces must be whole");
    p.openingStock = opening;

    const bool claimItc = body.value("claim_itc", false) == true;
    std::string purchaseDate;
    std::optional<std::string> invoiceNo;
    if (claimItc) {
        // The date defaults to the first ten characters of isoNow. Dates written YYYY-MM-DD sort
        // as text in date order, so the string comparison rejects later dates.
        purchaseDate = textField(body, "opening_stock_date", 10).value_or(isoNow().substr(0, 10));
        if (!isIsoDate(purchaseDate) || purchaseDate > isoNow().substr(0, 10))
            throw HttpError::badRequest("Purchase date must be a date (YYYY-MM-DD), not later "
                                        "than today");
        invoiceNo = textField(body, "opening_invoice_no", 50);
    }

    // The duplicate checks run in the same transaction as the insert they guard.
    const nlohmann::json answer = call.db.transaction([&] {
        // SKUs must match exactly to clash, while barcodes clash case-insensitively.
        if (call.db.queryOne("SELECT id FROM products WHERE tenant_id = ? AND sku = ?",
                             {tenantId, p.sku}))
            throw HttpError::badRequest("A product with SKU " + p.sku + " already exists",
                                        "DUPLICATE_SKU");
        if (p.barcode && call.db.queryOne("SELECT id FROM products WHERE tenant_id = ? AND "
                                          "barcode = ? COLLATE NOCASE",
                                          {tenantId, *p.barcode}))
            throw HttpError::badRequest("Another product already has barcode " + *p.barcode,
                                        "DUPLICATE_BARCODE");
        const std::int64_t id = stock::createProduct(call.db, tenantId, p);
        // The GST paid on stock bought before the shop started using the program is credited
        // through an opening-balance purchase of that stock.
        if (claimItc && opening > 0 && p.costPrice.value_or(0) > 0 && p.gstRate > 0)
            recordOpeningPurchase(call.db, tenantId, id, opening, *p.costPrice, p.gstRate,
                                  purchaseDate, invoiceNo, call.session().userId);
        // The row is read back so the reply carries values the database filled in, such as the
        // timestamps.
        const auto row = call.db.queryOne(
            std::string("SELECT ") + kProductColumns + " FROM products WHERE id = ?", {id});
        return productJson(*row, seesCost(call));
    });
    call.reply({{"success", true}, {"message", "Product created"}, {"product", answer}}, 201);
}

} // namespace

void registerProductRoutes(Router &router) {
    // The catalogue, whole or in pages, in name order so that pages do not overlap.
    router.get("/api/products", Access::signedIn(), [](Call &call) {
        // Each product carries the time of its latest stock movement (null when it has none), so
        // the inventory can show when its stock last changed; the movements' index makes this
        // one step per product.
        std::string sql = std::string("SELECT ") + kProductColumns +
                          ", (SELECT m.created_at FROM stock_movements m WHERE m.tenant_id = "
                          "products.tenant_id AND m.product_id = products.id ORDER BY m.id DESC "
                          "LIMIT 1) AS last_movement FROM products WHERE tenant_id = ?";
        // Parameters are added in the order their placeholders join the SQL: tenant, category,
        // is_active, limit, offset.
        std::vector<Value> params{call.tenantId()};
        if (const std::string category = call.query("category"); !category.empty()) {
            sql += " AND category = ? COLLATE NOCASE";
            params.emplace_back(category);
        }
        if (const std::string active = call.query("is_active"); !active.empty()) {
            if (active != "true" && active != "false")
                throw HttpError::badRequest("is_active must be true or false");
            sql += " AND is_active = ?";
            params.emplace_back(std::int64_t(active == "true"));
        }
        sql += " ORDER BY name COLLATE NOCASE, id";
        // Giving either limit or offset turns on paging. Without both, the whole filtered
        // catalogue is returned.
        const bool paged = !call.query("limit").empty() || !call.query("offset").empty();
        if (paged) {
            // With only an offset, the limit is -1, which SQLite reads as no limit.
            const std::int64_t limit =
                call.query("limit").empty() ? -1 : queryCount(call, "limit", 100000);
            const std::int64_t offset =
                call.query("offset").empty() ? 0 : queryCount(call, "offset", 100000000);
            sql += " LIMIT ? OFFSET ?";
            params.emplace_back(limit);
            params.emplace_back(offset);
        }
        nlohmann::json products = nlohmann::json::array();
        const bool withCost = seesCost(call);
        for (const Row &row : call.db.query(sql, params)) {
            nlohmann::json product = productJson(row, withCost);
            product["last_movement"] = optionalText(row, "last_movement");
            products.push_back(std::move(product));
        }
        // The count covers only the rows of this page, not the whole catalogue.
        const auto count = products.size();
        call.reply({{"success", true}, {"products", std::move(products)}, {"count", count}});
    });

    router.post("/api/products", Access::signedIn(), createProduct);

    // Newest movement first.
    router.get(R"(/api/products/(\d+)/stock-history)", Access::signedIn(), [](Call &call) {
        // stockOf serves as the check that the product exists for this tenant. A malformed id gets
        // the same 404.
        const auto productId = idFrom(call.pathParam(1));
        if (!productId || !stock::stockOf(call.db, call.tenantId(), *productId))
            throw HttpError::notFound("Product not found");
        // Up to 50 movements by default, and at most 1000.
        const std::int64_t limit =
            call.query("limit").empty() ? 50 : queryCount(call, "limit", 1000);
        nlohmann::json history = nlohmann::json::array();
        for (const Row &row : call.db.query(
                 "SELECT id, product_id, event_type, reference_id, delta_qty, stock_after, notes, "
                 "created_at, warehouse_id FROM stock_movements WHERE tenant_id = ? AND "
                 "product_id = ? "
                 "ORDER BY id DESC LIMIT ?",
                 {call.tenantId(), *productId, limit}))
            history.push_back({
                {"id", idText(row.integer("id"))},
                {"product_id", idText(row.integer("product_id"))},
                {"event_type", row.text("event_type")},
                {"reference_id", optionalText(row, "reference_id")},
                {"delta_qty", row.real("delta_qty")},
                {"stock_after", row.real("stock_after")},
                {"notes", optionalText(row, "notes")},
                {"created_at", row.text("created_at")},
                // Where it happened; none for goods lost on the road.
                {"warehouse_id", row.isNull("warehouse_id")
                                     ? nlohmann::json(nullptr)
                                     : nlohmann::json(idText(row.integer("warehouse_id")))},
            });
        call.reply({{"success", true}, {"history", std::move(history)}});
    });

    // The path is percent-decoded before matching, so codes with "/" or spaces arrive whole.
    router.get(R"(/api/products/barcode/(.+))", Access::signedIn(), [](Call &call) {
        // If several products share a barcode, ignoring case, the one with the lowest id is
        // returned.
        const auto row = call.db.queryOne(std::string("SELECT ") + kProductColumns +
                                              " FROM products WHERE tenant_id = ? AND "
                                              "barcode = ? COLLATE NOCASE ORDER BY id LIMIT 1",
                                          {call.tenantId(), call.pathParam(1)});
        if (!row)
            throw HttpError::notFound("No product with barcode " + call.pathParam(1));
        call.reply({{"success", true}, {"product", productJson(*row, seesCost(call))}});
    });
}

} // namespace devserver
