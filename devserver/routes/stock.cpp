/*
 * Records manual stock adjustments and creates products with their opening stock. A POST body is
 * checked by readAdjustment into an Adjustment; applyAdjustment then finds the product and
 * warehouse, enforces the stock check, stores the adjustment row, draws removals from batches,
 * records the stock movement and posts it to the books. The whole call runs inside
 * idempotency::answerOnce, which supplies the key stored with the row. createProduct and the demo
 * seeding share the quantity rounding and price conversion helpers.
 */
#include "devserver/routes/Stock.h"
#include "devserver/Accounts.h"
#include "devserver/Db.h"
#include "devserver/DemoAccounts.h"
#include "devserver/DemoCatalogue.h"
#include "devserver/JsonReply.h"
#include "devserver/Router.h"
#include "devserver/books/Postings.h"
#include "devserver/routes/Amounts.h"
#include "devserver/routes/Idempotency.h"
#include "devserver/routes/Routes.h"
#include "devserver/stock/Locations.h"

#include <array>
#include <cmath>
#include <string_view>
#include <vector>

namespace devserver {

namespace {

// Accepted reason codes with their display labels. Requests must send a code from the left column,
// and stock history shows the label on the right.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kReasons{{
    {"COUNT_CORRECTION", "Count Correction"},
    {"FOUND", "Found Stock"},
    {"DAMAGE", "Damage"},
    {"THEFT", "Theft"},
    {"EXPIRED", "Expired"},
    {"WRITE_OFF", "Write Off"},
    {"OTHER", "Other"},
}};

// Larger magnitudes are rejected before rounding.
constexpr double kMaxQuantity = 1e9;
constexpr std::size_t kMaxNotes = 1000;

// A linear scan; nullopt marks an unknown code, which readAdjustment rejects.
std::optional<std::string_view> reasonLabel(std::string_view reason) {
    for (const auto &[value, label] : kReasons)
        if (value == reason)
            return label;
    return std::nullopt;
}

// Joins the codes in table order, e.g. "COUNT_CORRECTION, FOUND, …", for the error message.
std::string reasonList() {
    std::string list;
    for (const auto &[value, label] : kReasons)
        list += (list.empty() ? "" : ", ") + std::string(value);
    return list;
}

/// Stock figures are kept to three decimals (grams, millilitres) so that sums of fractional
/// quantities do not drift.
double roundQuantity(double q) {
    // For example, 2.0004 becomes 2000.4, rounds to 2000 and gives 2.0; 0.0004 gives 0.
    return std::round(q * 1000.0) / 1000.0;
}

/// "12" for whole numbers, "2.5" otherwise: for messages.
std::string quantityText(double q) {
    // For 2.5, std::to_string yields "2.500000" and the trailing zeros are erased, leaving "2.5".
    // Whole values skip this path, so "12.000000" never loses its last zero and becomes "12.".
    if (q == std::floor(q))
        return std::to_string(static_cast<long long>(q));
    std::string text = std::to_string(q);
    text.erase(text.find_last_not_of('0') + 1);
    return text;
}

// A validated request: quantity is signed and already rounded, and notes is absent rather than
// empty.
struct Adjustment {
    std::int64_t productId;
    double quantity;
    std::string reason;
    std::optional<std::string> notes;
    std::optional<std::int64_t> warehouseId; // MAIN when absent
};

// Checks the fields in order: product_id, quantity, reason, warehouse_id, notes. The first failure
// throws badRequest, and nothing here touches the database.
Adjustment readAdjustment(const nlohmann::json &body) {
    Adjustment a{};
    const auto product = body.find("product_id");
    if (product == body.end() || product->is_null())
        throw HttpError::badRequest("product_id is required");
    const auto productId = idFrom(*product);
    if (!productId)
        throw HttpError::badRequest("product_id must be a product id");
    a.productId = *productId;

    const auto quantity = body.find("quantity");
    const auto q = quantity == body.end() ? std::nullopt : numberFrom(*quantity);
    // Missing, non-numeric, zero and out-of-range quantities all get the same message.
    if (!q || *q == 0 || std::abs(*q) > kMaxQuantity)
        throw HttpError::badRequest("quantity must be a non-zero number (positive to add stock, "
                                    "negative to remove it)");
    a.quantity = roundQuantity(*q);
    // A value such as 0.0004 passes the zero check but rounds to 0, so it gets its own message.
    if (a.quantity == 0)
        throw HttpError::badRequest("quantity is too small (at most three decimals count)");

    const auto reason = body.find("reason");
    if (reason == body.end() || !reason->is_string() ||
        !reasonLabel(reason->get_ref<const std::string &>()))
        throw HttpError::badRequest("reason must be one of " + reasonList());
    a.reason = reason->get<std::string>();

    if (const auto w = body.find("warehouse_id"); w != body.end() && !w->is_null()) {
        a.warehouseId = idFrom(*w);
        if (!a.warehouseId)
            throw HttpError::badRequest("warehouse_id must be a warehouse id");
    }

    if (const auto notes = body.find("notes"); notes != body.end() && !notes->is_null()) {
        if (!notes->is_string())
            throw HttpError::badRequest("notes must be a text");
        if (notes->get_ref<const std::string &>().size() > kMaxNotes)
            throw HttpError::badRequest("notes must be at most 1000 characters");
        // An empty string counts as no notes and is stored as NULL.
        if (!notes->get_ref<const std::string &>().empty())
            a.notes = notes->get<std::string>();
    }
    return a;
}

