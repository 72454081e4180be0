#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

class Db;

/// Where the stock is: each warehouse's own stock of each product, and the lots (batches) it is
/// held in.
///
/// Every stock-changing event happens at a warehouse: a sale at its counter's warehouse, a
/// purchase at its receiving warehouse, an adjustment at its warehouse (each MAIN unless the
/// request names another), a restockable return where its bill was sold, opening stock in MAIN.
/// `warehouse_stock` keeps each warehouse's quantity, MAIN's included, and `products.current_stock`
/// the business's total, so that at all times
///
///     current_stock = Σ warehouse_stock + goods in transit
///
/// (a transfer takes its goods out of the source when it is dispatched and puts them into the
/// destination when it is received). No warehouse goes below zero unless the shop allows
/// negative stock.
///
/// A batch is a lot of one product at one warehouse, with its own quantity. The batches of a
/// warehouse never hold more than its stock of the product; the rest is stock in no batch. A sale
/// draws first expiry first out and records which batches each line drew from (`batch_draws`),
/// so that a return puts the units back into the batch they came from.
namespace stock {

/// The id of the tenant's MAIN warehouse, made when it does not exist yet.
std::int64_t mainWarehouse(Db &db, std::int64_t tenantId);

/// The tenant's warehouse `id`, or MAIN when none is named. HttpError 400 `WAREHOUSE_NOT_FOUND`
/// for an id that is not one of the tenant's warehouses.
std::int64_t warehouseOrMain(Db &db, std::int64_t tenantId, std::optional<std::int64_t> id);

bool negativeStockAllowed(Db &db, std::int64_t tenantId);

/// What a warehouse holds of a product, and how much of that is in its batches.
double heldIn(Db &db, std::int64_t tenantId, std::int64_t warehouseId, std::int64_t productId);
double batchedIn(Db &db, std::int64_t tenantId, std::int64_t warehouseId, std::int64_t productId);

/// One change of a product's stock.
struct Movement {
    std::int64_t productId = 0;
    /// Where it happens; none for goods that left the business on the road (a transfer's
    /// shortfall), which were out of every warehouse already.
    std::optional<std::int64_t> warehouseId;
    std::string eventType; // opening, adjustment, sale, return, purchase, transfer
    std::optional<std::string> reference;
    double delta = 0;
    std::string notes;
    std::optional<std::int64_t> userId;
    std::string createdAt;
    /// Whether the warehouse may go below zero; false refuses whatever the shop allows.
    bool mayGoNegative = false;
};

struct Moved {
    std::int64_t movementId = 0;
    double stockAfter = 0; // the product's total after the change
};

/// Changes a product's stock at a warehouse by `delta`, and its total with it, and records the
/// stock movement (joining the caller's transaction). HttpError 400 `INSUFFICIENT_STOCK` naming
/// the product when the warehouse would fall below zero and may not. Batches are left alone: the
/// caller draws from them or adds to them.
Moved move(Db &db, std::int64_t tenantId, const Movement &movement);

/// A quantity of one batch.
struct Lot {
    std::int64_t batchId = 0;
    std::string batchNumber;
    std::optional<std::string> expiryDate;
    double quantity = 0;
};

/// Takes `quantity` of a product at a warehouse out of its batches for a sale: first the batches
/// still in date by expiry (first expiry first out), then those without an expiry date, then the
/// stock in no batch, and only then expired batches. Drawing from an expired batch needs
/// `allowExpired` (the cashier's confirmation): HttpError 409 `BATCH_EXPIRED` naming the product
/// and the batch otherwise. What the batches cannot give comes out of the stock in no batch
/// (below zero only when the caller allowed it). Answers what was taken from each batch.
std::vector<Lot> drawForSale(Db &db, std::int64_t tenantId, std::int64_t warehouseId,
                             std::int64_t productId, double quantity, bool allowExpired,
                             const std::string &productName);

/// Takes `quantity` out of a warehouse's stock of a product that leaves it otherwise (a count
/// correction, damage, a write-off): the stock in no batch first, then the batches first expiry
/// first, so that the batches never hold more than what is left.
std::vector<Lot> drawForRemoval(Db &db, std::int64_t tenantId, std::int64_t warehouseId,
                                std::int64_t productId, double quantity);

/// Keeps what a document (`sale_item`, `adjustment`) drew from each batch.
void recordDraws(Db &db, std::int64_t tenantId, const std::string &sourceType,
                 std::int64_t sourceId, const std::vector<Lot> &lots);

/// What a document drew from each batch, in the order drawn.
std::vector<Lot> drawsOf(Db &db, std::int64_t tenantId, const std::string &sourceType,
                         std::int64_t sourceId);

/// Gives back up to `quantity` of what a document drew, the lot drawn last first, and puts it
/// back into those batches when `restock` (goods that come back damaged are given back from
/// the draws but go into no batch). Answers what went back to each batch.
std::vector<Lot> giveBack(Db &db, std::int64_t tenantId, const std::string &sourceType,
                          std::int64_t sourceId, double quantity, bool restock);

/// What identifies a batch and what it carries.
struct BatchDetails {
    std::string number;
    std::optional<std::string> manufacturingDate; // YYYY-MM-DD
    std::optional<std::string> expiryDate;        // YYYY-MM-DD
    std::optional<std::int64_t> costPricePaise;
    std::optional<std::int64_t> mrpPaise;
};

/// Adds `quantity` to the batch of that number of a product at a warehouse, making the batch
/// when it is new (the dates and prices fill in what a known batch lacks). The stock itself is
/// the caller's business. Answers the batch id.
std::int64_t addToBatch(Db &db, std::int64_t tenantId, std::int64_t warehouseId,
                        std::int64_t productId, const BatchDetails &details, double quantity);

/// Takes `quantity` out of one batch (a transfer moving it). HttpError 400 `INSUFFICIENT_STOCK`
/// when it holds less.
void takeFromBatch(Db &db, std::int64_t tenantId, std::int64_t batchId, double quantity,
                   const std::string &what);

/// The batch of that number of a product at a warehouse.
struct BatchRow {
    std::int64_t id = 0;
    double quantity = 0;
    BatchDetails details;
};
std::optional<BatchRow> findBatch(Db &db, std::int64_t tenantId, std::int64_t warehouseId,
                                  std::int64_t productId, const std::string &number);

/// Brings a database that derived MAIN's stock up to stored stock: every tenant with products
/// gets its MAIN warehouse with rows of product stock − other warehouses − in transit; batches
/// that named no warehouse are MAIN's, without a quantity they hold none, and batches that hold
/// more than their warehouse's stock are cut down, the first to expire first (those units were
/// sold first). Runs inside the caller's transaction.
void storeMainStock(Db &db);

} // namespace stock
} // namespace devserver
