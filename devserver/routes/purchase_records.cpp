/*
 * Records suppliers and purchases in the database and keeps stock, batches, the books and payments
 * in step with each purchase. createSupplier normalises and checks a GSTIN before inserting the
 * supplier. recordPurchase runs inside one db.transaction and works in two passes. The first pass
 * validates and prices every line, numbers the purchase and works out any supplier advance, then
 * inserts the purchase row. The second pass moves stock (or, for opening stock, points at the
 * existing opening movement), writes the purchase items, posts the purchase and, when it was paid,
 * a payment. recordOpeningPurchase wraps recordPurchase for a one-line, paid, opening-balance
 * purchase.
 */
#include "devserver/routes/Purchases.h"

#include "devserver/BusinessDay.h"
#include "devserver/Db.h"
#include "devserver/JsonReply.h"
#include "devserver/Settings.h"
#include "devserver/books/Journal.h"
#include "devserver/books/Postings.h"
#include "devserver/gst/Gstin.h"
#include "devserver/gst/Supply.h"
#include "devserver/routes/Amounts.h"
#include "devserver/stock/Locations.h"

#include <map>

namespace devserver::purchases {

namespace {

// Absent or empty text becomes SQL NULL, so the optional columns hold NULL rather than an empty
// string.
Value textOrNull(const std::optional<std::string> &text) {
    return text && !text->empty() ? Value(*text) : Value(nullptr);
}

// One line after validation, with the product's name and sku as they stood at purchase time and
// the line's rounded subtotal and GST in rupees; kept so the items can be written once the
// purchase row and its id exist.
struct PricedLine {
    Line line;
    std::string name;
    std::optional<std::string> sku;
    double subtotal;
    double gst;
};

} // namespace

// Works on a copy, so the caller's struct keeps the GSTIN as given, and the error message quotes
// that original text rather than the normalised one; returns the new supplier's row id.
std::int64_t createSupplier(Db &db, std::int64_t tenantId, const NewSupplier &given) {
    const std::string now = isoNow();
    NewSupplier s = given;
    // Only a non-empty GSTIN is normalised and checked; an empty one is stored as NULL by
    // textOrNull.
    if (s.gstin && !s.gstin->empty()) {
        s.gstin = gst::normalisedGstin(*s.gstin);
        if (const auto problem = gst::gstinProblem(*s.gstin))
            throw HttpError::badRequest("GSTIN " + *given.gstin + ": " + *problem,
                                        "INVALID_GSTIN");
    }
    // created_at and updated_at get the same timestamp.
    return db.insert("INSERT INTO suppliers (tenant_id, name, gstin, contact_name, contact_phone, "
                     "contact_email, address, address_state, created_at, updated_at) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {tenantId, s.name, textOrNull(s.gstin), textOrNull(s.contactName),
                      textOrNull(s.contactPhone), textOrNull(s.contactEmail), textOrNull(s.address),
                      textOrNull(s.addressState), now, now});
}

