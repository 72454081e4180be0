#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace devserver {

class Db;

/// Goods taken back against a past sale: one line of one sale per return.
namespace returns {

struct NewReturn {
    std::int64_t saleId = 0;
    std::int64_t saleItemId = 0;
    double quantity = 0;   // whole units
    std::string reason;    // DEFECTIVE, WRONG_ITEM, CUSTOMER_REQUEST, DAMAGED or OTHER
    std::string condition; // restockable, damaged or destroyed
    std::optional<std::string> notes;
    /// How the part of the refund that the bill did not owe is paid back (`refund_mode`); the
    /// bill's payment mode when absent. "credit" keeps it on the customer's account as an
    /// advance that their next bills use.
    std::optional<std::string> refundMode;
    /// The money goes back later: the refund stays owed to the customer ("pending").
    bool refundPending = false;
};

/// Reads the body of POST /api/v1/returns. Checks shapes and values only (HttpError 400); what
/// needs the sale is checked by recordReturn.
NewReturn readReturn(const nlohmann::json &body);

/// What a return gives back, in rupees to the paisa: the line's taxable value and its GST, and
/// their sum, the refund.
struct Refund {
    double taxable = 0;
    double gst = 0;
    double total = 0;
    /// The GST by head, in paise, as the sale charged it: all IGST on an inter-state bill, else
    /// the line's CGST pro rata and the rest SGST.
    std::int64_t cgstPaise = 0;
    std::int64_t sgstPaise = 0;
    std::int64_t igstPaise = 0;
};

/// The refund for `quantity` units of a sale line of `sold` units, of which `returnedBefore` came
/// back earlier: the line's amounts pro rata for the units, worked out in whole paise. Each
/// return gets the share of everything returned so far less the share of what came back before
/// it, so that however a line is returned, the refunds add up to exactly what the line cost.
Refund refundFor(double lineTaxable, double lineTotal, double sold, double returnedBefore,
                 double quantity, bool interState = false, double lineCgst = 0);

/// Records a return in one transaction (joining the caller's): checks that the sale and its line
/// belong to the tenant and that the units are still returnable (sold less what earlier returns
/// took back, rejected ones aside), works out the refund, numbers the return
/// `RET/{2026-27}/{0001}` per financial year, and for a restockable return puts the units back
/// into stock with a "return" movement. The refund first takes what the bill still owed off it
/// (a credit note against the bill); only the rest is paid back, by `refundMode`. `atUnixSeconds`
/// dates it (now when absent). HttpError 400 for an unknown sale or line, a quantity above the
/// returnable one, or a restockable return of a product no longer in the catalogue. Answers the
/// return id.
std::int64_t recordReturn(Db &db, std::int64_t tenantId, std::optional<std::int64_t> userId,
                          const NewReturn &r, const std::optional<std::string> &idempotencyKey,
                          std::optional<std::int64_t> atUnixSeconds = std::nullopt);

/// The stored return as the calls answer it, or nullopt.
std::optional<nlohmann::json> returnRecord(Db &db, std::int64_t tenantId, std::int64_t returnId);

/// Units of each line of a sale taken back so far (rejected returns aside), by sale line id;
/// lines without returns are left out.
std::map<std::int64_t, double> returnedQuantities(Db &db, std::int64_t tenantId,
                                                  std::int64_t saleId);

} // namespace returns
} // namespace devserver
