#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

class Accounts;
class Db;

/// Stock locations of a tenant and the transfers between them.
///
/// Every tenant has one "MAIN" warehouse (made on first use). Each warehouse's stock is stored
/// (stock/Locations.h); a transfer takes its goods out of the source when it is dispatched and
/// puts them into the destination when it is received, so it never changes the business's total,
/// except for goods that were dispatched and did not arrive. A line naming a batch moves that
/// batch: it must be held at the source with enough in it, and arrives as the same lot; a line
/// naming none moves stock that is in no batch.
namespace warehouses {

/// The id of the tenant's MAIN warehouse, created when it does not exist yet.
/// (stock::mainWarehouse.)
std::int64_t ensureMain(Db &db, std::int64_t tenantId);

/// The quantity of a product held in one warehouse of the tenant.
double stockIn(Db &db, std::int64_t tenantId, std::int64_t warehouseId, std::int64_t productId);

struct NewTransferItem {
    std::int64_t productId = 0;
    double quantity = 0;
    std::optional<std::string> batchNumber;
};

/// The state changes of a transfer, each in one transaction and only from its own state
/// (HttpError 409 otherwise). Answer the transfer's id.
std::int64_t createTransfer(Db &db, std::int64_t tenantId, std::int64_t userId,
                            std::int64_t fromId, std::int64_t toId, const std::string &notes,
                            const std::vector<NewTransferItem> &items);
void dispatch(Db &db, std::int64_t tenantId, std::int64_t transferId);
void cancel(Db &db, std::int64_t tenantId, std::int64_t transferId);
/// `received` holds (item id, received quantity) for every item of the transfer.
void receive(Db &db, std::int64_t tenantId, std::int64_t userId, std::int64_t transferId,
             const std::vector<std::pair<std::int64_t, double>> &received);

/// A few warehouses and transfers for the demo shop.
void seedDemo(Db &db, Accounts &accounts);

} // namespace warehouses

namespace batches {
/// A few batches, some near or past their expiry, for the demo shop.
void seedDemo(Db &db, Accounts &accounts);
} // namespace batches

} // namespace devserver
