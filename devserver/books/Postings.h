#pragma once

#include <cstdint>

namespace devserver {

class Db;

/// The journal's rules: which accounts each business event moves, in one place. Each function
/// reads the stored event by id and posts its entry in the caller's transaction; the routes call
/// them right after writing the event, and `postMissing` calls them for events written before
/// the journal existed.
///
// clang-format off
/// | event | debit | credit |
/// |---|---|---|
/// | bill | Receivable (customer) total, Discount Allowed | Sales taxable, GST Output |
/// |  | Cost of Goods Sold at the lines' cost | Inventory |
/// | advance applied to a bill | Advances from Customers (customer) | Receivable (customer) |
/// | payment received | Cash (cash) or Bank (any other mode) | Receivable (customer) |
/// | payment made | Payable (supplier) | Cash or Bank |
/// | return (credit note) | Sales Returns taxable, GST Output | Receivable (customer) for what the bill still owed; the rest to Refunds Payable (customer), or to Advances from Customers (customer) when kept as credit |
/// |  | Inventory at the line's cost, when restockable | Cost of Goods Sold |
/// | refund paid | Refunds Payable (customer) | Cash or Bank |
/// | purchase | Inventory taxable, GST Input | Payable (supplier) total, Discount Received |
/// | advance applied to a purchase | Payable (supplier) | Advances to Suppliers (supplier) |
/// | opening-stock purchase (claims the input tax only) | GST Input | Owner's Capital |
/// | opening balance owed to the shop | Receivable (customer) or Advances to Suppliers | Capital |
/// | opening balance owed by the shop | Capital | Payable (supplier) or Advances from Customers |
/// | stock adjustment, opening stock | Inventory at the cost then | Stock Adjustments, Capital |
/// | goods short on a transfer's receipt | Stock Adjustments | Inventory at the cost then |
/// | salary paid (a leaver's final pay too) | Salaries and Wages, the net paid | Cash (cash) or Bank |
// clang-format on
///
/// Bills and purchases without a named party post to the control accounts alone. A salary is
/// expensed at what was paid: deductions were never paid out, so they are not the shop's cost
/// here (no payroll liabilities are kept).
namespace books {

/// The bill, and the advance it used when it used one.
void postSale(Db &db, std::int64_t tenantId, std::int64_t saleId);
void postPayment(Db &db, std::int64_t tenantId, std::int64_t paymentId);
/// The credit note, and the refund when it is not pending.
void postReturn(Db &db, std::int64_t tenantId, std::int64_t returnId);
/// The purchase, and the advance it used when it used one.
void postPurchase(Db &db, std::int64_t tenantId, std::int64_t purchaseId);
/// Replaces the entry of a party's opening balance that was set again.
void postOpeningBalance(Db &db, std::int64_t tenantId, std::int64_t openingBalanceId);
void postAdjustment(Db &db, std::int64_t tenantId, std::int64_t adjustmentId);
/// An "opening" or short-on-receipt "transfer" stock movement.
void postStockMovement(Db &db, std::int64_t tenantId, std::int64_t movementId);
void postSalaryPayment(Db &db, std::int64_t tenantId, std::int64_t salaryPaymentId);

/// Posts, oldest first, every event of every tenant that has no entry yet. Cheap when there is
/// none: run at every start and after seeding.
void postMissing(Db &db);

} // namespace books
} // namespace devserver
