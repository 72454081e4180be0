#pragma once

#include <cstdint>

namespace devserver {

class Db;

/// The journal's rules: which accounts each business event moves, in one place. Each function
/// reads the stored event by id and posts its entry in the caller's transaction; the routes call
/// them right after writing the event, and `postMissing` calls them for events written before
/// the journal existed.
///
/// | event | debit | credit |
/// |---|---|---|
/// | bill | Receivable (customer) total, Discount Allowed | Sales taxable, GST Output |
/// |  | Cost of Goods Sold at the lines' cost | Inventory |
/// | payment received | Cash (cash) or Bank (any other mode) | Receivable (customer) |
/// | payment made | Payable (supplier) | Cash or Bank |
/// | return (credit note) | Sales Returns taxable, GST Output | Receivable (customer) for what the
/// | |  |  | bill still owed, Refunds Payable (customer) for the rest | |  | Inventory at the
/// line's cost, when restockable | Cost of Goods Sold | | refund paid | Refunds Payable (customer)
/// | Cash or Bank | | purchase | Inventory taxable, GST Input | Payable (supplier) total, Discount
/// Received | | opening-stock purchase (claims the input tax only) | GST Input | Owner's Capital |
/// | opening balance owed to the shop | Receivable (customer) or Advances to Suppliers | Capital |
/// | opening balance owed by the shop | Capital | Payable (supplier) or Advances from Customers |
/// | stock adjustment, opening stock | Inventory at the cost then | Stock Adjustments, Capital |
/// | goods short on a transfer's receipt | Stock Adjustments | Inventory at the cost then |
///
/// Bills and purchases without a named party post to the control accounts alone.
namespace books {

void postSale(Db &db, std::int64_t tenantId, std::int64_t saleId);
void postPayment(Db &db, std::int64_t tenantId, std::int64_t paymentId);
/// The credit note, and the refund when it is not pending.
void postReturn(Db &db, std::int64_t tenantId, std::int64_t returnId);
void postPurchase(Db &db, std::int64_t tenantId, std::int64_t purchaseId);
/// Replaces the entry of a party's opening balance that was set again.
void postOpeningBalance(Db &db, std::int64_t tenantId, std::int64_t openingBalanceId);
void postAdjustment(Db &db, std::int64_t tenantId, std::int64_t adjustmentId);
/// An "opening" or short-on-receipt "transfer" stock movement.
void postStockMovement(Db &db, std::int64_t tenantId, std::int64_t movementId);

/// Posts, oldest first, every event of every tenant that has no entry yet. Cheap when there is
/// none: run at every start and after seeding.
void postMissing(Db &db);

} // namespace books
} // namespace devserver
