#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

class Db;

/// Sales: the bill, its lines, its invoice number and the stock it takes.
namespace sales {

struct Line {
    std::int64_t productId = 0;
    double quantity = 0;
    std::optional<double> unitPrice; // excluding GST; the product's selling price when absent
};

/// Who bought: a customer of the tenant (`id`) or a walk-in described by the other fields.
struct Buyer {
    std::optional<std::int64_t> id;
    std::optional<std::string> name;
    std::optional<std::string> phone;
    std::optional<std::string> gstin; // a valid GSTIN, upper case (readSale checks it)
    std::optional<int> age;
    /// The state the buyer gave (`state`: its name or two-digit code), for the place of supply
    /// of a buyer without GSTIN.
    std::optional<std::string> state;
};

struct NewSale {
    Buyer customer;
    std::vector<Line> items;
    std::string paymentMethod = "cash";
    /// "paid" settles the bill when it is made (a payment of the whole total is recorded with
    /// it); otherwise the bill stays unpaid until payments are recorded against it.
    bool paidInFull = true;
    double discount = 0; // rupees off the bill after GST
    /// Money taken at the counter with the bill (`amount_received`). When present it, not
    /// `paidInFull`, settles how much is paid: up to the total is recorded as the sale's payment
    /// (the rest was change), and the bill is "paid", "partial" or "unpaid" accordingly.
    std::optional<double> amountReceived;
    /// How that money was paid (`payment_mode`); the payment method when absent, with "credit"
    /// taken as cash.
    std::optional<std::string> paymentMode;
    /// The payment's note (`payment_notes`).
    std::optional<std::string> paymentNotes;
    /// The counter's warehouse (`warehouse_id`), which the goods leave; MAIN when absent.
    std::optional<std::int64_t> warehouseId;
    /// The cashier confirmed selling from an expired batch (`allow_expired`).
    bool allowExpired = false;
    /// The seller may charge less than a product's cost (the `sales:price_override`
    /// permission); set by the caller from the session, never read from the body.
    bool mayPriceBelowCost = false;
};

/// Reads the body of POST /api/v1/sales. Checks shapes and types only (HttpError 400); the
/// checks that need the catalogue are made by recordSale.
NewSale readSale(const nlohmann::json &body);

/// Records a sale in one transaction (joining the caller's): prices its lines, decides the
/// place of supply and so CGST + SGST or IGST (gst/Supply.h; stored, never worked out again),
/// numbers the invoice (gst/DocumentNumber.h), lowers the stock of the counter's warehouse with a "sale"
/// movement per line, drawing first expiry first out from its batches (stock/Locations.h), and records
/// the money received with it (the whole total for a bill paid in full) as its payment. `atUnixSeconds` dates it (now when absent).
/// The GST rate is always the product's; a line's `unit_price` may differ from the product's
/// selling price (a price changed at the counter), and is then recorded beside the list price
/// with the user who charged it. HttpError 400 naming the product for an unknown product, a
/// quantity of 0 or less, a negative price or a quantity above the warehouse's stock (unless the
/// tenant allows negative stock); 403 `PRICE_BELOW_COST` naming the product when a changed price
/// is below its cost and the sale may not price below cost; 400 for an unknown customer id or warehouse; 409 `BATCH_EXPIRED`
/// naming the product and the batch when a line would draw from an expired batch and the sale
/// does not allow it. Answers the sale id.
std::int64_t recordSale(Db &db, std::int64_t tenantId, std::optional<std::int64_t> userId,
                        const NewSale &sale, const std::optional<std::string> &idempotencyKey,
                        std::optional<std::int64_t> atUnixSeconds = std::nullopt);

/// The stored sale as one record with its lines (the client's sale record), or nullopt.
std::optional<nlohmann::json> saleRecord(Db &db, std::int64_t tenantId, std::int64_t saleId);


} // namespace sales
} // namespace devserver
