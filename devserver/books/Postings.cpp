/*
 * Turns each stored business event into journal entries. Every post function reads one event row
 * by tenant and id, builds an Entry whose debits and credits follow the table in Postings.h, and
 * hands it to post in the caller's transaction. A bill or purchase that used an advance gets a
 * second entry under its own source type (sale_advance, purchase_advance), and a paid-out return
 * gets a refund entry, so each of these is posted once on its own. Goods are valued at a line's
 * stored unit cost, else the product's current cost price, rounded to the paisa by timesQuantity.
 * postMissing drives the same functions over every event that has no entry yet, with bills before
 * what is paid or returned against them.
 */
#include "devserver/books/Postings.h"

#include "devserver/BusinessDay.h"
#include "devserver/Db.h"
#include "devserver/JsonReply.h"
#include "devserver/books/Journal.h"
#include "devserver/routes/Amounts.h"

#include <stdexcept>

namespace devserver::books {

namespace {

using namespace account;

/// A product's cost price in paise, in a statement that names the product `p`.
constexpr const char *kProductCost = "p.cost_price_paise";

/// A unit amount in paise times a quantity (to three decimals), to the paisa.
std::int64_t timesQuantity(std::int64_t unitPaise, double quantity) {
    // llround rounds half away from zero: 12345 paise at 1.5 units is 18517.5, posted as 18518. A
    // negative quantity gives a negative value, which Entry moves to the other side.
    return std::llround(static_cast<double>(unitPaise) * quantity);
}

/// Money paid in cash lands in the till; every other mode in the bank.
const char *tillOrBank(const std::string &mode) {
    return mode == "cash" ? kCash : kBank;
}

// Wording for descriptions only. An unknown mode reads "other means", while tillOrBank still sends
// its money to the bank.
const char *modeLabel(const std::string &mode) {
    if (mode == "cash")
        return "cash";
    if (mode == "upi")
        return "UPI";
    if (mode == "card")
        return "card";
    if (mode == "bank_transfer")
        return "bank transfer";
    if (mode == "cheque")
        return "cheque";
    return "other means";
}

// A null party column gives no party, so the line posts to the control account alone rather than
// to a sub-ledger with id 0.
std::optional<Party> partyOf(const Row &row, const char *type, std::string_view column) {
    if (row.isNull(column))
        return std::nullopt;
    return Party{type, row.integer(column)};
}

/// The shop's business day of a stored instant: the day in India, whatever the server's zone.
std::string dayOfInstant(const std::string &iso) {
    // When the stored instant does not parse, the entry is dated on today's business day instead
    // of failing the post.
    const auto unix = unixFromIso(iso);
    return businessday::text(unix ? businessday::dayOf(*unix) : businessday::today());
}

// Appends " (ref X)" only when reference_number is present and non-empty. It reads that column
// from the row, so the caller's query must select it, as postPayment's and postSalaryPayment's do.
std::string withReference(std::string text, const Row &row) {
    if (const auto ref = row.optText("reference_number"); ref && !ref->empty())
        text += " (ref " + *ref + ")";
    return text;
}

} // namespace

void postSale(Db &db, std::int64_t tenantId, std::int64_t saleId) {
    const auto s = db.queryOne("SELECT invoice_number, sale_date, customer_id, subtotal_paise, "
                               "gst_total_paise, total_paise, advance_paise FROM sales "
                               "WHERE tenant_id = ? AND id = ?",
                               {tenantId, saleId});
    if (!s)
        throw std::logic_error("No sale " + std::to_string(saleId) + " to post");
    const auto customer = partyOf(*s, "customer", "customer_id");
    const std::int64_t taxable = s->integer("subtotal_paise");
    const std::int64_t gst = s->integer("gst_total_paise");
    const std::int64_t total = s->integer("total_paise");
    // The receivable is the bill's stored total; the discount is what it took off.
    Entry e("sale", saleId, s->text("sale_date"), "Invoice " + s->text("invoice_number"));
    // The entry balances by construction: debits are total plus (taxable + gst - total), and
    // credits are taxable plus gst. Example: taxable 10000, gst 1800, total 11700 gives Discount
    // Allowed 100. A total of 11900 gives -200, which Entry moves to the credit side.
    e.debit(kReceivable, total, customer)
        .debit(kDiscountAllowed, taxable + gst - total)
        .credit(kSales, taxable)
        .credit(kGstOutput, gst);
    // The goods leave the shelf at what they cost when sold.
    std::int64_t cost = 0;
    // A line's cost is its own stored unit cost when set, else the product's cost price now, else
    // 0. The LEFT JOIN keeps lines whose product row is gone, and those cost nothing.
    for (const Row &i :
         db.query("SELECT i.quantity, COALESCE(i.unit_cost_paise, " + std::string(kProductCost) +
                      ", 0) AS cost_paise FROM sale_items i LEFT JOIN products p ON "
                      "p.tenant_id = i.tenant_id AND p.id = i.product_id "
                      "WHERE i.tenant_id = ? AND i.sale_id = ?",
                  {tenantId, saleId}))
        cost += timesQuantity(i.integer("cost_paise"), i.real("quantity"));
    // When every line costs nothing, both figures are zero and the lines are dropped, leaving the
    // bill's entry without a cost of goods.
    e.debit(kCostOfGoods, cost).credit(kInventory, cost);
    // post refuses a second entry for the same source, so the bill's entry and the advance entry
    // below need different source types.
    post(db, tenantId, e);

    // What the customer had paid ahead settles the bill first, as a credit note would.
    if (const std::int64_t advance = s->integer("advance_paise"); advance > 0) {
        // Both lines name the customer, so the advance leaves the customer's Advances balance and
        // the bill's due falls by the same figure.
        Entry used("sale_advance", saleId, s->text("sale_date"),
                   "Advance applied to invoice " + s->text("invoice_number"));
        used.debit(kCustomerAdvances, advance, customer).credit(kReceivable, advance, customer);
        post(db, tenantId, used);
    }
}

void postPayment(Db &db, std::int64_t tenantId, std::int64_t paymentId) {
    const auto p = db.queryOne("SELECT reference_type, reference_id, amount_paise, payment_mode, "
                               "reference_number, payment_date FROM payments "
                               "WHERE tenant_id = ? AND id = ?",
                               {tenantId, paymentId});
    if (!p)
        throw std::logic_error("No payment " + std::to_string(paymentId) + " to post");
    const std::string type = p->text("reference_type");
    const std::string mode = p->text("payment_mode");
    const std::int64_t amount = p->integer("amount_paise");
    const std::int64_t ref = p->integer("reference_id");

    // Whose account the money settles, and which way it went.
    std::optional<Party> party;
    bool received = true;
    std::string what;
    // The referenced document is read only to find the party and the number shown in the
    // description.
    if (type == "sale") {
        const auto s = db.queryOne("SELECT invoice_number, customer_id FROM sales "
                                   "WHERE tenant_id = ? AND id = ?",
                                   {tenantId, ref});
        party = partyOf(*s, "customer", "customer_id");
        what = s->text("invoice_number");
    } else if (type == "purchase") {
        const auto u = db.queryOne("SELECT purchase_number, supplier_id FROM purchases "
                                   "WHERE tenant_id = ? AND id = ?",
                                   {tenantId, ref});
        party = partyOf(*u, "supplier", "supplier_id");
        received = false;
        what = u->text("purchase_number");
    } else {
        // Any other reference type is read as an opening balance. A customer's is money received;
        // a supplier's is money paid out.
        const auto o = db.queryOne("SELECT party_type, party_id FROM party_opening_balances "
                                   "WHERE tenant_id = ? AND id = ?",
                                   {tenantId, ref});
        received = o->text("party_type") == "customer";
        party = partyOf(*o, received ? "customer" : "supplier", "party_id");
        what = "the opening balance";
    }
    // For a UPI receipt on a bill this reads "Payment received by UPI for " plus the invoice
    // number, then " (ref ...)" when the payment kept one. Opening balances read " against the
    // opening balance" instead.
    const std::string description = withReference(
        std::string(received ? "Payment received by " : "Payment made by ") + modeLabel(mode) +
            (type == "opening_balance" ? " against " : " for ") + what,
        *p);
    Entry e("payment", paymentId, p->text("payment_date"), description);
    // Money in debits till or bank and clears the customer's receivable. Money out clears the
    // supplier's payable and credits till or bank.
    if (received)
        e.debit(tillOrBank(mode), amount).credit(kReceivable, amount, party);
    else
        e.debit(kPayable, amount, party).credit(tillOrBank(mode), amount);
    post(db, tenantId, e);
}

void postReturn(Db &db, std::int64_t tenantId, std::int64_t returnId) {
    const auto r = db.queryOne(
        "SELECT r.return_number, r.return_date, r.product_name, r.quantity_returned, "
        "r.condition, r.status, r.taxable_amount_paise, r.gst_amount_paise, "
        "r.credited_paise, r.refunded_paise, r.refund_mode, s.invoice_number, s.customer_id, "
        "COALESCE(i.unit_cost_paise, " +
            std::string(kProductCost) +
            ", 0) AS cost_paise "
            "FROM returns r "
            "JOIN sales s ON s.tenant_id = r.tenant_id AND s.id = r.sale_id "
            "JOIN sale_items i ON i.tenant_id = r.tenant_id AND i.id = r.sale_item_id "
            "LEFT JOIN products p ON p.tenant_id = r.tenant_id AND p.id = r.product_id "
            "WHERE r.tenant_id = ? AND r.id = ?",
        {tenantId, returnId});
    if (!r)
        throw std::logic_error("No return " + std::to_string(returnId) + " to post");
    // A rejected return gave nothing back.
    if (r->text("status") == "rejected")
        return;
    const auto customer = partyOf(*r, "customer", "customer_id");
    const std::int64_t credited = r->integer("credited_paise");
    const std::int64_t refunded = r->integer("refunded_paise");
    const std::string number = r->text("return_number");

    // The credit note takes the sale back: first off what the bill still owed, the rest owed to
    // the customer until it is paid out.
    Entry note("return", returnId, r->text("return_date"),
               "Return " + number + ": " + r->text("product_name") + " from " +
                   r->text("invoice_number"));
    // A refund kept as credit is the customer's advance, for the next bills to use.
    const bool keptAsCredit = r->text("refund_mode") == "credit";
    // The credit note reverses the sale's taxable value and GST. Its credits split between the
    // bill's remaining due (credited) and what goes back to the customer (refunded). The refunded
    // part is kept on Advances when refund_mode is "credit", and otherwise held on Refunds
    // Payable.
    note.debit(kSalesReturns, r->integer("taxable_amount_paise"))
        .debit(kGstOutput, r->integer("gst_amount_paise"))
        .credit(kReceivable, credited, customer)
        .credit(keptAsCredit ? kCustomerAdvances : kRefundsDue, refunded, customer);
    // Only restockable goods go back into Inventory, valued at the sale line's unit cost or the
    // product's cost price. Other returned goods stay in Cost of Goods Sold.
    if (r->text("condition") == "restockable") {
        const std::int64_t cost =
            timesQuantity(r->integer("cost_paise"), r->real("quantity_returned"));
        note.debit(kInventory, cost).credit(kCostOfGoods, cost);
    }
    post(db, tenantId, note);

    // Money leaves till or bank only once the refund is no longer pending and was not kept as
    // credit; until then it stays owed on Refunds Payable. The refund entry uses source type
    // "refund" with the return's id and is dated on the return date.
    if (refunded > 0 && r->text("status") != "pending" && !keptAsCredit) {
        const std::string mode = r->text("refund_mode");
        Entry refund("refund", returnId, r->text("return_date"),
                     std::string("Refund paid by ") + modeLabel(mode) + " for " + number);
        refund.debit(kRefundsDue, refunded, customer).credit(tillOrBank(mode), refunded);
        post(db, tenantId, refund);
    }
}

void postPurchase(Db &db, std::int64_t tenantId, std::int64_t purchaseId) {
    const auto p = db.queryOne("SELECT purchase_number, supplier_invoice_number, purchase_date, "
                               "supplier_id, subtotal_paise, tax_amount_paise, "
                               "total_amount_paise, "
                               "is_opening_balance, advance_paise FROM purchases "
                               "WHERE tenant_id = ? AND id = ?",
                               {tenantId, purchaseId});
    if (!p)
        throw std::logic_error("No purchase " + std::to_string(purchaseId) + " to post");
    // The supplier's own bill number, when present, is added to the description.
    std::string description = "Purchase " + p->text("purchase_number");
    if (const auto bill = p->optText("supplier_invoice_number"); bill && !bill->empty())
        description += " (bill " + *bill + ")";
    Entry e("purchase", purchaseId, p->text("purchase_date"), description);
    const std::int64_t tax = p->integer("tax_amount_paise");
    if (p->integer("is_opening_balance")) {
        // The goods came into the books with the opening stock and were paid for before the
        // books began here; what this adds is the input tax they carry.
        e.debit(kGstInput, tax).credit(kCapital, tax);
    } else {
        const std::int64_t taxable = p->integer("subtotal_paise");
        const std::int64_t total = p->integer("total_amount_paise");
        // Example: taxable 10000, tax 1800, total 11700 gives Discount Received 100. A total above
        // taxable plus tax makes that figure negative, so it becomes a debit.
        e.debit(kInventory, taxable)
            .debit(kGstInput, tax)
            .credit(kPayable, total, partyOf(*p, "supplier", "supplier_id"))
            .credit(kDiscountReceived, taxable + tax - total);
    }
    post(db, tenantId, e);

    // Like a bill's advance: the supplier's payable falls by what was paid ahead, and the advance
    // is used up, under source type purchase_advance.
    if (const std::int64_t advance = p->integer("advance_paise"); advance > 0) {
        const auto supplier = partyOf(*p, "supplier", "supplier_id");
        Entry used("purchase_advance", purchaseId, p->text("purchase_date"),
                   "Advance applied to purchase " + p->text("purchase_number"));
        used.debit(kPayable, advance, supplier).credit(kSupplierAdvances, advance, supplier);
        post(db, tenantId, used);
    }
}

void postOpeningBalance(Db &db, std::int64_t tenantId, std::int64_t openingBalanceId) {
    const auto o = db.queryOne("SELECT party_type, party_id, balance_paise, as_of_date FROM "
                               "party_opening_balances WHERE tenant_id = ? AND id = ?",
                               {tenantId, openingBalanceId});
    if (!o)
        throw std::logic_error("No opening balance " + std::to_string(openingBalanceId));
    // Unposting first lets a balance that was set again replace its old entry, since post would
    // refuse a second entry for the same source.
    unpost(db, tenantId, "opening_balance", openingBalanceId);
    const Party party{o->text("party_type"), o->integer("party_id")};
    const std::int64_t owedToShop = o->integer("balance_paise");
    Entry e("opening_balance", openingBalanceId, o->text("as_of_date"), "Opening balance");
    // What a party owes the shop is its asset, what the shop owes a party a liability; a
    // customer's advance and a supplier's are kept apart from the dues of bills.
    const bool customer = party.type == "customer";
    // Example: a customer balance of -5000 (the shop owes it) debits Capital 5000 and credits
    // Advances from Customers 5000 in that customer's name. A supplier's +5000 debits Advances to
    // Suppliers. A zero balance takes the first branch, and only the party's zero line is kept.
    if (owedToShop >= 0)
        e.debit(customer ? kReceivable : kSupplierAdvances, owedToShop, party)
            .credit(kCapital, owedToShop);
    else
        e.debit(kCapital, -owedToShop)
            .credit(customer ? kCustomerAdvances : kPayable, -owedToShop, party);
    post(db, tenantId, e);
}

void postAdjustment(Db &db, std::int64_t tenantId, std::int64_t adjustmentId) {
    const auto a =
        db.queryOne("SELECT a.stock_after - a.stock_before AS delta, a.reason, "
                    "a.created_at, p.name, COALESCE(p.cost_price_paise, 0) AS cost_paise "
                    "FROM stock_adjustments a JOIN products p ON p.tenant_id = "
                    "a.tenant_id AND p.id = a.product_id "
                    "WHERE a.tenant_id = ? AND a.id = ?",
                    {tenantId, adjustmentId});
    if (!a)
        throw std::logic_error("No stock adjustment " + std::to_string(adjustmentId));
    // delta is stock_after less stock_before, valued at the product's current cost price. A loss
    // gives a negative value, which Entry turns into a debit of Stock Adjustments and a credit of
    // Inventory.
    const std::int64_t value = timesQuantity(a->integer("cost_paise"), a->real("delta"));
    // The adjustment row stores an instant, not a day, so the entry is dated on that instant's
    // business day.
    Entry e("adjustment", adjustmentId, dayOfInstant(a->text("created_at")),
            "Stock adjustment of " + a->text("name") + " (" + a->text("reason") + ")");
    e.debit(kInventory, value).credit(kStockAdjustments, value);
    post(db, tenantId, e);
}

void postStockMovement(Db &db, std::int64_t tenantId, std::int64_t movementId) {
    const auto m =
        db.queryOne("SELECT m.event_type, m.delta_qty, m.notes, m.created_at, p.name, "
                    "COALESCE(p.cost_price_paise, 0) AS cost_paise FROM stock_movements m JOIN "
                    "products p ON p.tenant_id = m.tenant_id AND p.id = m.product_id "
                    "WHERE m.tenant_id = ? AND m.id = ?",
                    {tenantId, movementId});
    if (!m)
        throw std::logic_error("No stock movement " + std::to_string(movementId));
    const std::int64_t value = timesQuantity(m->integer("cost_paise"), m->real("delta_qty"));
    // Opening stock is funded by Capital. A transfer received short has a negative delta, so it
    // ends up debiting Stock Adjustments and crediting Inventory.
    const bool opening = m->text("event_type") == "opening";
    Entry e("stock_movement", movementId, dayOfInstant(m->text("created_at")),
            opening ? "Opening stock of " + m->text("name") : m->text("notes"));
    e.debit(kInventory, value).credit(opening ? kCapital : kStockAdjustments, value);
    post(db, tenantId, e);
}

void postSalaryPayment(Db &db, std::int64_t tenantId, std::int64_t salaryPaymentId) {
    const auto p = db.queryOne(
        "SELECT p.payment_date, p.period_start, p.period_end, p.net_paise, p.payment_method, "
        "p.reference_number, e.full_name, e.termination_date FROM salary_payments p "
        "JOIN employees e ON e.tenant_id = p.tenant_id AND e.id = p.employee_id "
        "WHERE p.tenant_id = ? AND p.id = ?",
        {tenantId, salaryPaymentId});
    if (!p)
        throw std::logic_error("No salary payment " + std::to_string(salaryPaymentId));
    // The pay of one who left, up to the last working day, is the final one.
    const auto lastDay = p->optText("termination_date");
    // period_end and termination_date are compared as text, so the pay counts as final only when
    // both are stored in the same form.
    const bool finalPay = lastDay && p->text("period_end") == *lastDay;
    const std::string mode = p->text("payment_method");
    const std::int64_t net = p->integer("net_paise");
    Entry e("salary", salaryPaymentId, p->text("payment_date"),
            withReference(std::string(finalPay ? "Final salary" : "Salary") + " of " +
                              p->text("full_name") + " for " + p->text("period_start") + " to " +
                              p->text("period_end") + ", paid by " + modeLabel(mode),
                          *p));
    e.debit(kSalaries, net).credit(tillOrBank(mode), net);
    post(db, tenantId, e);
}

void postMissing(Db &db) {
    // Each source pairs the source type written to journal_entries with a query over its table,
    // aliased x, and the function that posts one event of it.
    struct Source {
        const char *type;
        const char *select;
        void (*post)(Db &, std::int64_t, std::int64_t);
    };
    // In the order events build on each other: bills before what is paid or returned against
    // them, opening balances before their payments.
    static const Source sources[] = {
        {"sale", "SELECT tenant_id, id FROM sales x", postSale},
        {"purchase", "SELECT tenant_id, id FROM purchases x", postPurchase},
        {"opening_balance", "SELECT tenant_id, id FROM party_opening_balances x",
         postOpeningBalance},
        {"payment", "SELECT tenant_id, id FROM payments x", postPayment},
        {"return", "SELECT tenant_id, id FROM returns x WHERE x.status <> 'rejected' AND",
         postReturn},
        {"adjustment", "SELECT tenant_id, id FROM stock_adjustments x", postAdjustment},
        {"stock_movement",
         "SELECT tenant_id, id FROM stock_movements x WHERE (x.event_type = 'opening' OR "
         "(x.event_type = 'transfer' AND x.delta_qty < 0)) AND",
         postStockMovement},
        {"salary", "SELECT tenant_id, id FROM salary_payments x WHERE x.status = 'paid' AND",
         postSalaryPayment},
    };
    // Every posting runs inside one db.transaction call. An exception from any post leaves the
    // loop and propagates out of it.
    db.transaction([&] {
        for (const Source &s : sources) {
            // postReturn posts nothing for a rejected return, so without the status filter
            // rejected returns would be selected again on every run. Salaries are filtered to paid
            // ones, and stock movements to opening stock and short transfers, for the same reason.
            std::string sql = s.select;
            // A query that already ends in a condition and AND gets the test appended directly;
            // one without gets a WHERE. For returns the SQL becomes "... WHERE x.status <>
            // 'rejected' AND NOT EXISTS (...) ORDER BY x.id".
            sql += sql.ends_with("AND") ? " " : " WHERE ";
            sql += "NOT EXISTS (SELECT 1 FROM journal_entries e WHERE e.tenant_id = x.tenant_id "
                   "AND e.source_type = ? AND e.source_id = x.id) ORDER BY x.id";
            // The source type is bound as the only parameter. Only an event's main source type is
            // checked, so a sale that has its "sale" entry is never revisited for its advance
            // entry.
            for (const Row &r : db.query(sql, {std::string(s.type)}))
                s.post(db, r.integer("tenant_id"), r.integer("id"));
        }
    });
}

} // namespace devserver::books
