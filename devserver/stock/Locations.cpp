/*
 * Keeps three stock figures in step: per-warehouse holdings in warehouse_stock, each product's
 * total in products.current_stock, and per-batch quantities in batches. move() changes the
 * warehouse and product figures and logs a stock_movements row, while the draw functions
 * separately take quantities out of batches. Stock a warehouse holds beyond its batch totals is
 * treated as "loose" and never written to any batch. recordDraws keeps a ledger of which batches a
 * source drew from, so drawsOf can list them and giveBack can return them newest draw first.
 * storeMainStock backfills a MAIN warehouse per tenant and reconciles batches against it.
 */
#include "devserver/stock/Locations.h"

#include "devserver/BusinessDay.h"
#include "devserver/Db.h"
#include "devserver/JsonReply.h"
#include "devserver/routes/Amounts.h"

#include <algorithm>
#include <map>

namespace devserver::stock {

namespace {

/// Quantities are kept to three decimals; anything closer than this is the same quantity.
constexpr double kEpsilon = 1e-9;

// Turns an absent value into SQL NULL for a bound parameter; the overload below does the same for
// integers.
Value optional(const std::optional<std::string> &text) {
    return text ? Value(*text) : Value(nullptr);
}

Value optional(const std::optional<std::int64_t> &number) {
    return number ? Value(*number) : Value(nullptr);
}

// Used only in error text, so a missing warehouse row gives a generic phrase instead of failing.
std::string warehouseName(Db &db, std::int64_t warehouseId) {
    const auto row = db.queryOne("SELECT name FROM warehouses WHERE id = ?", {warehouseId});
    return row ? row->text("name") : std::string("the warehouse");
}

// COALESCE treats a NULL quantity as 0, and rounding to three decimals stops repeated float
// additions drifting. There is no tenant filter; every caller here passes an id it read from a
// tenant-scoped query.
void changeBatch(Db &db, std::int64_t batchId, double delta) {
    db.execute("UPDATE batches SET quantity = round(COALESCE(quantity, 0) + ?, 3) WHERE id = ?",
               {delta, batchId});
}

/// The batches of a product at a warehouse that hold something, in the order given.
std::vector<Row> heldBatches(Db &db, std::int64_t tenantId, std::int64_t warehouseId,
                             std::int64_t productId, const char *order) {
    // `order` is appended as raw ORDER BY text. Every caller here passes the same literal: dated
    // batches first by earliest expiry (NULL sorts after because `IS NULL` is 0 for them), undated
    // batches last, and ties broken by id.
    return db.query(std::string("SELECT id, batch_number, expiry_date, quantity FROM batches "
                                "WHERE tenant_id = ? AND warehouse_id = ? AND product_id = ? "
                                "AND quantity > 0 ORDER BY ") +
                        order,
                    {tenantId, warehouseId, productId});
}

/// Takes what it can of `remaining` from one batch row; answers the lot taken (quantity 0 when
/// none).
Lot take(Db &db, const Row &batch, double &remaining) {
    // Takes the smaller of what is still wanted and what the batch holds. For example, wanting 5
    // from a batch of 3 gives a lot of 3, leaves the batch at 0 and leaves 2 wanted. Wanting 2
    // from the same batch gives a lot of 2, leaves the batch at 1 and leaves 0 wanted.
    const double quantity = std::min(remaining, batch.real("quantity"));
    Lot lot{batch.integer("id"), batch.text("batch_number"), batch.optText("expiry_date"),
            roundQty(quantity)};
    // A zero lot touches nothing but is still returned; the draw functions erase those afterwards.
    if (lot.quantity > 0) {
        changeBatch(db, lot.batchId, -lot.quantity);
        remaining = roundQty(remaining - lot.quantity);
    }
    return lot;
}

} // namespace

// Runs inside a transaction so the lookup and the first-use insert of MAIN happen together. Later
// calls find the row by its code.
std::int64_t mainWarehouse(Db &db, std::int64_t tenantId) {
    return db.transaction([&] {
        if (const auto row = db.queryOne(
                "SELECT id FROM warehouses WHERE tenant_id = ? AND code = 'MAIN'", {tenantId}))
            return row->integer("id");
        return db.insert("INSERT INTO warehouses (tenant_id, name, code, is_default, created_at) "
                         "VALUES (?, 'Main Warehouse', 'MAIN', 1, ?)",
                         {tenantId, isoNow()});
    });
}

// No id means MAIN, created if needed. A given id must belong to this tenant, otherwise the
// request fails with a 400.
std::int64_t warehouseOrMain(Db &db, std::int64_t tenantId, std::optional<std::int64_t> id) {
    if (!id)
        return mainWarehouse(db, tenantId);
    if (!db.queryOne("SELECT id FROM warehouses WHERE tenant_id = ? AND id = ?", {tenantId, *id}))
        throw HttpError::badRequest("warehouse_id must name one of your warehouses",
                                    "WAREHOUSE_NOT_FOUND");
    return *id;
}

// A tenant with no settings row does not allow negative stock.
bool negativeStockAllowed(Db &db, std::int64_t tenantId) {
    const auto row = db.queryOne(
        "SELECT allow_negative_stock FROM tenant_settings WHERE tenant_id = ?", {tenantId});
    return row && row->integer("allow_negative_stock") != 0;
}

// A product never stocked in the warehouse has no row and counts as 0.
double heldIn(Db &db, std::int64_t tenantId, std::int64_t warehouseId, std::int64_t productId) {
    const auto row = db.queryOne("SELECT quantity FROM warehouse_stock WHERE tenant_id = ? AND "
                                 "warehouse_id = ? AND product_id = ?",
                                 {tenantId, warehouseId, productId});
    return row ? row->real("quantity") : 0;
}

// Only positive batches are summed. The aggregate always returns one row, which is why the result
// is dereferenced directly; COALESCE makes an empty set 0.
double batchedIn(Db &db, std::int64_t tenantId, std::int64_t warehouseId,
                 std::int64_t productId) {
    return db
        .queryOne("SELECT COALESCE(SUM(quantity), 0) AS n FROM batches WHERE tenant_id = ? AND "
                  "warehouse_id = ? AND product_id = ? AND quantity > 0",
                  {tenantId, warehouseId, productId})
        ->real("n");
}

// Validates the product, then adjusts the warehouse figure when a warehouse is named, then the
// product total, then logs the movement. It answers the movement id and the new product total.
Moved move(Db &db, std::int64_t tenantId, const Movement &m) {
    const auto product = db.queryOne(
        "SELECT name, current_stock FROM products WHERE tenant_id = ? AND id = ?",
        {tenantId, m.productId});
    if (!product)
        throw HttpError::badRequest("Product not found: " + idText(m.productId),
                                    "PRODUCT_NOT_FOUND");
    const double delta = roundQty(m.delta);
    // Without a warehouse, only the product-wide total changes.
    if (m.warehouseId) {
        const double held = heldIn(db, tenantId, *m.warehouseId, m.productId);
        const double after = roundQty(held + delta);
        // Only reductions are checked, so an increase on a negative balance always passes. For
        // example, held 2 and delta -5 give after -3, which fails with "2 in <warehouse>, 5
        // needed" unless mayGoNegative is set. A negative holding is shown as 0.
        if (delta < 0 && after < 0 && !m.mayGoNegative)
            throw HttpError::badRequest("Insufficient stock for " + product->text("name") +
                                            ": " + qtyText(std::max(held, 0.0)) + " in " +
                                            warehouseName(db, *m.warehouseId) + ", " +
                                            qtyText(-delta) + " needed",
                                        "INSUFFICIENT_STOCK");
        // The upsert stores the computed absolute figure, not an increment.
        db.execute("INSERT INTO warehouse_stock (tenant_id, warehouse_id, product_id, quantity) "
                   "VALUES (?, ?, ?, ?) ON CONFLICT (warehouse_id, product_id) "
                   "DO UPDATE SET quantity = excluded.quantity",
                   {tenantId, *m.warehouseId, m.productId, after});
    }
    // The product total is not checked against going negative here. Its new value is also stored
    // as stock_after below.
    const double total = roundQty(product->real("current_stock") + delta);
    db.execute("UPDATE products SET current_stock = ?, updated_at = ? "
               "WHERE tenant_id = ? AND id = ?",
               {total, m.createdAt, tenantId, m.productId});
    // The log keeps the delta and the product-wide total after it, not the warehouse figure.
    const std::int64_t id = db.insert(
        "INSERT INTO stock_movements (tenant_id, product_id, warehouse_id, event_type, "
        "reference_id, delta_qty, stock_after, notes, created_by, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {tenantId, m.productId, m.warehouseId ? Value(*m.warehouseId) : Value(nullptr),
         m.eventType, optional(m.reference), delta, total, m.notes,
         m.userId ? Value(*m.userId) : Value(nullptr), m.createdAt});
    return {id, total};
}

