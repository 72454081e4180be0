/*
 * Validates a new sale's body, then records the sale with its lines, stock draws, ledger postings
 * and counter payment, and answers it back as JSON. The POST route passes the body through
 * readSale, which checks shape only, and sets the price-override permission before recordSale does
 * the rest in one transaction. recordSale merges the stored customer's details and fixes the place
 * of supply. It prices each line against its product row and running stock figures, and derives
 * the discount, the amount received, the advance used and the payment status. It then numbers the
 * invoice and writes the sale, its items and any payment. saleRecord rebuilds the reply from the
 * stored rows, so the answer shows what was stored rather than what was sent.
 */
#include "devserver/routes/Sales.h"

#include "devserver/BusinessDay.h"
#include "devserver/Db.h"
#include "devserver/JsonReply.h"
#include "devserver/Router.h"
#include "devserver/Settings.h"
#include "devserver/books/Journal.h"
#include "devserver/books/Postings.h"
#include "devserver/gst/DocumentNumber.h"
#include "devserver/gst/Gstin.h"
#include "devserver/gst/Supply.h"
#include "devserver/routes/Amounts.h"
#include "devserver/routes/Customers.h"
#include "devserver/routes/Idempotency.h"
#include "devserver/routes/Payments.h"
#include "devserver/routes/Routes.h"
#include "devserver/stock/Locations.h"

#include <array>
#include <map>
#include <string_view>

