/*
 * Validates and records a customer's return of units from one line of a sale, and answers returns
 * back as JSON. A POST passes the body through readReturn for its shape, then through recordReturn
 * inside one database transaction. recordReturn checks how many units are still returnable and
 * prices the refund with refundFor. It then numbers the return, settles what the bill still owed
 * before any money goes back, returns units to batches and stock, and posts to the books.
 * returnRecord and the list route read rows through the shared kReturnColumns and returnJson, and
 * returnedQuantities sums non-rejected returns per line, the same figure recordReturn checks
 * against.
 */
#include "devserver/routes/Returns.h"

#include "devserver/BusinessDay.h"
#include "devserver/Db.h"
#include "devserver/JsonReply.h"
#include "devserver/Router.h"
#include "devserver/books/Postings.h"
#include "devserver/gst/DocumentNumber.h"
#include "devserver/routes/Amounts.h"
#include "devserver/routes/Idempotency.h"
#include "devserver/routes/Payments.h"
#include "devserver/routes/Query.h"
#include "devserver/routes/Routes.h"
#include "devserver/routes/Sales.h"
#include "devserver/stock/Locations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace devserver {

namespace {

// Accepted values for `reason`, checked both when creating a return and as a list filter; listText
// prints them in this order in error messages.
constexpr std::array<std::string_view, 5> kReasons{"DEFECTIVE", "WRONG_ITEM", "CUSTOMER_REQUEST",
                                                   "DAMAGED", "OTHER"};
// Only "restockable" leads to a stock move into a warehouse in recordReturn; the other two
// conditions still return units to the line's batches, with restock off.
constexpr std::array<std::string_view, 3> kConditions{"restockable", "damaged", "destroyed"};
// Statuses the list may filter on; recordReturn itself writes only pending, restocked or approved.
constexpr std::array<std::string_view, 5> kStatuses{"pending", "approved", "rejected", "restocked",
                                                    "refunded"};
// Upper bound on a returned quantity, applied together with the whole-number check in readReturn.
constexpr double kMaxQuantity = 1e9;
/// The refund mode that keeps the money on the customer's account for the next bills.
constexpr std::string_view kKeptAsCredit = "credit";
// Limit on the notes string, measured by std::string::size, which counts bytes.
constexpr std::size_t kMaxNotes = 1000;
// Page size used when the list call names none; it is passed to query::page together with
// kMaxLimit.
constexpr std::int64_t kDefaultLimit = 50;
constexpr std::int64_t kMaxLimit = 500;

// Exact, case-sensitive match, so "defective" is not accepted for "DEFECTIVE".
template <std::size_t N>
bool isOneOf(const std::array<std::string_view, N> &list, std::string_view value) {
    for (const auto item : list)
        if (item == value)
            return true;
    return false;
}

// Joins the entries with ", ", so kConditions prints as "restockable, damaged, destroyed".
template <std::size_t N> std::string listText(const std::array<std::string_view, N> &list) {
    std::string text;
    for (const auto item : list)
        text += (text.empty() ? "" : ", ") + std::string(item);
    return text;
}

/// A required member naming one of `list`.
template <std::size_t N>
std::string oneOf(const nlohmann::json &body, const char *key,
                  const std::array<std::string_view, N> &list) {
    // A missing key, a value that is not a string, and a string outside the list all give the same
    // 400, which names every allowed value.
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string() || !isOneOf(list, it->get_ref<const std::string &>()))
        throw HttpError::badRequest(std::string(key) + " must be one of " + listText(list));
    return it->get<std::string>();
}

// A missing key and a value idFrom rejects both give one 400; an id is returned only when idFrom
// yields one.
std::int64_t requiredId(const nlohmann::json &body, const char *key) {
    const auto it = body.find(key);
    const auto id = it == body.end() ? std::nullopt : idFrom(*it);
    if (!id)
        throw HttpError::badRequest(std::string(key) + " is required and must be an id");
    return *id;
}

/// "1 unit", "3 units".
std::string unitsText(double quantity) {
    // Exactly 1 takes the singular; 0.5 or 2 read as "units".
    return qtyText(quantity) + (quantity == 1 ? " unit" : " units");
}