// Draws a sale's quantity from this warehouse's batches. Fresh batches are used first, then loose
// stock, and expired batches only last and only with allowExpired. Any shortfall left after all
// batches is not reported here.
std::vector<Lot> drawForSale(Db &db, std::int64_t tenantId, std::int64_t warehouseId,
                             std::int64_t productId, double quantity, bool allowExpired,
                             const std::string &productName) {
    // A batch is expired on its expiry day, by the Indian calendar.
    const std::string today = businessday::text(businessday::today());
    // Loose is warehouse holding minus batch totals, floored at 0. For example, held 10 with
    // batches summing to 7 gives 3 loose. Both figures are read as they stand when this runs.
    const double loose = std::max(roundQty(heldIn(db, tenantId, warehouseId, productId) -
                                           batchedIn(db, tenantId, warehouseId, productId)),
                                  0.0);
    std::vector<Row> fresh;
    std::vector<Row> expired;
    for (Row &b : heldBatches(db, tenantId, warehouseId, productId,
                              "expiry_date IS NULL, expiry_date, id")) {
        // The expiry day itself counts as expired. The test is a text comparison, so it relies on
        // both dates sharing a sortable format.
        if (!b.isNull("expiry_date") && b.text("expiry_date") <= today)
            expired.push_back(std::move(b));
        else
            fresh.push_back(std::move(b));
    }
    std::vector<Lot> lots;
    double remaining = roundQty(quantity);
    for (const Row &b : fresh) {
        if (remaining <= kEpsilon)
            break;
        lots.push_back(take(db, b, remaining));
    }
    // Loose stock is consumed before any expired batch but is not written anywhere here. For
    // example, selling 10 where fresh batches gave 6 leaves 4; with 3 loose, only 1 must come from
    // expired batches.
    remaining = std::max(roundQty(remaining - loose), 0.0);
    for (const Row &b : expired) {
        if (remaining <= kEpsilon)
            break;
        // The conflict arises only when expired stock is actually needed. Batches drawn earlier in
        // this call have already been updated by then.
        if (!allowExpired)
            throw HttpError::conflict("Batch " + b.text("batch_number") + " of " + productName +
                                          " expired on " + b.text("expiry_date") +
                                          ". Confirm to sell it anyway.",
                                      "BATCH_EXPIRED");
        lots.push_back(take(db, b, remaining));
    }
    // Drops the zero lots that take() returns for batches it could not use.
    std::erase_if(lots, [](const Lot &l) { return l.quantity <= 0; });
    return lots;
}