namespace devserver {

namespace {

// The most items one sale may carry; readSale's error text states the same 500.
constexpr std::size_t kMaxLines = 500;
// The largest absolute amount or quantity optionalNumber takes before raising AmountTooLarge.
constexpr double kMaxAmount = 1e10;
// Accepted payment_method values; with no payment_status sent, "credit" is the one that leaves a
// bill not paid in full.
constexpr std::array<std::string_view, 7> kMethods{"cash",          "card",   "upi",  "credit",
                                                   "bank_transfer", "cheque", "other"};

// Formats kMethods, comma-separated and in order, for the payment_method error.
std::string methodList() {
    std::string list;
    for (const auto m : kMethods)
        list += (list.empty() ? "" : ", ") + std::string(m);
    return list;
}

/// A member that must be a text when present; trimmed, and nullopt when empty.
std::optional<std::string> optionalText(const nlohmann::json &object, const char *key,
                                        const std::string &label, std::size_t maxLength) {
    // Null, absent and blank members all give nullopt, and only a present value that is not a
    // string is an error; the length limit applies after trimming.
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw HttpError::badRequest(label + " must be a text");
    std::string text = it->get<std::string>();
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::nullopt;
    // Keeps the text between its first and last non-blank characters, so "  abc " becomes "abc".
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    if (text.size() > maxLength)
        throw HttpError::badRequest(label + " must be at most " + std::to_string(maxLength) +
                                    " characters");
    return text;
}

// Anything numberFrom accepts passes; a null member counts as absent.
std::optional<double> optionalNumber(const nlohmann::json &object, const char *key,
                                     const std::string &label) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    const auto n = numberFrom(*it);
    if (!n)
        throw HttpError::badRequest(label + " must be a number");
    // A number too large to take is said to be so, not "not a number".
    if (std::abs(*n) > kMaxAmount)
        throw AmountTooLarge((std::string_view(key) == "quantity" ? "Quantity too large: "
                                                                  : "Amount too large: ") +
                             label);
    return n;
}

// An absent or null customer, a walk-in, gives an empty Buyer; every member that is present is
// checked, while name and phone are only trimmed and length-checked.
sales::Buyer readBuyer(const nlohmann::json &body) {
    sales::Buyer buyer;
    const auto it = body.find("customer");
    if (it == body.end() || it->is_null())
        return buyer;
    if (!it->is_object())
        throw HttpError::badRequest("customer must be an object");
    const nlohmann::json &c = *it;
    if (const auto id = c.find("id"); id != c.end() && !id->is_null()) {
        // customer.id is only checked for shape here; recordSale checks that the customer exists.
        buyer.id = idFrom(*id);
        if (!buyer.id)
            throw HttpError::badRequest("customer.id must be a customer id");
    }
    buyer.name = optionalText(c, "name", "customer.name", 200);
    buyer.phone = optionalText(c, "phone", "customer.phone", 40);
    if (const auto gstin = optionalText(c, "gstin", "customer.gstin", 40)) {
        // The GSTIN is checked and stored in its normalised form, but the error quotes it as it
        // was sent.
        const std::string normal = gst::normalisedGstin(*gstin);
        if (const auto problem = gst::gstinProblem(normal))
            throw HttpError::badRequest("customer.gstin " + *gstin + ": " + *problem,
                                        "INVALID_GSTIN");
        buyer.gstin = normal;
    }
    if (const auto state = optionalText(c, "state", "customer.state", 100)) {
        // The state is validated but stored as given; gst::stateOf reads it again when recordSale
        // finds the place of supply.
        if (!gst::stateOf(*state))
            throw HttpError::badRequest("customer.state must be an Indian state or union "
                                        "territory, by name or by its two-digit GST code");
        buyer.state = state;
    }
    if (const auto age = optionalNumber(c, "age", "customer.age")) {
        // Age must be whole and in range: 30 passes, while 30.5 and -1 fail.
        if (*age != std::floor(*age) || *age < 0 || *age > 150)
            throw HttpError::badRequest("customer.age must be a whole number from 0 to 150");
        buyer.age = static_cast<int>(*age);
    }
    return buyer;
}

// Rupee figures for one line or for the whole bill; cgst, sgst and igst divide up gst.
struct Money {
    double taxable = 0;
    double gst = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
};

// The split is made in paise by gst::splitTax and turned back into rupees, so each component is a
// whole number of paise.
Money splitGst(double taxable, double gst, bool interState) {
    const gst::TaxSplit split = gst::splitTax(paiseOf(gst), interState);
    return {taxable, gst, rupeesOf(split.cgst), rupeesOf(split.sgst), rupeesOf(split.igst)};
}

// A line after pricing: the request's quantity and price merged with the product's name, codes,
// rate, list price and cost, plus the stock left after it.
struct PricedLine {
    std::int64_t productId;
    std::string name;
    std::optional<std::string> sku;
    std::optional<std::string> hsn;
    double quantity;
    double unitPrice;
    double gstRate;
    double listPrice; // the product's selling price when sold
    Money money;
    double stockAfter;
    double unitCost = 0;
};

// Turns an optional text into a bound value, null when there is none.
Value textOrNull(const std::optional<std::string> &text) {
    return text ? Value(*text) : Value(nullptr);
}

// Leaves the key out for absent and empty text alike.
void putIfText(nlohmann::json &object, const char *key, const std::optional<std::string> &text) {
    if (text && !text->empty())
        object[key] = *text;
}

} // namespace