/// Refunds are shared out in whole paise over thousandths of a unit, the precision quantities
/// are kept to.
long long milli(double quantity) {
    // Example: 1.5 becomes 1500, and 0.0004 becomes 0.
    return std::llround(quantity * 1000.0);
}

/// Columns of a return as the calls answer it, with the number of the invoice it was made against.
constexpr const char *kReturnColumns =
    "r.id, r.return_number, r.return_date, r.sale_id, r.sale_item_id, s.invoice_number, "
    "r.product_id, r.product_name, r.product_sku, r.quantity_returned, r.reason, r.condition, "
    "r.notes, r.taxable_amount_paise, r.gst_amount_paise, r.refund_amount_paise, r.status, "
    "r.created_at, "
    "r.credited_paise, r.refunded_paise, r.refund_mode "
    "FROM returns r JOIN sales s ON s.tenant_id = r.tenant_id AND s.id = r.sale_id";

// Money columns are stored in paise and sent as rupees; ids go out as text through idText, and a
// null product_id is sent as JSON null.
nlohmann::json returnJson(const Row &r) {
    nlohmann::json record{
        {"id", idText(r.integer("id"))},
        {"return_number", r.text("return_number")},
        {"return_date", r.text("return_date")},
        {"sale_id", idText(r.integer("sale_id"))},
        {"sale_item_id", idText(r.integer("sale_item_id"))},
        {"invoice_number", r.text("invoice_number")},
        {"product_id", r.isNull("product_id") ? nlohmann::json(nullptr)
                                              : nlohmann::json(idText(r.integer("product_id")))},
        {"product_name", r.text("product_name")},
        {"product_sku", r.text("product_sku")},
        {"quantity_returned", r.real("quantity_returned")},
        {"reason", r.text("reason")},
        {"condition", r.text("condition")},
        {"taxable_amount", rupeesJson(r, "taxable_amount_paise")},
        {"gst_amount", rupeesJson(r, "gst_amount_paise")},
        {"refund_amount", rupeesJson(r, "refund_amount_paise")},
        {"status", r.text("status")},
        {"created_at", r.text("created_at")},
        // How the refund was settled: taken off what the bill still owed, and paid back.
        {"credited_to_bill", rupeesOf(r.integer("credited_paise"))},
        {"refunded", rupeesOf(r.integer("refunded_paise"))},
        {"refund_mode", r.text("refund_mode")},
    };
    // Notes are left out of the record, rather than sent as null or empty, when the column is null
    // or empty.
    if (const auto notes = r.optText("notes"); notes && !notes->empty())
        record["notes"] = *notes;
    return record;
}

} // namespace