// Unlike a sale, loose stock is used first and expired batches are not set apart. For example,
// removing 5 with 2 loose takes 3 from batches in earliest-expiry order.
std::vector<Lot> drawForRemoval(Db &db, std::int64_t tenantId, std::int64_t warehouseId,
                                std::int64_t productId, double quantity) {
    const double loose = std::max(roundQty(heldIn(db, tenantId, warehouseId, productId) -
                                           batchedIn(db, tenantId, warehouseId, productId)),
                                  0.0);
    double remaining = std::max(roundQty(quantity - loose), 0.0);
    std::vector<Lot> lots;
    for (const Row &b : heldBatches(db, tenantId, warehouseId, productId,
                                    "expiry_date IS NULL, expiry_date, id")) {
        if (remaining <= kEpsilon)
            break;
        lots.push_back(take(db, b, remaining));
    }
    std::erase_if(lots, [](const Lot &l) { return l.quantity <= 0; });
    return lots;
}

// Writes one ledger row per lot under sourceType and sourceId; drawsOf and giveBack read these
// rows back.
void recordDraws(Db &db, std::int64_t tenantId, const std::string &sourceType,
                 std::int64_t sourceId, const std::vector<Lot> &lots) {
    for (const Lot &lot : lots)
        db.insert("INSERT INTO batch_draws (tenant_id, source_type, source_id, batch_id, "
                  "quantity) VALUES (?, ?, ?, ?, ?)",
                  {tenantId, sourceType, sourceId, lot.batchId, lot.quantity});
}