namespace sales {

// Checks shape only: product ids, prices and stock are checked against the database in recordSale,
// and mayPriceBelowCost is left for the caller to set.
NewSale readSale(const nlohmann::json &body) {
    NewSale sale;
    sale.customer = readBuyer(body);

    const auto items = body.find("items");
    // Missing items, a value that is not an array, and an empty array share one message.
    if (items == body.end() || !items->is_array() || items->empty())
        throw HttpError::badRequest("A sale needs at least one item");
    if (items->size() > kMaxLines)
        throw HttpError::badRequest("A sale may have at most 500 items");
    for (std::size_t i = 0; i < items->size(); ++i) {
        const nlohmann::json &item = (*items)[i];
        const std::string label = "items[" + std::to_string(i) + "]";
        if (!item.is_object())
            throw HttpError::badRequest(label + " must be an object");
        Line line;
        const auto product = item.find("product_id");
        const auto productId = product == item.end() ? std::nullopt : idFrom(*product);
        if (!productId)
            throw HttpError::badRequest(label + ".product_id must be a product id");
        line.productId = *productId;
        // A null quantity reads as missing; its sign is checked in recordSale after rounding.
        const auto quantity = optionalNumber(item, "quantity", label + ".quantity");
        if (!quantity)
            throw HttpError::badRequest(label + ".quantity is required");
        line.quantity = *quantity;
        // When unit_price is absent, recordSale uses the product's selling price.
        line.unitPrice = optionalNumber(item, "unit_price", label + ".unit_price");
        // A `gst_rate` in the body is read for its shape only: the rate is the product's.
        optionalNumber(item, "gst_rate", label + ".gst_rate");
        sale.items.push_back(line);
    }

    if (const auto method = optionalText(body, "payment_method", "payment_method", 40)) {
        bool known = false;
        // The method must match a kMethods entry exactly.
        for (const auto m : kMethods)
            known = known || m == *method;
        if (!known)
            throw HttpError::badRequest("payment_method must be one of " + methodList());
        sale.paymentMethod = *method;
    }
    // "partial" and "pending" both mean that money is still owed: unless the sale carries the
    // `amount_received`, the bill starts unpaid and later payments move it on.
    if (const auto status = optionalText(body, "payment_status", "payment_status", 20)) {
        if (*status != "paid" && *status != "partial" && *status != "pending" &&
            *status != "unpaid")
            throw HttpError::badRequest("payment_status must be paid, partial or pending");
        // Only "paid" marks the sale as paid in full; the other accepted values leave paidInFull
        // false.
        sale.paidInFull = *status == "paid";
    } else {
        // With no status sent, the sale counts as paid in full unless its payment method is
        // "credit".
        sale.paidInFull = sale.paymentMethod != "credit";
    }

    if (const auto discount = optionalNumber(body, "discount_amount", "discount_amount")) {
        if (*discount < 0)
            throw HttpError::badRequest("discount_amount must not be negative");
        // Rounded to money here; recordSale caps it at the bill's gross.
        sale.discount = roundMoney(*discount);
    }
    if (const auto received = optionalNumber(body, "amount_received", "amount_received")) {
        if (*received < 0)
            throw HttpError::badRequest("amount_received must not be negative");
        // Rounded to money here; recordSale caps it at the total, and anything above counts as
        // change.
        sale.amountReceived = roundMoney(*received);
    }
    // payment_mode is the mode written on the counter payment row, and unlike payment_method it
    // has no "credit".
    if (const auto mode = optionalText(body, "payment_mode", "payment_mode", 40)) {
        if (!payments::isPaymentMode(*mode))
            throw HttpError::badRequest(
                "payment_mode must be one of cash, upi, card, bank_transfer, cheque, other");
        sale.paymentMode = *mode;
    }
    sale.paymentNotes = optionalText(body, "payment_notes", "payment_notes", 1000);
    // A null warehouse_id counts as absent, and recordSale then uses the main warehouse.
    if (const auto w = body.find("warehouse_id"); w != body.end() && !w->is_null()) {
        sale.warehouseId = idFrom(*w);
        if (!sale.warehouseId)
            throw HttpError::badRequest("warehouse_id must be a warehouse id");
    }
    // allow_expired must be a JSON boolean, so "true" sent as text is refused.
    if (const auto allow = body.find("allow_expired"); allow != body.end() && !allow->is_null()) {
        if (!allow->is_boolean())
            throw HttpError::badRequest("allow_expired must be true or false");
        sale.allowExpired = allow->get<bool>();
    }
    return sale;
}

// Every lookup and write runs inside db.transaction, and each check written in this function
// throws before the sale row is inserted; atUnixSeconds dates the sale instead of the clock.
std::int64_t recordSale(Db &db, std::int64_t tenantId, std::optional<std::int64_t> userId,
                        const NewSale &sale, const std::optional<std::string> &idempotencyKey,
                        std::optional<std::int64_t> atUnixSeconds) {
    return db.transaction([&] {
        const std::int64_t at = atUnixSeconds.value_or(businessday::nowUnix());
        const std::string createdAt = atUnixSeconds ? isoFromUnix(at) : isoNow();
        const businessday::Day day = businessday::dayOf(at);
        // The shop settings supply the negative-stock switch, the shop's state and the invoice
        // prefix.
        const nlohmann::json shop = settings::load(db, tenantId);
        const bool negativeStockAllowed = shop.value("allow_negative_stock", false);

        // The buyer: a stored customer's own details come first.
        Buyer buyer = sale.customer;
        // A stored customer's name always replaces the one sent, while phone and GSTIN replace it
        // only when the stored values are usable; state and age fill in only what the request left
        // out.
        if (buyer.id) {
            const auto c = db.queryOne("SELECT name, phone, gstin, age, address_state FROM "
                                       "customers WHERE tenant_id = ? AND id = ?",
                                       {tenantId, *buyer.id});
            if (!c)
                throw HttpError::badRequest("Customer not found: " + idText(*buyer.id),
                                            "CUSTOMER_NOT_FOUND");
            buyer.name = c->text("name");
            if (const auto phone = c->optText("phone"); phone && !phone->empty())
                buyer.phone = phone;
            // A GSTIN kept before they were checked counts only when it is one.
            if (const auto gstin = c->optText("gstin");
                gstin && gst::isGstin(gst::normalisedGstin(*gstin)))
                buyer.gstin = gst::normalisedGstin(*gstin);
            if (const auto state = c->optText("address_state");
                !buyer.state && state && gst::stateOf(*state))
                buyer.state = state;
            if (!buyer.age && !c->isNull("age"))
                buyer.age = static_cast<int>(c->integer("age"));
        }

        // The place of supply, once: a registered buyer's GSTIN state, else the state the
        // buyer gave, else the shop's own; inter-state when it differs from the shop's.
        const gst::Supply supply =
            gst::saleSupply(gst::shopState(shop), buyer.gstin,
                            buyer.state ? gst::stateOf(*buyer.state) : std::nullopt);
        // The GST split of every line follows this one flag.
        const bool interState = supply.interState;

        // The sale names its warehouse or gets the main one, and the stock checks and draws below
        // both use it.
        const std::int64_t warehouseId = stock::warehouseOrMain(db, tenantId, sale.warehouseId);
        // Running figures, for a product on several lines: the business's total and what the
        // counter's warehouse holds.
        std::map<std::int64_t, double> totals;
        // held starts from the warehouse's holding the first time a product appears and is reduced
        // by each line. Example: with 5 held, two lines of 3 leave 2 and then -1, so the second
        // line fails unless negative stock is allowed.
        std::map<std::int64_t, double> held;
        std::vector<PricedLine> lines;
        Money bill;
        for (const Line &line : sale.items) {
            const auto p = db.queryOne("SELECT name, sku, hsn_code, gst_rate, selling_price_paise, "
                                       "cost_price_paise, "
                                       "current_stock "
                                       "FROM products WHERE tenant_id = ? AND id = ?",
                                       {tenantId, line.productId});
            if (!p)
                throw HttpError::badRequest("Product not found: " + idText(line.productId),
                                            "PRODUCT_NOT_FOUND");
            // Prices are charged to the paisa, as they are stored.
            const auto toPaisa = [](double rupees) {
                return rupeesOf(paiseOf(rupees));
            };
            const double listPrice = rupeesOf(p->integer("selling_price_paise"));
            // A unit_price that was sent wins over the list price, and either way the price is
            // rounded to the paisa; the quantity is rounded by roundQty before it is checked.
            PricedLine priced{line.productId,
                              p->text("name"),
                              p->optText("sku"),
                              p->optText("hsn_code"),
                              roundQty(line.quantity),
                              toPaisa(line.unitPrice.value_or(listPrice)),
                              p->real("gst_rate"),
                              listPrice,
                              {},
                              0,
                              rupeesOf(p->integer("cost_price_paise"))};
            // Checked after rounding, so a quantity that rounds to 0 is refused here.
            if (priced.quantity <= 0)
                throw HttpError::badRequest("Quantity of " + priced.name +
                                            " must be greater than 0");
            if (priced.unitPrice < 0)
                throw HttpError::badRequest("Price of " + priced.name + " must not be negative");
            // Only a price changed from the list price is held to cost: selling at the list price
            // passes even below cost, and a session allowed sales:price_override skips the check.
            if (!sale.mayPriceBelowCost && priced.unitPrice != priced.listPrice &&
                priced.unitPrice < priced.unitCost)
                throw HttpError::forbidden("Price of " + priced.name + " (" +
                                               moneyText(priced.unitPrice) +
                                               ") is below its cost (" +
                                               moneyText(priced.unitCost) +
                                               "): only a user allowed to override prices can "
                                               "sell below cost",
                                           "PRICE_BELOW_COST");
            const auto here =
                held.try_emplace(line.productId,
                                 stock::heldIn(db, tenantId, warehouseId, line.productId))
                    .first;
            // The message is built before the running figure is updated, so it shows what was
            // available before this line, and never less than 0.
            const double left = roundQty(here->second - priced.quantity);
            if (left < 0 && !negativeStockAllowed)
                throw HttpError::badRequest("Insufficient stock for " + priced.name + ": " +
                                                qtyText(std::max(here->second, 0.0)) +
                                                " available, " + qtyText(priced.quantity) +
                                                " requested",
                                            "INSUFFICIENT_STOCK");
            here->second = left;
            // totals starts from the product row's current_stock, not the warehouse holding, and
            // gives each line's stock_after.
            const auto total = totals.try_emplace(line.productId, p->real("current_stock")).first;
            total->second = roundQty(total->second - priced.quantity);
            priced.stockAfter = total->second;

            // Taxable is the quantity times the paisa price, rounded to money; for example, 3 at
            // 10.50 gives 31.50.
            const double taxable = roundMoney(priced.quantity * priced.unitPrice);
            const double gst = percentOf(taxable, priced.gstRate);
            // Refused before anything is stored: no figure of the bill may pass what is held.
            if (!isAmount(taxable) || !isAmount(gst) || !isAmount(taxable + gst) ||
                !isAmount(bill.taxable + taxable + bill.gst + gst))
                throw AmountTooLarge("Amount too large: " + priced.name);
            // Each line is split on its own, and the bill's CGST, SGST and IGST are the sums of
            // the lines' splits, not a split of the bill's GST.
            priced.money = splitGst(taxable, gst, interState);
            bill.taxable += taxable;
            bill.gst += gst;
            bill.cgst += priced.money.cgst;
            bill.sgst += priced.money.sgst;
            bill.igst += priced.money.igst;
            lines.push_back(std::move(priced));
        }
        // The sums are rounded again after adding, since adding doubles can leave fractions of a
        // paisa.
        const double subtotal = roundMoney(bill.taxable);
        const double gstTotal = roundMoney(bill.gst);
        const double gross = roundMoney(subtotal + gstTotal);
        // The discount comes off after GST and never takes the bill below zero; what is stored
        // is the part that applied, so that subtotal + GST - discount = total always holds.
        const double discount = std::min(sale.discount, gross);
        // Example: a gross of 118.00 with a discount of 200 stores a discount of 118.00 and a
        // total of 0.
        const double total = roundMoney(gross - discount);
        // What the counter took: the received amount up to the total (the rest went back as
        // change), or for a sale that names none, the whole total when it is paid in full.
        const double received = sale.amountReceived ? std::min(*sale.amountReceived, total)
                                : sale.paidInFull   ? total
                                                    : 0.0;
        // What the counter did not take comes first out of what the customer paid ahead (an
        // advance, a refund kept as credit), as a credit note would settle it.
        const std::int64_t advance =
            buyer.id && paiseOf(total) > paiseOf(received)
                ? std::min<std::int64_t>(books::advanceHeld(db, tenantId, {"customer", *buyer.id}),
                                         paiseOf(total) - paiseOf(received))
                : 0;
        // Compared in paise, and a zero total counts as paid with nothing received. Example: a
        // total of 1000 paise, 600 received and 300 advance held uses 300 of the advance and
        // leaves the bill partial; with 500 held, 400 is used and the bill is paid.
        const bool paid = total == 0 || paiseOf(received) + advance >= paiseOf(total);
        const std::string status = paid                          ? "paid"
                                   : received > 0 || advance > 0 ? "partial"
                                                                 : "unpaid";

        // Invoice numbers restart each financial year, with the next invoice_seq one above the
        // tenant's highest for that year.
        const std::string year = businessday::financialYear(day);
        const std::int64_t sequence =
            db.queryOne("SELECT COALESCE(MAX(invoice_seq), 0) + 1 AS next FROM sales "
                        "WHERE tenant_id = ? AND financial_year = ?",
                        {tenantId, year})
                ->integer("next");
        // An empty prefix setting falls back to "INV", the same as a missing one.
        const std::string prefix = shop.value("invoice_prefix", std::string("INV"));
        const std::string number =
            gst::documentNumber(prefix.empty() ? "INV" : prefix, year, sequence);

        // The user is bound both as created_by and, on lines whose price differs from the list
        // price, as price_changed_by.
        const Value user = userId ? Value(*userId) : Value(nullptr);
        const auto paise = [](double rupees) {
            return std::int64_t{paiseOf(rupees)};
        };
        // The invoice number is stored twice, as sale_number and invoice_number, and advance_paise
        // is stored so that saleRecord and returns subtract it from what is due; amount_paid_paise
        // is what the counter took, capped at the total.
        const std::int64_t saleId = db.insert(
            "INSERT INTO sales (tenant_id, sale_number, invoice_number, financial_year, "
            "invoice_seq, sale_date, customer_id, customer_name, customer_phone, customer_gstin, "
            "customer_age, gst_type, subtotal_paise, gst_total_paise, cgst_paise, sgst_paise, "
            "igst_paise, discount_paise, total_paise, payment_method, payment_status, "
            "amount_paid_paise, idempotency_key, created_by, "
            "created_at, warehouse_id, place_of_supply, advance_paise) VALUES (?, ?, ?, ?, ?, ?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {tenantId,
             number,
             number,
             year,
             sequence,
             businessday::text(day),
             buyer.id ? Value(*buyer.id) : Value(nullptr),
             textOrNull(buyer.name),
             textOrNull(buyer.phone),
             textOrNull(buyer.gstin),
             buyer.age ? Value(std::int64_t{*buyer.age}) : Value(nullptr),
             std::string(interState ? "inter" : "intra"),
             paise(subtotal),
             paise(gstTotal),
             paise(bill.cgst),
             paise(bill.sgst),
             paise(bill.igst),
             paise(discount),
             paise(total),
             sale.paymentMethod,
             status,
             paise(received),
             textOrNull(idempotencyKey),
             user,
             createdAt,
             warehouseId,
             supply.place ? Value(std::string(supply.place->code)) : Value(nullptr),
             advance});

        // Stock moves for this sale refer to it by its id as text.
        const std::string reference = idText(saleId);
        for (const PricedLine &l : lines) {
            // A line's total is stored as its taxable amount plus its GST.
            const std::int64_t itemId = db.insert(
                "INSERT INTO sale_items (tenant_id, sale_id, product_id, product_name, "
                "product_sku, hsn_code, quantity, unit_price_paise, gst_rate, subtotal_paise, "
                "gst_amount_paise, cgst_amount_paise, sgst_amount_paise, igst_amount_paise, "
                "total_paise, stock_after, unit_cost_paise, list_price_paise, price_changed_by) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {tenantId, saleId, l.productId, l.name, textOrNull(l.sku), textOrNull(l.hsn),
                 l.quantity, paise(l.unitPrice), l.gstRate, paise(l.money.taxable),
                 paise(l.money.gst), paise(l.money.cgst), paise(l.money.sgst), paise(l.money.igst),
                 paise(l.money.taxable + l.money.gst), l.stockAfter, paise(l.unitCost),
                 paise(l.listPrice), l.unitPrice != l.listPrice ? user : Value(nullptr)});
            // Batches are drawn from the same warehouse, with expired ones allowed only when the
            // sale says so. The draws are recorded against the line, under the same "sale_item"
            // key that returns use to give units back.
            stock::recordDraws(db, tenantId, "sale_item", itemId,
                               stock::drawForSale(db, tenantId, warehouseId, l.productId,
                                                  l.quantity, sale.allowExpired, l.name));
            // The move takes the quantity out as a negative amount, and its last flag passes on
            // the shop's negative-stock switch.
            stock::move(db, tenantId,
                        {l.productId, warehouseId, "sale", reference, -l.quantity,
                         "Sale " + number, userId, createdAt, negativeStockAllowed});
        }

        // The sale is posted before any counter payment is written and posted.
        books::postSale(db, tenantId, saleId);
        // Money taken at the counter is a payment row like any other, so that every rupee
        // received is one whichever way it came in. Being written with the bill, it is applied
        // exactly when the bill is: once per idempotency key, queued or not.
        if (received > 0) {
            // An explicit payment_mode wins; a credit sale that still took money records it as
            // cash; otherwise the payment method is the mode.
            const std::string mode = sale.paymentMode                 ? *sale.paymentMode
                                     : sale.paymentMethod == "credit" ? std::string("cash")
                                                                      : sale.paymentMethod;
            // Notes sent with the sale win; otherwise the note says whether the money settled the
            // bill.
            const std::string notes = sale.paymentNotes ? *sale.paymentNotes
                                      : paid            ? std::string("Paid at sale")
                                                        : std::string("Received at sale");
            const std::int64_t paymentId = db.insert(
                "INSERT INTO payments (tenant_id, reference_type, reference_id, amount_paise, "
                "payment_mode, notes, payment_date, created_by, created_at) "
                "VALUES (?, 'sale', ?, ?, ?, ?, ?, ?, ?)",
                {tenantId, saleId, std::int64_t{paiseOf(received)}, mode, notes,
                 businessday::text(day), user, createdAt});
            books::postPayment(db, tenantId, paymentId);
        }
        return saleId;
    });
}