namespace returns {

// Throws a 400 on the first member that fails, so a body with several faults reports one at a
// time; sale and line ids are checked only for shape here, and recordReturn checks that they
// exist.
NewReturn readReturn(const nlohmann::json &body) {
    NewReturn r;
    r.saleId = requiredId(body, "sale_id");
    r.saleItemId = requiredId(body, "sale_item_id");

    // Units come back whole; "2" as a text is read like the number.
    const auto quantity = body.find("quantity");
    // A missing quantity, one numberFrom cannot read, zero, a negative, a fraction such as 1.5, or
    // anything above kMaxQuantity all fail the same check.
    const auto q = quantity == body.end() ? std::nullopt : numberFrom(*quantity);
    if (!q || *q <= 0 || *q != std::floor(*q) || *q > kMaxQuantity)
        throw HttpError::badRequest("quantity must be a whole number of units greater than 0");
    r.quantity = *q;

    r.reason = oneOf(body, "reason", kReasons);
    r.condition = oneOf(body, "condition", kConditions);

    // An absent or null refund_mode leaves the choice to recordReturn, which falls back to the way
    // the bill was paid.
    if (const auto mode = body.find("refund_mode"); mode != body.end() && !mode->is_null()) {
        // Accepts any mode payments::isPaymentMode accepts, or "credit" to keep the refund on the
        // customer's account.
        if (!mode->is_string() || (!payments::isPaymentMode(mode->get_ref<const std::string &>()) &&
                                   mode->get_ref<const std::string &>() != kKeptAsCredit))
            throw HttpError::badRequest(
                "refund_mode must be one of cash, upi, card, bank_transfer, cheque, other, credit");
        r.refundMode = mode->get<std::string>();
    }

    // Null notes count as absent; the size limit is checked before the blank test, so 1001 spaces
    // are still refused.
    if (const auto notes = body.find("notes"); notes != body.end() && !notes->is_null()) {
        if (!notes->is_string())
            throw HttpError::badRequest("notes must be a text");
        const auto &text = notes->get_ref<const std::string &>();
        if (text.size() > kMaxNotes)
            throw HttpError::badRequest("notes must be at most 1000 characters");
        // Text made only of spaces, tabs and line breaks is dropped; any other text is kept as
        // sent, untrimmed.
        if (text.find_first_not_of(" \t\r\n") != std::string::npos)
            r.notes = text;
    }
    return r;
}

// Prices the slice of the line between the units returned before and the units returned after this
// return. Consecutive returns of the same line therefore add up to the share at their combined
// quantity, and rounding is not counted twice. Example: 3 sold, 1 returned before and 1 now gives
// whole 3000, before 1000 and after 2000, so the refund is the share at 2000 minus the share at
// 1000.
Refund refundFor(double lineTaxable, double lineTotal, double sold, double returnedBefore,
                 double quantity, bool interState, double lineCgst) {
    const long long whole = milli(sold);
    const long long before = milli(returnedBefore);
    const long long after = before + milli(quantity);
    const auto share = [&](double amount, long long part) {
        return shareOf(paiseOf(amount), part, whole);
    };
    // GST is the total less the taxable part, so taxable plus GST equals the refund total to the
    // paisa even when each share rounds on its own.
    const long long total = share(lineTotal, after) - share(lineTotal, before);
    const long long taxable = share(lineTaxable, after) - share(lineTaxable, before);
    const long long gst = total - taxable;
    Refund refund{rupeesOf(taxable), rupeesOf(gst), rupeesOf(total)};
    // An inter-state return carries all its GST as IGST; within a state, the CGST share is capped
    // at the GST, so SGST, the remainder, cannot go negative.
    if (interState) {
        refund.igstPaise = gst;
    } else {
        refund.cgstPaise = std::min(share(lineCgst, after) - share(lineCgst, before), gst);
        refund.sgstPaise = gst - refund.cgstPaise;
    }
    return refund;
}

// Every check and write runs inside db.transaction, and each check in this function that throws
// does so before the first write; atUnixSeconds, when given, dates the return and its created_at
// instead of the clock.
std::int64_t recordReturn(Db &db, std::int64_t tenantId, std::optional<std::int64_t> userId,
                          const NewReturn &r, const std::optional<std::string> &idempotencyKey,
                          std::optional<std::int64_t> atUnixSeconds) {
    return db.transaction([&] {
        const std::int64_t at = atUnixSeconds.value_or(businessday::nowUnix());
        const std::string createdAt = atUnixSeconds ? isoFromUnix(at) : isoNow();
        const businessday::Day day = businessday::dayOf(at);

        // paid_by is the mode of the sale's first payment row by id, or null when there is none;
        // it is the default way money goes back.
        const auto sale = db.queryOne(
            "SELECT invoice_number, customer_id, total_paise, amount_paid_paise, credited_paise, "
            "advance_paise, "
            "payment_method, "
            "warehouse_id, gst_type, "
            "(SELECT payment_mode FROM payments p WHERE p.tenant_id = s.tenant_id AND "
            "p.reference_type = 'sale' AND p.reference_id = s.id ORDER BY p.id LIMIT 1) AS "
            "paid_by FROM sales s WHERE tenant_id = ? AND id = ?",
            {tenantId, r.saleId});
        // Lookups are scoped by tenant, so another tenant's sale id reads as not found.
        if (!sale)
            throw HttpError::badRequest("Sale not found: " + idText(r.saleId), "SALE_NOT_FOUND");
        const std::string invoice = sale->text("invoice_number");
        const auto line =
            db.queryOne("SELECT product_id, product_name, product_sku, quantity, subtotal_paise, "
                        "total_paise, cgst_amount_paise FROM sale_items "
                        "WHERE tenant_id = ? AND sale_id = ? AND id = ?",
                        {tenantId, r.saleId, r.saleItemId});
        if (!line)
            throw HttpError::badRequest("Line " + idText(r.saleItemId) + " is not on invoice " +
                                            invoice,
                                        "SALE_ITEM_NOT_FOUND");
        const std::string name = line->text("product_name");

        // Checked here, inside the transaction, whatever the client saw when it looked the
        // sale up: a return queued offline may arrive after others took the units back.
        const double sold = line->real("quantity");
        // Rejected returns do not count against the line; returns in every other status do.
        const double before = db.queryOne("SELECT COALESCE(SUM(quantity_returned), 0) AS n "
                                          "FROM returns WHERE tenant_id = ? AND sale_id = ? AND "
                                          "sale_item_id = ? AND status <> 'rejected'",
                                          {tenantId, r.saleId, r.saleItemId})
                                  ->real("n");
        // Clamped at zero so an over-returned line reports nothing left instead of a negative
        // amount. Example: sold 5 and returned 3 leaves 2, so asking for 3 fails.
        const double returnable = std::max(roundQty(sold - before), 0.0);
        const double quantity = roundQty(r.quantity);
        if (quantity > returnable)
            throw HttpError::badRequest(
                (returnable <= 0
                     ? "Nothing of " + name + " on invoice " + invoice + " is left to return"
                     : "Cannot return more than " + unitsText(returnable) + " of " + name +
                           " on invoice " + invoice) +
                    " (sold: " + qtyText(sold) + ", returned: " + qtyText(before) + ")",
                "RETURN_QUANTITY_EXCEEDED");

        // A restockable return needs a product that is still in the catalogue; a line whose
        // product_id is null, or whose product row is gone for this tenant, is refused before
        // anything is written.
        const bool restock = r.condition == "restockable";
        if (restock) {
            const auto product =
                line->isNull("product_id")
                    ? std::nullopt
                    : db.queryOne("SELECT current_stock FROM products WHERE tenant_id = ? AND "
                                  "id = ?",
                                  {tenantId, line->integer("product_id")});
            if (!product)
                throw HttpError::badRequest(name + " is no longer in the catalogue, so it cannot "
                                                   "go back into stock; return it as damaged or "
                                                   "destroyed",
                                            "PRODUCT_NOT_FOUND");
        }

        // The line's stored paise are turned back into rupees for refundFor; a gst_type of "inter"
        // chooses IGST over CGST and SGST.
        const Refund refund = refundFor(rupeesOf(line->integer("subtotal_paise")),
                                        rupeesOf(line->integer("total_paise")), sold, before,
                                        quantity, sale->text("gst_type") == "inter",
                                        rupeesOf(line->integer("cgst_amount_paise")));
        // Return numbers restart each financial year: the next return_seq is one above the
        // tenant's highest for the year, or 1 for the year's first return.
        const std::string year = businessday::financialYear(day);
        const std::int64_t sequence =
            db.queryOne("SELECT COALESCE(MAX(return_seq), 0) + 1 AS next FROM returns "
                        "WHERE tenant_id = ? AND financial_year = ?",
                        {tenantId, year})
                ->integer("next");
        const std::string number = gst::documentNumber("RET", year, sequence);

        // What the bill still owed is settled by the return first; only the rest is money
        // that goes back, by the way the bill was paid unless the return says otherwise.
        const long long refundPaise = paiseOf(refund.total);
        // This is the same due figure as the sale record's balance_due, before clamping. Example:
        // a total of 1000 paise, 600 paid and no credit notes or advance leaves 400 owed, so a 500
        // refund credits 400 to the bill and refunds 100.
        const long long owed = sale->integer("total_paise") - sale->integer("amount_paid_paise") -
                               sale->integer("credited_paise") - sale->integer("advance_paise");
        // A bill already paid in full, or paid over, gives an owed figure of zero or less, which
        // clamps to 0, so the whole refund is paid back as money.
        const long long credited = std::clamp(owed, 0LL, refundPaise);
        const long long refunded = refundPaise - credited;
        // A bill with no payment row falls back to its payment_method, with "credit" read as cash.
        const std::string billMode = sale->optText("paid_by").value_or(
            sale->text("payment_method") == "credit" ? "cash" : sale->text("payment_method"));
        // An explicit refund_mode wins; otherwise the bill's mode is used when it is a payment
        // mode, and cash when it is not.
        const std::string refundMode = r.refundMode                        ? *r.refundMode
                                       : payments::isPaymentMode(billMode) ? billMode
                                                                           : std::string("cash");
        // Credit is kept on a customer's account; a walk-in's refund goes back in money.
        if (refundMode == kKeptAsCredit && sale->isNull("customer_id"))
            throw HttpError::badRequest("Invoice " + invoice +
                                            " names no customer, so its refund "
                                            "cannot be kept as credit: refund it in money",
                                        "NO_CUSTOMER_FOR_CREDIT");
        // Only the part credited to the bill changes the sale: its credited_paise grows, and it is
        // marked paid when the credit clears what was owed; otherwise its payment_status is left
        // as it was.
        if (credited > 0) {
            const long long creditedNow = sale->integer("credited_paise") + credited;
            const bool settled = owed - credited <= 0;
            db.execute("UPDATE sales SET credited_paise = ?, payment_status = CASE WHEN ? THEN "
                       "'paid' ELSE payment_status END WHERE tenant_id = ? AND id = ?",
                       {static_cast<std::int64_t>(creditedNow), std::int64_t{settled}, tenantId,
                        r.saleId});
        }
        // Money is still owed to the customer only when part of the refund was not credited to the
        // bill and that part is not kept as credit.
        const bool owedInMoney = refunded > 0 && refundMode != kKeptAsCredit;
        // A money refund is left pending when the return asks for it; otherwise a restockable
        // return is recorded as restocked and the others as approved.
        const std::string status = r.refundPending && owedInMoney ? "pending"
                                   : restock                      ? "restocked"
                                                                  : "approved";

        // The row stores the refund split by GST component and by how it was settled, with
        // credited_paise plus refunded_paise equal to refund_amount_paise.
        const std::int64_t id = db.insert(
            "INSERT INTO returns (tenant_id, return_number, financial_year, return_seq, "
            "return_date, sale_id, sale_item_id, product_id, product_name, product_sku, "
            "quantity_returned, reason, condition, notes, taxable_amount_paise, "
            "gst_amount_paise, refund_amount_paise, status, idempotency_key, created_by, "
            "created_at, "
            "credited_paise, refunded_paise, refund_mode, cgst_paise, sgst_paise, igst_paise) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?, ?)",
            {tenantId,
             number,
             year,
             sequence,
             businessday::text(day),
             r.saleId,
             r.saleItemId,
             line->value("product_id"),
             name,
             line->value("product_sku"),
             quantity,
             r.reason,
             r.condition,
             r.notes ? Value(*r.notes) : Value(nullptr),
             std::int64_t{paiseOf(refund.taxable)},
             std::int64_t{paiseOf(refund.gst)},
             std::int64_t{paiseOf(refund.total)},
             status,
             idempotencyKey ? Value(*idempotencyKey) : Value(nullptr),
             userId ? Value(*userId) : Value(nullptr),
             createdAt,
             static_cast<std::int64_t>(credited),
             static_cast<std::int64_t>(refunded),
             refundMode,
             refund.cgstPaise,
             refund.sgstPaise,
             refund.igstPaise});

        // The units that come back are the line's last drawn from its batches: they go back into
        // those batches when they can be sold again, and into the warehouse the bill was sold
        // from.
        const auto lots = stock::giveBack(db, tenantId, "sale_item", r.saleItemId, quantity, restock);
        // Restocking moves the units into the sale's warehouse, or into the tenant's main
        // warehouse when the sale names none. The movement notes read "Return <number> of
        // <invoice> into batch <first>, <second>", and with no batches only the first part is
        // written.
        if (restock) {
            const std::int64_t product = line->integer("product_id");
            const std::int64_t warehouseId =
                sale->isNull("warehouse_id") ? stock::mainWarehouse(db, tenantId)
                                             : sale->integer("warehouse_id");
            std::string notes = "Return " + number + " of " + invoice;
            // The first batch is found by address, by comparing each element with lots.front().
            for (const stock::Lot &lot : lots)
                notes += (&lot == &lots.front() ? " into batch " : ", ") + lot.batchNumber;
            stock::move(db, tenantId,
                        {product, warehouseId, "return", idText(id), quantity, notes, userId,
                         createdAt, true});
        }
        // Posted last, once the return row exists, because postReturn is given only the return's
        // id.
        books::postReturn(db, tenantId, id);
        return id;
    });
}

// Reads one return together with its invoice number; returns nullopt when the id is unknown for
// this tenant.
std::optional<nlohmann::json> returnRecord(Db &db, std::int64_t tenantId, std::int64_t returnId) {
    const auto row =
        db.queryOne(std::string("SELECT ") + kReturnColumns + " WHERE r.tenant_id = ? AND r.id = ?",
                    {tenantId, returnId});
    if (!row)
        return std::nullopt;
    return returnJson(*row);
}

// Keys are sale_item ids; a line with nothing returned, or with only rejected returns, has no
// entry.
std::map<std::int64_t, double> returnedQuantities(Db &db, std::int64_t tenantId,
                                                  std::int64_t saleId) {
    std::map<std::int64_t, double> returned;
    for (const Row &row : db.query("SELECT sale_item_id, SUM(quantity_returned) AS n FROM returns "
                                   "WHERE tenant_id = ? AND sale_id = ? AND status <> 'rejected' "
                                   "GROUP BY sale_item_id",
                                   {tenantId, saleId}))
        returned.emplace(row.integer("sale_item_id"), row.real("n"));
    return returned;
}

} // namespace returns