// Quantities are as originally drawn, not net of anything already given back.
std::vector<Lot> drawsOf(Db &db, std::int64_t tenantId, const std::string &sourceType,
                         std::int64_t sourceId) {
    std::vector<Lot> lots;
    for (const Row &d : db.query("SELECT d.batch_id, d.quantity, b.batch_number, b.expiry_date "
                                 "FROM batch_draws d JOIN batches b ON b.id = d.batch_id "
                                 "WHERE d.tenant_id = ? AND d.source_type = ? AND "
                                 "d.source_id = ? ORDER BY d.id",
                                 {tenantId, sourceType, sourceId}))
        lots.push_back({d.integer("batch_id"), d.text("batch_number"), d.optText("expiry_date"),
                        d.real("quantity")});
    return lots;
}

// Returns quantity against the source's draws, newest first, up to each draw's open amount (drawn
// minus returned). For example, with draws of 4 and then 3, giving back 5 clears the 3 and takes 2
// from the 4. With restock false, the draws are marked returned but no batch is refilled.
std::vector<Lot> giveBack(Db &db, std::int64_t tenantId, const std::string &sourceType,
                          std::int64_t sourceId, double quantity, bool restock) {
    std::vector<Lot> lots;
    double remaining = roundQty(quantity);
    for (const Row &d : db.query("SELECT d.id, d.batch_id, d.quantity - d.returned_quantity AS "
                                 "open, b.batch_number, b.expiry_date FROM batch_draws d "
                                 "JOIN batches b ON b.id = d.batch_id WHERE d.tenant_id = ? AND "
                                 "d.source_type = ? AND d.source_id = ? ORDER BY d.id DESC",
                                 {tenantId, sourceType, sourceId})) {
        if (remaining <= kEpsilon)
            break;
        const double back = roundQty(std::min(remaining, d.real("open")));
        // Draws already fully returned are skipped.
        if (back <= 0)
            continue;
        db.execute("UPDATE batch_draws SET returned_quantity = round(returned_quantity + ?, 3) "
                   "WHERE id = ?",
                   {back, d.integer("id")});
        if (restock)
            changeBatch(db, d.integer("batch_id"), back);
        remaining = roundQty(remaining - back);
        lots.push_back({d.integer("batch_id"), d.text("batch_number"), d.optText("expiry_date"),
                        back});
    }
    return lots;
}