idempotency::Answer applyAdjustment(Call &call, const nlohmann::json &body,
                                    const std::string &key) {
    // Validation comes first, so a bad body fails before any query runs.
    const Adjustment a = readAdjustment(body);
    const std::int64_t tenantId = call.tenantId();
    const auto product = call.db.queryOne(
        "SELECT id, name, current_stock FROM products WHERE tenant_id = ? AND id = ?",
        {tenantId, a.productId});
    if (!product)
        throw HttpError::badRequest("Product not found: " + idText(a.productId),
                                    "PRODUCT_NOT_FOUND");
    // The count is made at one warehouse: its stock must cover a removal; the total moves with
    // it.
    const std::int64_t warehouseId = stock::warehouseOrMain(call.db, tenantId, a.warehouseId);
    const bool mayGoNegative = stock::negativeStockAllowed(call.db, tenantId);
    const double before = product->real("current_stock");
    const double held = stock::heldIn(call.db, tenantId, warehouseId, a.productId);
    // The check uses the warehouse's stock, not the product total. For example, with 3 held and
    // quantity -5 the result is -2, which is refused unless the tenant allows negative stock.
    if (held + a.quantity < 0 && !mayGoNegative)
        throw HttpError::badRequest("Insufficient stock for " + product->text("name") + ": " +
                                        quantityText(held) + " on hand, cannot remove " +
                                        quantityText(-a.quantity),
                                    "INSUFFICIENT_STOCK");
    // stock_after is the product total across warehouses after the change, rounded like every
    // stock figure.
    const double after = roundQuantity(before + a.quantity);

    const std::string now = isoNow();
    const std::int64_t userId = call.session().userId;
    // Used only in the insert below; the reply builds its own JSON null.
    const Value notes = a.notes ? Value(*a.notes) : Value(nullptr);
    // The idempotency key is stored with the row, which ties the adjustment to the request that
    // made it.
    const std::int64_t id = call.db.insert(
        "INSERT INTO stock_adjustments (tenant_id, product_id, warehouse_id, quantity, reason, "
        "notes, stock_before, stock_after, idempotency_key, created_by, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {tenantId, a.productId, warehouseId, a.quantity, a.reason, notes, before, after, key,
         userId, now});
    // What leaves comes out of the stock in no batch first, so that the batches never hold more
    // than the warehouse; what is found is in no batch.
    if (a.quantity < 0)
        stock::recordDraws(call.db, tenantId, "adjustment", id,
                           stock::drawForRemoval(call.db, tenantId, warehouseId, a.productId,
                                                 -a.quantity));
    // The history shows the reason's label, followed by the user's notes when there are any.
    std::string movementNotes(*reasonLabel(a.reason));
    if (a.notes)
        movementNotes += ": " + *a.notes;
    stock::move(call.db, tenantId,
                {a.productId, warehouseId, "adjustment", idText(id), a.quantity, movementNotes,
                 userId, now, mayGoNegative});
    // Posted only after the row, the draws and the movement exist.
    books::postAdjustment(call.db, tenantId, id);

    nlohmann::json data{
        {"id", idText(id)},
        {"product_id", idText(a.productId)},
        {"product_name", product->text("name")},
        {"quantity", a.quantity},
        {"reason", a.reason},
        {"notes", a.notes ? nlohmann::json(*a.notes) : nlohmann::json(nullptr)},
        {"warehouse_id", idText(warehouseId)},
        {"stock_before", before},
        {"stock_after", after},
        {"idempotency_key", key},
        {"created_at", now},
    };
    // This status and body are what answerOnce returns to the caller.
    return {201, {{"success", true}, {"message", "Stock adjusted"}, {"data", std::move(data)}}};
}

// Builds a demo product. Its barcode comes from demo::ean13 applied to the stem, and every
// optional field is set.
stock::NewProduct demoProduct(std::string sku, std::string name, std::string barcodeStem,
                              std::string unit, std::string hsn, std::string category, double gst,
                              double cost, double price, double mrp, double stock) {
    stock::NewProduct p;
    p.sku = std::move(sku);
    p.name = std::move(name);
    p.barcode = demo::ean13(std::move(barcodeStem));
    p.unit = std::move(unit);
    p.hsnCode = std::move(hsn);
    p.category = std::move(category);
    p.gstRate = gst;
    p.costPrice = cost;
    p.sellingPrice = price;
    p.mrp = mrp;
    p.openingStock = stock;
    return p;
}