// Reading, recording and building the 201 reply all happen inside idempotency::answerOnce, which
// hands recordReturn the key to store on the row.
void registerReturnRoutes(Router &router) {
    router.post("/api/v1/returns", Access::needs("returns:create"), [](Call &call) {
        const nlohmann::json body = call.body();
        idempotency::answerOnce(call, body, [&](const std::string &key) {
            const returns::NewReturn r = returns::readReturn(body);
            const std::int64_t id =
                returns::recordReturn(call.db, call.tenantId(), call.session().userId, r, key);
            return idempotency::Answer{
                201,
                {{"success", true},
                 {"message", "Return processed"},
                 {"data", *returns::returnRecord(call.db, call.tenantId(), id)}}};
        });
    });

    // Newest first. The list travels under `returns`, not `data`.
    router.get("/api/v1/returns", Access::needs("returns:create"), [](Call &call) {
        // The date range filters on return_date, and BETWEEN includes both ends.
        const businessday::Period period = query::period(call);
        const query::Page page = query::page(call, kDefaultLimit, kMaxLimit);
        std::string where = " WHERE r.tenant_id = ? AND r.return_date BETWEEN ? AND ?";
        std::vector<Value> params{call.tenantId(), period.fromText(), period.toText()};
        // An empty status or reason means no filter; a non-empty value outside its list is a 400.
        if (const std::string status = call.query("status"); !status.empty()) {
            if (!isOneOf(kStatuses, status))
                throw HttpError::badRequest("status must be one of " + listText(kStatuses));
            where += " AND r.status = ?";
            params.emplace_back(status);
        }
        if (const std::string reason = call.query("reason"); !reason.empty()) {
            if (!isOneOf(kReasons, reason))
                throw HttpError::badRequest("reason must be one of " + listText(kReasons));
            where += " AND r.reason = ?";
            params.emplace_back(reason);
        }
        // The count runs before limit and offset are appended, so it binds only the filter
        // parameters and gives the total across all pages.
        const std::int64_t total =
            call.db
                .queryOne("SELECT COUNT(*) AS n FROM returns r JOIN sales s ON s.tenant_id = "
                          "r.tenant_id AND s.id = r.sale_id" +
                              where,
                          params)
                ->integer("n");
        params.emplace_back(page.limit);
        params.emplace_back(page.offset);
        nlohmann::json list = nlohmann::json::array();
        // Returns on the same return_date are ordered by id, newest first, so the paging order is
        // stable.
        for (const Row &row : call.db.query(std::string("SELECT ") + kReturnColumns + where +
                                                " ORDER BY r.return_date DESC, r.id DESC "
                                                "LIMIT ? OFFSET ?",
                                            params))
            list.push_back(returnJson(row));
        call.reply({{"success", true},
                    {"returns", std::move(list)},
                    {"pagination", query::pagination(page, total)}});
    });
}

} // namespace devserver