// A batch is identified by its number within one tenant, warehouse and product.
std::optional<BatchRow> findBatch(Db &db, std::int64_t tenantId, std::int64_t warehouseId,
                                  std::int64_t productId, const std::string &number) {
    const auto b = db.queryOne("SELECT id, quantity, manufacturing_date, expiry_date, "
                               "cost_price_paise, mrp_paise FROM batches WHERE tenant_id = ? AND "
                               "warehouse_id = ? AND product_id = ? AND batch_number = ?",
                               {tenantId, warehouseId, productId, number});
    if (!b)
        return std::nullopt;
    // The nullable price columns stay empty unless the row holds a value.
    BatchRow row{b->integer("id"), b->real("quantity"), {number, {}, {}, {}, {}}};
    row.details.manufacturingDate = b->optText("manufacturing_date");
    row.details.expiryDate = b->optText("expiry_date");
    if (!b->isNull("cost_price_paise"))
        row.details.costPricePaise = b->integer("cost_price_paise");
    if (!b->isNull("mrp_paise"))
        row.details.mrpPaise = b->integer("mrp_paise");
    return row;
}

// Adds to an existing batch of the same number, filling only the dates and prices that are still
// NULL so stored values win. Otherwise it creates the batch.
std::int64_t addToBatch(Db &db, std::int64_t tenantId, std::int64_t warehouseId,
                        std::int64_t productId, const BatchDetails &d, double quantity) {
    if (const auto known = findBatch(db, tenantId, warehouseId, productId, d.number)) {
        db.execute("UPDATE batches SET quantity = round(COALESCE(quantity, 0) + ?, 3), "
                   "manufacturing_date = COALESCE(manufacturing_date, ?), "
                   "expiry_date = COALESCE(expiry_date, ?), "
                   "cost_price_paise = COALESCE(cost_price_paise, ?), "
                   "mrp_paise = COALESCE(mrp_paise, ?) WHERE id = ?",
                   {roundQty(quantity), optional(d.manufacturingDate), optional(d.expiryDate),
                    optional(d.costPricePaise), optional(d.mrpPaise), known->id});
        return known->id;
    }
    return db.insert("INSERT INTO batches (tenant_id, product_id, warehouse_id, batch_number, "
                     "manufacturing_date, expiry_date, quantity, cost_price_paise, mrp_paise, "
                     "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {tenantId, productId, warehouseId, d.number, optional(d.manufacturingDate),
                      optional(d.expiryDate), roundQty(quantity), optional(d.costPricePaise),
                      optional(d.mrpPaise), isoNow()});
}

// Shortfalls within kEpsilon are tolerated. A missing batch is reported as insufficient, with an
// empty number and 0 held. Only the batch row changes; warehouse_stock does not.
void takeFromBatch(Db &db, std::int64_t tenantId, std::int64_t batchId, double quantity,
                   const std::string &what) {
    const auto b = db.queryOne("SELECT batch_number, quantity FROM batches WHERE tenant_id = ? "
                               "AND id = ?",
                               {tenantId, batchId});
    if (!b || b->real("quantity") + kEpsilon < roundQty(quantity))
        throw HttpError::badRequest("Insufficient stock for " + what + ": batch " +
                                        (b ? b->text("batch_number") : std::string()) +
                                        " holds " + qtyText(b ? b->real("quantity") : 0) +
                                        ", " + qtyText(roundQty(quantity)) + " needed",
                                    "INSUFFICIENT_STOCK");
    changeBatch(db, batchId, -roundQty(quantity));
}

