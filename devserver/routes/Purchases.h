#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

class Db;

/// Purchases and suppliers as far as the selling side needs them: the book of purchases that
/// payables are read from, and the opening-balance purchase a new product may bring.
namespace purchases {

struct NewSupplier {
    std::string name;
    std::optional<std::string> gstin;
    std::optional<std::string> contactName;
    std::optional<std::string> contactPhone;
    std::optional<std::string> contactEmail;
    std::optional<std::string> address;
    std::optional<std::string> addressState;
};

std::int64_t createSupplier(Db &db, std::int64_t tenantId, const NewSupplier &supplier);

struct Line {
    std::int64_t productId = 0;
    double quantity = 0;
    double unitPrice = 0; // cost excluding GST
    double gstRate = 0;
    /// The lot the goods came in (`batch_number`, with `manufacturing_date`, `expiry_date` and
    /// `mrp`): the line is added to that batch at the receiving warehouse.
    std::optional<std::string> batchNumber{};
    std::optional<std::string> manufacturingDate{};
    std::optional<std::string> expiryDate{};
    std::optional<double> mrp{};
};

struct NewPurchase {
    std::optional<std::int64_t> supplierId; // its stored name is copied onto the purchase
    std::optional<std::string> supplierName;
    std::optional<std::string> supplierInvoiceNumber;
    std::string purchaseDate; // YYYY-MM-DD; today when empty
    std::vector<Line> items;
    double discount = 0; // rupees off after GST
    bool paid = true;    // paid in full, else "pending" until payments are recorded
    /// How a purchase paid in full was paid (`payment_mode`): its payment is recorded with it.
    std::string paymentMode = "cash";
    std::optional<std::string> notes;
    /// Stock that was already on hand: recorded for its input tax, adds no stock.
    bool openingBalance = false;
    std::optional<std::string> idempotencyKey;
    std::optional<std::int64_t> createdAtUnix; // now when absent
    /// The receiving warehouse (`warehouse_id`); MAIN when absent.
    std::optional<std::int64_t> warehouseId;
};

/// Records a purchase in one transaction (joining the caller's) and answers its id. Numbers it
/// "PO/2026-27/0001" per tenant and financial year of its date; unless it is an opening balance,
/// adds each line to the receiving warehouse's stock with a "purchase" movement, and to its batch
/// there when the line names one. HttpError 400 naming the
/// product for an unknown product, a quantity of 0 or less, a negative cost or a rate outside 0
/// to 100; 400 for an unknown supplier or a bad date.
std::int64_t recordPurchase(Db &db, std::int64_t tenantId, std::optional<std::int64_t> userId,
                            const NewPurchase &purchase);

} // namespace purchases

/// The opening-balance purchase of a product created with stock on hand and `claim_itc`: one
/// line of `quantity` at `costPrice` and `gstRate`, dated `purchaseDate` (YYYY-MM-DD; today when
/// empty), with the supplier's `invoiceNo` when given and not empty, paid, without supplier, moving
/// no stock. Runs inside the caller's transaction, so a refusal (HttpError 400) undoes the product
/// too. Answers the purchase id as text.
std::string recordOpeningPurchase(Db &db, std::int64_t tenantId, std::int64_t productId,
                                  double quantity, double costPrice, double gstRate,
                                  const std::string &purchaseDate,
                                  const std::optional<std::string> &invoiceNo,
                                  std::optional<std::int64_t> userId);

} // namespace devserver