// GCC 12 at -O2 takes the copies of `user` below for reads of an uninitialised std::string
// inside the std::variant (a known false positive of -Wmaybe-uninitialized with variants).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// Every read and write below runs in the one lambda passed to db.transaction, whose return value
// (the new purchase id) is what this function returns.
std::int64_t recordPurchase(Db &db, std::int64_t tenantId, std::optional<std::int64_t> userId,
                            const NewPurchase &purchase) {
    return db.transaction([&] {
        // A caller may give the creation time as a Unix time; otherwise it is the current time.
        const std::string createdAt =
            purchase.createdAtUnix ? isoFromUnix(*purchase.createdAtUnix) : isoNow();
        // An empty purchase_date means today's business day; text that businessday::parse rejects
        // gives an empty optional and a 400.
        const auto day = purchase.purchaseDate.empty() ? std::optional(businessday::today())
                                                       : businessday::parse(purchase.purchaseDate);
        if (!day)
            throw HttpError::badRequest("purchase_date must be a date written YYYY-MM-DD");
        // Checked here as well as in readPurchase, because recordOpeningPurchase builds its
        // purchase directly.
        if (purchase.items.empty())
            throw HttpError::badRequest("A purchase needs at least one item");

        std::optional<std::string> supplierName = purchase.supplierName;
        std::optional<std::string> supplierGstin;
        std::optional<gst::State> supplierState;
        // With a supplier id, the stored supplier's name replaces any supplierName passed in, and
        // its GSTIN and state feed the tax decision; without one, GSTIN and state stay empty and
        // the typed name is kept.
        if (purchase.supplierId) {
            const auto s = db.queryOne("SELECT name, gstin, address_state FROM suppliers "
                                       "WHERE tenant_id = ? AND id = ?",
                                       {tenantId, *purchase.supplierId});
            if (!s)
                throw HttpError::badRequest("Supplier not found: " + idText(*purchase.supplierId),
                                            "SUPPLIER_NOT_FOUND");
            supplierName = s->text("name");
            supplierGstin = s->optText("gstin");
            supplierState = gst::stateOf(s->optText("address_state").value_or(""));
        }
        // Input tax comes as IGST from a supplier in another state, else as CGST + SGST;
        // decided here once, like a bill's.
        const bool interState =
            !purchase.openingBalance &&
            gst::purchaseSupply(gst::shopState(settings::load(db, tenantId)), supplierGstin,
                                supplierState)
                .interState;

        // Prices each line and sums the purchase; a missing product aborts the whole purchase
        // before anything is inserted.
        std::vector<PricedLine> lines;
        double subtotal = 0;
        double gst = 0;
        for (const Line &line : purchase.items) {
            const auto p =
                db.queryOne("SELECT name, sku FROM products WHERE tenant_id = ? AND id = ?",
                            {tenantId, line.productId});
            if (!p)
                throw HttpError::badRequest("Product not found: " + idText(line.productId),
                                            "PRODUCT_NOT_FOUND");
            const std::string name = p->text("name");
            Line l = line;
            l.quantity = roundQty(line.quantity);
            // Costs are kept to the paisa, as they are stored.
            l.unitPrice = rupeesOf(paiseOf(line.unitPrice));
            // These checks run on the rounded values, so a quantity that rounds to 0 is rejected.
            if (l.quantity <= 0)
                throw HttpError::badRequest("Quantity of " + name + " must be greater than 0");
            if (l.unitPrice < 0)
                throw HttpError::badRequest("Cost of " + name + " must not be negative");
            if (l.gstRate < 0 || l.gstRate > 100)
                throw HttpError::badRequest("GST rate of " + name + " must be from 0 to 100");
            // Each line's GST is rounded on its own, so the purchase tax is the sum of rounded
            // line taxes; e.g. 3 at 12.50 with 18% gives subtotal 37.50 and GST 6.75.
            const double lineSubtotal = roundMoney(l.quantity * l.unitPrice);
            const double lineGst = roundMoney(lineSubtotal * l.gstRate / 100);
            subtotal += lineSubtotal;
            gst += lineGst;
            lines.push_back({l, name, p->optText("sku"), lineSubtotal, lineGst});
        }
        // Summing rounded doubles can drift by fractions of a paisa, so the totals are rounded
        // again.
        subtotal = roundMoney(subtotal);
        gst = roundMoney(gst);
        const double gross = roundMoney(subtotal + gst);
        // The discount is clamped to run from 0 to gross; e.g. gross 118.00 with discount 150
        // gives discount 118.00 and total 0.00.
        const double discount = std::min(std::max(roundMoney(purchase.discount), 0.0), gross);
        const double total = roundMoney(gross - discount);

        // The next number within the tenant's financial year, one more than the highest so far;
        // the first purchase of a year gets 1.
        const std::string year = businessday::financialYear(*day);
        const std::int64_t sequence =
            db.queryOne("SELECT COALESCE(MAX(purchase_seq), 0) + 1 AS next FROM purchases "
                        "WHERE tenant_id = ? AND financial_year = ?",
                        {tenantId, year})
                ->integer("next");
        // Pads to at least four digits, e.g. 7 becomes "0007" and the number "PO/<year>/0007";
        // longer sequences are kept whole, and 24 bytes hold any 64-bit value.
        char seq[24];
        std::snprintf(seq, sizeof seq, "%04lld", static_cast<long long>(sequence));
        const std::string number = "PO/" + year + "/" + seq;
        // An unpaid purchase is settled first from what the shop paid the supplier ahead.
        const std::int64_t advance =
            !purchase.paid && !purchase.openingBalance && purchase.supplierId
                ? std::min<std::int64_t>(
                      books::advanceHeld(db, tenantId, {"supplier", *purchase.supplierId}),
                      static_cast<std::int64_t>(paiseOf(total)))
                : 0;
        // A purchase whose advance covers it counts as paid; a zero total also counts as paid,
        // since 0 <= 0. A smaller advance gives "partial".
        const bool paid = purchase.paid || paiseOf(total) <= advance;
        const std::string status = paid ? "paid" : advance > 0 ? "partial" : "pending";
        const Value user = userId ? Value(*userId) : Value(nullptr);
        const std::int64_t warehouseId = stock::warehouseOrMain(db, tenantId, purchase.warehouseId);
        // Converts rupee amounts to the integer paise the *_paise columns hold.
        const auto paise = [](double rupees) {
            return std::int64_t{paiseOf(rupees)};
        };

        // amount_paid_paise holds only money paid at purchase time; an advance-settled purchase is
        // "paid" with amount_paid 0 and the advance in advance_paise.
        const std::int64_t purchaseId = db.insert(
            "INSERT INTO purchases (tenant_id, purchase_number, financial_year, purchase_seq, "
            "purchase_date, supplier_id, supplier_name, supplier_invoice_number, subtotal_paise, "
            "tax_amount_paise, discount_amount_paise, total_amount_paise, payment_status, "
            "amount_paid_paise, "
            "is_opening_balance, notes, idempotency_key, created_by, created_at, warehouse_id, "
            "gst_type, advance_paise) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {tenantId,
             number,
             year,
             sequence,
             businessday::text(*day),
             purchase.supplierId ? Value(*purchase.supplierId) : Value(nullptr),
             textOrNull(supplierName),
             textOrNull(purchase.supplierInvoiceNumber),
             paise(subtotal),
             paise(gst),
             paise(discount),
             paise(total),
             status,
             paise(purchase.paid ? total : 0.0),
             std::int64_t{purchase.openingBalance},
             textOrNull(purchase.notes),
             textOrNull(purchase.idempotencyKey),
             user,
             createdAt,
             warehouseId,
             std::string(interState ? "inter" : "intra"),
             advance});

        // The purchase id as text, used as the reference of every stock movement it makes.
        const std::string reference = idText(purchaseId);
        for (const PricedLine &l : lines) {
            Value before = nullptr;
            Value after = nullptr;
            Value ledger = nullptr;
            // When no opening movement exists for the product, before, after and ledger stay NULL.
            if (purchase.openingBalance) {
                // The stock is already on the shelf: point at the movement that put it there.
                if (const auto m = db.queryOne(
                        "SELECT id, delta_qty, stock_after FROM stock_movements "
                        "WHERE tenant_id = ? AND product_id = ? AND event_type = 'opening' "
                        "ORDER BY id DESC LIMIT 1",
                        {tenantId, l.line.productId})) {
                    after = m->real("stock_after");
                    // The level before is worked back from the movement; e.g. stock_after 40 with
                    // delta_qty 40 gives 0.
                    before = roundQty(m->real("stock_after") - m->real("delta_qty"));
                    ledger = idText(m->integer("id"));
                }
            } else {
                // Read before stock::move changes it; the product was found in the first pass
                // within this transaction, so the row is there.
                const double stockBefore =
                    db.queryOne("SELECT current_stock FROM products WHERE tenant_id = ? AND id = ?",
                                {tenantId, l.line.productId})
                        ->real("current_stock");
                const auto moved = stock::move(db, tenantId,
                                               {l.line.productId, warehouseId, "purchase",
                                                reference, l.line.quantity, "Purchase " + number,
                                                userId, createdAt, true});
                // Batch stock is added only for lines with a batch number, with unit price and MRP
                // passed as paise.
                if (l.line.batchNumber)
                    stock::addToBatch(
                        db, tenantId, warehouseId, l.line.productId,
                        {*l.line.batchNumber, l.line.manufacturingDate, l.line.expiryDate,
                         paise(l.line.unitPrice),
                         l.line.mrp ? std::optional(paise(*l.line.mrp)) : std::nullopt},
                        l.line.quantity);
                const double stockAfter = moved.stockAfter;
                const std::int64_t movement = moved.movementId;
                before = stockBefore;
                after = stockAfter;
                ledger = idText(movement);
            }
            // The line's GST in paise is split into CGST + SGST or IGST by the purchase-wide
            // interState choice.
            const gst::TaxSplit split = gst::splitTax(paiseOf(l.gst), interState);
            // Opening-balance items never carry a batch number, since no batch stock was added for
            // them.
            db.insert("INSERT INTO purchase_items (tenant_id, purchase_id, product_id, "
                      "product_name, product_sku, quantity, unit_price_paise, gst_rate, "
                      "subtotal_paise, gst_amount_paise, total_paise, stock_before, stock_after, "
                      "ledger_id, batch_number, "
                      "cgst_paise, sgst_paise, igst_paise) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      {tenantId, purchaseId, l.line.productId, l.name, textOrNull(l.sku),
                       l.line.quantity, paise(l.line.unitPrice), l.line.gstRate, paise(l.subtotal),
                       paise(l.gst), paise(l.subtotal + l.gst), before, after, ledger,
                       purchase.openingBalance ? Value(nullptr) : textOrNull(l.line.batchNumber),
                       split.cgst, split.sgst, split.igst});
        }
        // Given only the purchase id, so it runs after the purchase and all its items are written.
        books::postPurchase(db, tenantId, purchaseId);
        // A purchase paid when it was recorded has its payment, like a bill paid at the counter;
        // stock on hand before the books began was paid for before them.
        if (purchase.paid && total > 0 && !purchase.openingBalance) {
            const std::int64_t paymentId =
                db.insert("INSERT INTO payments (tenant_id, reference_type, reference_id, "
                          "amount_paise, payment_mode, notes, payment_date, created_by, "
                          "created_at) "
                          "VALUES (?, 'purchase', ?, ?, ?, 'Paid at purchase', ?, ?, ?)",
                          {tenantId, purchaseId, std::int64_t{paiseOf(total)}, purchase.paymentMode,
                           businessday::text(*day), user, createdAt});
            books::postPayment(db, tenantId, paymentId);
        }
        return purchaseId;
    });
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace devserver::purchases

namespace devserver {

// Builds a paid, opening-balance purchase of one line with no supplier id, so no advance is drawn,
// no stock is moved and no payment is recorded; returns the purchase id as text.
std::string recordOpeningPurchase(Db &db, std::int64_t tenantId, std::int64_t productId,
                                  double quantity, double costPrice, double gstRate,
                                  const std::string &purchaseDate,
                                  const std::optional<std::string> &invoiceNo,
                                  std::optional<std::int64_t> userId) {
    purchases::NewPurchase p;
    p.supplierInvoiceNumber = invoiceNo;
    p.purchaseDate = purchaseDate;
    p.items.push_back({productId, quantity, costPrice, gstRate});
    p.paid = true;
    p.openingBalance = true;
    p.notes = "Opening stock";
    return idText(purchases::recordPurchase(db, tenantId, userId, p));
}

} // namespace devserver