// Rebuilds a sale as the API answers it; returns nullopt when the sale is not this tenant's.
std::optional<nlohmann::json> saleRecord(Db &db, std::int64_t tenantId, std::int64_t saleId) {
    const auto s =
        db.queryOne("SELECT * FROM sales WHERE tenant_id = ? AND id = ?", {tenantId, saleId});
    if (!s)
        return std::nullopt;
    nlohmann::json items = nlohmann::json::array();
    // Items come back in id order.
    for (const auto &i : db.query("SELECT * FROM sale_items WHERE tenant_id = ? AND sale_id = ? "
                                  "ORDER BY id",
                                  {tenantId, saleId})) {
        nlohmann::json item{
            {"id", idText(i.integer("id"))},
            {"product_id", i.isNull("product_id")
                               ? nlohmann::json(nullptr)
                               : nlohmann::json(idText(i.integer("product_id")))},
            {"product_name", i.text("product_name")},
            {"product_sku", i.text("product_sku")},
            {"quantity", i.real("quantity")},
            {"unit_price", rupeesJson(i, "unit_price_paise")},
            {"gst_rate", i.real("gst_rate")},
            {"subtotal", rupeesJson(i, "subtotal_paise")},
            {"gst_amount", rupeesJson(i, "gst_amount_paise")},
            {"cgst_amount", rupeesJson(i, "cgst_amount_paise")},
            {"sgst_amount", rupeesJson(i, "sgst_amount_paise")},
            {"igst_amount", rupeesJson(i, "igst_amount_paise")},
            {"total", rupeesJson(i, "total_paise")},
        };
        // A price changed at the counter: the list price beside it, and who charged it.
        if (!i.isNull("list_price_paise") &&
            i.integer("list_price_paise") != i.integer("unit_price_paise")) {
            item["list_price"] = rupeesJson(i, "list_price_paise");
            if (!i.isNull("price_changed_by"))
                item["price_changed_by"] = idText(i.integer("price_changed_by"));
        }
        putIfText(item, "hsn_code", i.optText("hsn_code"));
        // The batches the line was drawn from, when the product is kept in batches.
        nlohmann::json lots = nlohmann::json::array();
        // drawsOf reads back the batch draws recordSale stored for this line.
        for (const stock::Lot &lot : stock::drawsOf(db, tenantId, "sale_item", i.integer("id")))
            lots.push_back({{"batch_id", idText(lot.batchId)},
                            {"batch_number", lot.batchNumber},
                            {"expiry_date", lot.expiryDate ? nlohmann::json(*lot.expiryDate)
                                                           : nlohmann::json(nullptr)},
                            {"quantity", lot.quantity}});
        // A line drawn from no batch gets no batches key at all.
        if (!lots.empty())
            item["batches"] = std::move(lots);
        items.push_back(std::move(item));
    }

    // The customer object gathers the stored details and is left out of the reply when they are
    // all empty or null.
    nlohmann::json customer = nlohmann::json::object();
    if (!s->isNull("customer_id"))
        customer["id"] = idText(s->integer("customer_id"));
    putIfText(customer, "name", s->optText("customer_name"));
    putIfText(customer, "phone", s->optText("customer_phone"));
    putIfText(customer, "gstin", s->optText("customer_gstin"));
    if (!s->isNull("customer_age"))
        customer["age"] = s->integer("customer_age");

    // The same due figure recordReturn computes; it is shown as 0 when payments, credit notes and
    // advance together exceed the total.
    const std::int64_t due = s->integer("total_paise") - s->integer("amount_paid_paise") -
                             s->integer("credited_paise") - s->integer("advance_paise");
    nlohmann::json record{
        {"id", idText(saleId)},
        {"sale_number", s->text("sale_number")},
        {"invoice_number", s->text("invoice_number")},
        {"sale_date", s->text("sale_date")},
        {"created_at", s->text("created_at")},
        {"gst_type", s->text("gst_type")},
        {"items", std::move(items)},
        {"subtotal", rupeesJson(*s, "subtotal_paise")},
        {"gst_total", rupeesJson(*s, "gst_total_paise")},
        {"cgst", rupeesJson(*s, "cgst_paise")},
        {"sgst", rupeesJson(*s, "sgst_paise")},
        {"igst", rupeesJson(*s, "igst_paise")},
        {"discount", rupeesJson(*s, "discount_paise")},
        {"total", rupeesJson(*s, "total_paise")},
        {"payment_method", s->text("payment_method")},
        {"payment_status", s->text("payment_status")},
        {"amount_paid", rupeesJson(*s, "amount_paid_paise")},
        {"credit_notes", rupeesJson(*s, "credited_paise")},
        {"advance_applied", rupeesJson(*s, "advance_paise")},
        {"balance_due", rupeesOf(std::max<std::int64_t>(due, 0))},
    };
    if (!s->isNull("warehouse_id"))
        record["warehouse_id"] = idText(s->integer("warehouse_id"));
    // Included only when the stored code names a known state.
    if (const auto place = gst::stateByCode(s->text("place_of_supply")))
        record["place_of_supply"] = gst::placeText(*place);
    if (!customer.empty())
        record["customer"] = customer;
    // The customer's name, phone and GSTIN are also repeated at the top level of the record.
    putIfText(record, "customer_name", s->optText("customer_name"));
    putIfText(record, "customer_phone", s->optText("customer_phone"));
    putIfText(record, "customer_gstin", s->optText("customer_gstin"));
    return record;
}

} // namespace sales

// mayPriceBelowCost is set from the session after readSale, so nothing in the body can set it.
void registerSaleRoutes(Router &router) {
    router.post("/api/v1/sales", Access::needs("sales:create"), [](Call &call) {
        const nlohmann::json body = call.body();
        idempotency::answerOnce(call, body, [&](const std::string &key) {
            sales::NewSale sale = sales::readSale(body);
            sale.mayPriceBelowCost = call.session().can("sales:price_override");
            const std::int64_t id =
                sales::recordSale(call.db, call.tenantId(), call.session().userId, sale, key);
            // The reply is read back from the stored rows, and the invoice number and date are
            // repeated in an invoice object beside the full sale.
            nlohmann::json record = *sales::saleRecord(call.db, call.tenantId(), id);
            nlohmann::json data{
                {"sale_id", idText(id)},
                {"invoice",
                 {{"invoice_number", record["invoice_number"]},
                  {"invoice_date", record["sale_date"]}}},
                {"sale", std::move(record)},
            };
            return idempotency::Answer{
                201, {{"success", true}, {"message", "Sale recorded"}, {"data", std::move(data)}}};
        });
    });
}

} // namespace devserver