// The catalogue for the second demo tenant: three products with opening stock, priced in rupees.
std::vector<stock::NewProduct> secondProducts() {
    return {
        demoProduct("KT-COFFEE-1", "Coorg Filter Coffee Powder 1 kg", "890765400201", "pack",
                    "0901", "Beverages", 5, 560, 640, 700, 30),
        demoProduct("KT-SANDAL-75", "Chandanvan Sandal Soap 75 g", "890765400202", "pcs", "3401",
                    "Personal Care", 18, 48, 58, 65, 200),
        demoProduct("KT-SILK-1", "Kaveri Pure Silk Saree", "890765400203", "pcs", "5007", "Textiles", 5,
                    9800, 12500, 14000, 6),
    };
}

void seedTenantProducts(Db &db, std::optional<std::int64_t> tenantId,
                        const std::vector<stock::NewProduct> &products) {
    // Seeding is skipped when the tenant is not found or already has any product, so repeated
    // seeding adds no duplicates.
    if (!tenantId ||
        db.queryOne("SELECT id FROM products WHERE tenant_id = ? LIMIT 1", {*tenantId}))
        return;
    // All products of a tenant are created in one transaction.
    db.transaction([&] {
        for (const auto &p : products)
            stock::createProduct(db, *tenantId, p);
    });
}

Value optionalText(const std::optional<std::string> &text) {
    return text ? Value(*text) : Value(nullptr);
}

/// A price in rupees as the paise it is kept in.
Value optionalPaise(const std::optional<double> &rupees) {
    // Prices come in as rupees and are stored as integer paise through paiseOf; an absent price
    // stays NULL.
    return rupees ? Value(std::int64_t{paiseOf(*rupees)}) : Value(nullptr);
}

} // namespace

namespace stock {

// The product row is inserted with current_stock 0. Any opening stock is then recorded as a
// movement into MAIN, with negative stock permitted, and posted to the books, all within one
// transaction.
std::int64_t createProduct(Db &db, std::int64_t tenantId, const NewProduct &p) {
    return db.transaction([&] {
        const std::string now = isoNow();
        // An opening stock that rounds to zero produces no movement.
        const double opening = roundQuantity(p.openingStock);
        const std::int64_t id = db.insert(
            "INSERT INTO products (tenant_id, sku, barcode, name, category, unit, hsn_code, "
            "gst_rate, cost_price_paise, selling_price_paise, mrp_paise, current_stock, "
            "is_active, created_at, updated_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {tenantId, p.sku, optionalText(p.barcode), p.name, optionalText(p.category), p.unit,
             optionalText(p.hsnCode), p.gstRate, optionalPaise(p.costPrice),
             optionalPaise(p.sellingPrice), optionalPaise(p.mrp), 0.0, std::int64_t(p.active), now,
             now});
        // Opening stock is on the shelves of MAIN.
        if (opening != 0)
            books::postStockMovement(db, tenantId,
                                     move(db, tenantId,
                                          {id, mainWarehouse(db, tenantId), "opening",
                                           std::nullopt, opening, "Opening stock", std::nullopt,
                                           now, true})
                                         .movementId);
        return id;
    });
}

// Returns nullopt when the product does not exist for this tenant.
std::optional<double> stockOf(Db &db, std::int64_t tenantId, std::int64_t productId) {
    const auto row = db.queryOne(
        "SELECT current_stock FROM products WHERE tenant_id = ? AND id = ?", {tenantId, productId});
    if (!row)
        return std::nullopt;
    return row->real("current_stock");
}

// Each demo tenant is seeded only if it exists and has no products yet.
void seedDemoProducts(Db &db, Accounts &accounts) {
    seedTenantProducts(db, accounts.findTenant(demo::kShopTenant), demo::shopCatalogue());
    seedTenantProducts(db, accounts.findTenant(demo::kSecondTenant), secondProducts());
}

} // namespace stock

// Registers the route for manual stock adjustments.
void registerStockRoutes(Router &router) {
    // A manual stock adjustment. The inventory screen is open to every role, and so is this call:
    // any signed-in user of the tenant may correct its stock.
    router.post("/api/v1/adjustments", Access::signedIn(), [](Call &call) {
        // The body is read once and the same copy is shared by the idempotency check and
        // applyAdjustment.
        const nlohmann::json body = call.body();
        idempotency::answerOnce(
            call, body, [&](const std::string &key) { return applyAdjustment(call, body, key); });
    });
}

} // namespace devserver