void storeMainStock(Db &db) {
    const std::string now = isoNow();
    // Gives every tenant that has products a MAIN warehouse. The next statement sets MAIN to the
    // product total minus other warehouses minus in-transit transfers; for example, 20 total, 5
    // elsewhere and 3 in transit give 12, which can come out negative. Its `WHERE true` keeps
    // SQLite from misreading ON CONFLICT after a SELECT.
    db.execute("INSERT INTO warehouses (tenant_id, name, code, is_default, created_at) "
               "SELECT DISTINCT p.tenant_id, 'Main Warehouse', 'MAIN', 1, ? FROM products p "
               "WHERE NOT EXISTS (SELECT 1 FROM warehouses w WHERE w.tenant_id = p.tenant_id "
               "AND w.code = 'MAIN')",
               {now});
    // MAIN held what no other warehouse held and no transfer carried.
    db.execute(
        "INSERT INTO warehouse_stock (tenant_id, warehouse_id, product_id, quantity) "
        "SELECT p.tenant_id, w.id, p.id, round(p.current_stock "
        " - COALESCE((SELECT SUM(ws.quantity) FROM warehouse_stock ws "
        "             WHERE ws.tenant_id = p.tenant_id AND ws.product_id = p.id "
        "             AND ws.warehouse_id <> w.id), 0) "
        " - COALESCE((SELECT SUM(i.quantity) FROM stock_transfer_items i "
        "             JOIN stock_transfers t ON t.id = i.transfer_id "
        "             WHERE t.tenant_id = p.tenant_id AND t.status = 'in_transit' "
        "             AND i.product_id = p.id), 0), 3) "
        "FROM products p JOIN warehouses w ON w.tenant_id = p.tenant_id AND w.code = 'MAIN' "
        "WHERE true ON CONFLICT (warehouse_id, product_id) DO UPDATE SET quantity = "
        "excluded.quantity");

    // Batches that named no warehouse were MAIN's; one whose number MAIN already had joins it.
    for (const Row &b : db.query("SELECT b.id, b.tenant_id, b.product_id, b.batch_number, "
                                 "COALESCE(b.quantity, 0) AS quantity, w.id AS main FROM batches "
                                 "b JOIN warehouses w ON w.tenant_id = b.tenant_id AND "
                                 "w.code = 'MAIN' WHERE b.warehouse_id IS NULL")) {
        // A batch number MAIN already holds takes over the stray's quantity and the stray row is
        // deleted. Otherwise the row is simply assigned to MAIN.
        if (const auto twin = findBatch(db, b.integer("tenant_id"), b.integer("main"),
                                        b.integer("product_id"), b.text("batch_number"))) {
            changeBatch(db, twin->id, b.real("quantity"));
            db.execute("DELETE FROM batches WHERE id = ?", {b.integer("id")});
        } else {
            db.execute("UPDATE batches SET warehouse_id = ? WHERE id = ?",
                       {b.integer("main"), b.integer("id")});
        }
    }
    // Clears NULL and negative batch quantities, so the excess check below and later sums only
    // ever see positive batches.
    db.execute("UPDATE batches SET quantity = 0 WHERE quantity IS NULL OR quantity < 0");

    // Batches never hold more than their warehouse: what is gone went first expiry first.
    for (const Row &over : db.query(
             "SELECT b.tenant_id, b.warehouse_id, b.product_id, SUM(b.quantity) - "
             "MAX(COALESCE(ws.quantity, 0), 0) AS excess FROM batches b LEFT JOIN "
             "warehouse_stock ws ON ws.warehouse_id = b.warehouse_id AND ws.product_id = "
             "b.product_id WHERE b.quantity > 0 GROUP BY b.tenant_id, b.warehouse_id, "
             "b.product_id HAVING excess > 0")) {
        // Excess is the batch total minus the warehouse figure floored at 0. For example, batches
        // of 4 and 6 against a warehouse holding 7 give an excess of 3, which is taken from the
        // earliest-expiring batch first.
        double excess = roundQty(over.real("excess"));
        for (const Row &b :
             heldBatches(db, over.integer("tenant_id"), over.integer("warehouse_id"),
                         over.integer("product_id"), "expiry_date IS NULL, expiry_date, id")) {
            if (excess <= kEpsilon)
                break;
            take(db, b, excess);
        }
    }
}

} // namespace devserver::stock
