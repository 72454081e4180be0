/*
 * Builds the figures for one tenant and period. periodFigures totals sales, their items and the
 * non-rejected returns, and purchaseFigures totals purchases and their items. Both sum whole paise
 * and thousandths of a unit in SQL, then convert once per total. profitOf folds ledger account
 * totals into revenue, cost, income and expense sections and derives the two profit lines. The
 * Figures methods subtract in paise too, so the derived values keep the same precision as the
 * sums.
 */
#include "devserver/Figures.h"

#include "devserver/Db.h"
#include "devserver/routes/Amounts.h"

#include <map>
#include <utility>

namespace devserver::figures {

namespace {

/// Sums of amounts go through whole paise, and of quantities through thousandths, so that a
/// month of bills adds up to the paisa however many there are.
double rupees(const Row &row, std::string_view column) {
    return rupeesOf(row.integer(column));
}
double units(const Row &row, std::string_view column) {
    // A summed column of thousandths, such as 2500, becomes 2.5 units.
    return static_cast<double>(row.integer(column)) / 1000.0;
}

} // namespace

double Figures::netRevenue() const {
    // Each value goes back to paise before subtracting, so the result has no float drift. With
    // gross 100.10, discounts 0.05 and returned taxable 10.00, this gives 9005 paise, or 90.05.
    return rupeesOf(paiseOf(grossSales) - paiseOf(discounts) - paiseOf(returnedTaxable));
}

double Figures::netGstCollected() const {
    return rupeesOf(paiseOf(gstCollected) - paiseOf(returnedGst));
}

Figures periodFigures(Db &db, std::int64_t tenantId, const businessday::Period &period) {
    Figures f;
    // The same three parameters serve every query below. BETWEEN includes both the first and the
    // last day of the period.
    const std::vector<Value> params{tenantId, period.fromText(), period.toText()};

    // An aggregate without GROUP BY always yields one row, so the result is dereferenced
    // unchecked. COALESCE turns an empty period into zeros instead of nulls.
    const auto bills = db.queryOne("SELECT COUNT(*) AS invoices, "
                                   "COALESCE(SUM(subtotal_paise), 0) AS gross, "
                                   "COALESCE(SUM(gst_total_paise), 0) AS gst, "
                                   "COALESCE(SUM(cgst_paise), 0) AS cgst, "
                                   "COALESCE(SUM(sgst_paise), 0) AS sgst, "
                                   "COALESCE(SUM(igst_paise), 0) AS igst, "
                                   "COALESCE(SUM(discount_paise), 0) AS discounts, "
                                   "COALESCE(SUM(total_paise), 0) AS billed "
                                   "FROM sales WHERE tenant_id = ? AND sale_date BETWEEN ? AND ?",
                                   params);
    f.invoices = bills->integer("invoices");
    f.grossSales = rupees(*bills, "gross");
    f.gstCollected = rupees(*bills, "gst");
    f.cgst = rupees(*bills, "cgst");
    f.sgst = rupees(*bills, "sgst");
    f.igst = rupees(*bills, "igst");
    f.discounts = rupees(*bills, "discounts");
    f.billed = rupees(*bills, "billed");

    // Each line's quantity is rounded to whole thousandths before summing. For example, 1.2345
    // becomes 1235, which reads back as 1.235 units.
    f.itemsSold = units(*db.queryOne("SELECT COALESCE(SUM(CAST(ROUND(i.quantity * 1000) AS "
                                     "INTEGER)), 0) AS units FROM sale_items i JOIN sales s ON "
                                     "s.tenant_id = i.tenant_id AND s.id = i.sale_id "
                                     "WHERE s.tenant_id = ? AND s.sale_date BETWEEN ? AND ?",
                                     params),
                        "units");
    // The same test as the sale's own record: a list price kept and unlike the price charged.
    f.priceChangedLines =
        db.queryOne("SELECT COUNT(*) AS lines FROM sale_items i JOIN sales s ON "
                    "s.tenant_id = i.tenant_id AND s.id = i.sale_id "
                    "WHERE s.tenant_id = ? AND s.sale_date BETWEEN ? AND ? "
                    "AND i.list_price_paise IS NOT NULL "
                    "AND i.list_price_paise <> i.unit_price_paise",
                    params)
            ->integer("lines");

    // Rejected returns count toward none of these figures, including the return count and the
    // three condition counts.
    const auto back =
        db.queryOne("SELECT COUNT(*) AS returns, "
                    "COALESCE(SUM(taxable_amount_paise), 0) AS taxable, "
                    "COALESCE(SUM(gst_amount_paise), 0) AS gst, "
                    "COALESCE(SUM(cgst_paise), 0) AS cgst, COALESCE(SUM(sgst_paise), 0) AS sgst, "
                    "COALESCE(SUM(igst_paise), 0) AS igst, "
                    "COALESCE(SUM(refund_amount_paise), 0) AS refunds, "
                    "COALESCE(SUM(CAST(ROUND(quantity_returned * 1000) AS INTEGER)), 0) AS units, "
                    "COALESCE(SUM(condition = 'restockable'), 0) AS restockable, "
                    "COALESCE(SUM(condition = 'damaged'), 0) AS damaged, "
                    "COALESCE(SUM(condition = 'destroyed'), 0) AS destroyed "
                    "FROM returns WHERE tenant_id = ? AND return_date BETWEEN ? AND ? "
                    "AND status <> 'rejected'",
                    params);
    f.returns = back->integer("returns");
    f.returnedTaxable = rupees(*back, "taxable");
    f.returnedGst = rupees(*back, "gst");
    f.returnedCgst = rupees(*back, "cgst");
    f.returnedSgst = rupees(*back, "sgst");
    f.returnedIgst = rupees(*back, "igst");
    f.refunds = rupees(*back, "refunds");
    f.quantityReturned = units(*back, "units");
    f.restockableReturns = back->integer("restockable");
    f.damagedReturns = back->integer("damaged");
    f.destroyedReturns = back->integer("destroyed");
    return f;
}

} // namespace devserver::figures

namespace devserver::figures {

PurchaseFigures purchaseFigures(Db &db, std::int64_t tenantId, const businessday::Period &period) {
    const std::vector<Value> params{tenantId, period.fromText(), period.toText()};
    // Purchases are counted whatever their payment state, and they have no status filter like the
    // one on returns.
    const auto row =
        db.queryOne("SELECT COUNT(*) AS n, "
                    "COALESCE(SUM(subtotal_paise), 0) AS gross, "
                    "COALESCE(SUM(tax_amount_paise), 0) AS tax, "
                    "COALESCE(SUM(discount_amount_paise), 0) AS discounts, "
                    "COALESCE(SUM(total_amount_paise), 0) AS total "
                    "FROM purchases WHERE tenant_id = ? AND purchase_date BETWEEN ? AND ?",
                    params);
    PurchaseFigures f;
    f.purchases = row->integer("n");
    f.gross = rupees(*row, "gross");
    f.tax = rupees(*row, "tax");
    f.discounts = rupees(*row, "discounts");
    f.total = rupees(*row, "total");
    f.items = units(*db.queryOne("SELECT COALESCE(SUM(CAST(ROUND(i.quantity * 1000) AS "
                                 "INTEGER)), 0) AS units FROM purchase_items i JOIN purchases p "
                                 "ON p.tenant_id = i.tenant_id AND p.id = i.purchase_id "
                                 "WHERE p.tenant_id = ? AND p.purchase_date BETWEEN ? AND ?",
                                 params),
                    "units");
    return f;
}

std::int64_t naturalAmount(const books::AccountTotals &t) {
    const std::string_view type = t.account.type;
    // Asset and expense accounts grow by debits, and every other type grows by credits. Debits of
    // 500 and credits of 200 give 300 for an expense account and -300 for a revenue account.
    return type == "asset" || type == "expense" ? t.debit - t.credit : t.credit - t.debit;
}

ProfitFigures profitOf(const std::vector<books::AccountTotals> &totals) {
    ProfitFigures p;
    for (const books::AccountTotals &t : totals) {
        const std::string_view section = t.account.section;
        const std::int64_t amount = naturalAmount(t);
        // An account in any other section adds to none of the sums.
        if (section == "revenue")
            p.netRevenue += amount;
        else if (section == "cost_of_goods_sold")
            p.costOfGoods += amount;
        else if (section == "other_income")
            p.otherIncome += amount;
        else if (section == "operating_expenses")
            p.operatingExpenses += amount;
    }
    p.grossProfit = p.netRevenue - p.costOfGoods;
    // With revenue 1000, cost of goods 600, other income 50 and operating expenses 200, gross
    // profit is 400 and net profit is 250.
    p.netProfit = p.grossProfit + p.otherIncome - p.operatingExpenses;
    return p;
}

} // namespace devserver::figures
