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
    return static_cast<double>(row.integer(column)) / 1000.0;
}

} // namespace

double Figures::netRevenue() const {
    return rupeesOf(paiseOf(grossSales) - paiseOf(discounts) - paiseOf(returnedTaxable));
}

double Figures::netGstCollected() const {
    return rupeesOf(paiseOf(gstCollected) - paiseOf(returnedGst));
}

Figures periodFigures(Db &db, std::int64_t tenantId, const businessday::Period &period) {
    Figures f;
    const std::vector<Value> params{tenantId, period.fromText(), period.toText()};

    const auto bills =
        db.queryOne("SELECT COUNT(*) AS invoices, "
                    "COALESCE(SUM(CAST(ROUND(subtotal * 100) AS INTEGER)), 0) AS gross, "
                    "COALESCE(SUM(CAST(ROUND(gst_total * 100) AS INTEGER)), 0) AS gst, "
                    "COALESCE(SUM(CAST(ROUND(cgst * 100) AS INTEGER)), 0) AS cgst, "
                    "COALESCE(SUM(CAST(ROUND(sgst * 100) AS INTEGER)), 0) AS sgst, "
                    "COALESCE(SUM(CAST(ROUND(igst * 100) AS INTEGER)), 0) AS igst, "
                    "COALESCE(SUM(CAST(ROUND(discount * 100) AS INTEGER)), 0) AS discounts, "
                    "COALESCE(SUM(CAST(ROUND(total * 100) AS INTEGER)), 0) AS billed "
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

    f.itemsSold = units(*db.queryOne("SELECT COALESCE(SUM(CAST(ROUND(i.quantity * 1000) AS "
                                     "INTEGER)), 0) AS units FROM sale_items i JOIN sales s ON "
                                     "s.tenant_id = i.tenant_id AND s.id = i.sale_id "
                                     "WHERE s.tenant_id = ? AND s.sale_date BETWEEN ? AND ?",
                                     params),
                        "units");

    const auto back =
        db.queryOne("SELECT COUNT(*) AS returns, "
                    "COALESCE(SUM(CAST(ROUND(taxable_amount * 100) AS INTEGER)), 0) AS taxable, "
                    "COALESCE(SUM(CAST(ROUND(gst_amount * 100) AS INTEGER)), 0) AS gst, "
                    "COALESCE(SUM(CAST(ROUND(refund_amount * 100) AS INTEGER)), 0) AS refunds, "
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
    f.refunds = rupees(*back, "refunds");
    f.quantityReturned = units(*back, "units");
    f.restockableReturns = back->integer("restockable");
    f.damagedReturns = back->integer("damaged");
    f.destroyedReturns = back->integer("destroyed");
    return f;
}

} // namespace devserver::figures

namespace devserver::figures {

namespace {

constexpr const char *kCash = "1000";
constexpr const char *kBank = "1010";
constexpr const char *kReceivable = "1100";
constexpr const char *kInventory = "1200";
constexpr const char *kGstInput = "1300";
constexpr const char *kPayable = "2000";
constexpr const char *kGstOutput = "2100";
constexpr const char *kRefundsDue = "2200";
constexpr const char *kCapital = "3000";
constexpr const char *kSales = "4000";
constexpr const char *kSalesReturns = "4100";
constexpr const char *kDiscountReceived = "4300";
constexpr const char *kCostOfGoods = "5000";
constexpr const char *kStockAdjustments = "5100";
constexpr const char *kDiscountAllowed = "5200";

/// Money paid in cash lands in the till; every other mode in the bank.
const char *tillOrBank(const std::string &mode) {
    return mode == "cash" ? kCash : kBank;
}

class Journal {
public:
    void post(const char *debit, const char *credit, std::int64_t paise) {
        if (paise == 0)
            return;
        if (paise < 0) {
            std::swap(debit, credit);
            paise = -paise;
        }
        m_debits[debit] += paise;
        m_credits[credit] += paise;
    }
    std::vector<AccountTotals> totals() const {
        std::vector<AccountTotals> list;
        for (const Account &a : chartOfAccounts()) {
            const auto d = m_debits.find(a.code);
            const auto c = m_credits.find(a.code);
            if (d == m_debits.end() && c == m_credits.end())
                continue;
            list.push_back({a, d == m_debits.end() ? 0 : d->second,
                            c == m_credits.end() ? 0 : c->second});
        }
        return list;
    }

private:
    std::map<std::string, std::int64_t> m_debits;
    std::map<std::string, std::int64_t> m_credits;
};

std::int64_t paiseOfColumn(const Row &row, std::string_view column) {
    return paiseOf(row.real(column));
}

} // namespace

const std::vector<Account> &chartOfAccounts() {
    static const std::vector<Account> chart{
        {kCash, "Cash in Hand", "asset", "current_assets"},
        {kBank, "Bank & UPI", "asset", "current_assets"},
        {kReceivable, "Accounts Receivable", "asset", "current_assets"},
        {kInventory, "Inventory", "asset", "current_assets"},
        {kGstInput, "GST Input Credit", "asset", "current_assets"},
        {kPayable, "Accounts Payable", "liability", "current_liabilities"},
        {kGstOutput, "GST Output Payable", "liability", "current_liabilities"},
        {kRefundsDue, "Refunds Payable", "liability", "current_liabilities"},
        {kCapital, "Owner's Capital", "equity", "equity"},
        {kSales, "Sales Revenue", "revenue", "revenue"},
        {kSalesReturns, "Sales Returns", "revenue", "revenue"},
        {kDiscountReceived, "Discount Received", "revenue", "revenue"},
        {kCostOfGoods, "Cost of Goods Sold", "expense", "cost_of_goods_sold"},
        {kStockAdjustments, "Stock Adjustments", "expense", "operating_expenses"},
        {kDiscountAllowed, "Discount Allowed", "expense", "operating_expenses"},
    };
    return chart;
}

PurchaseFigures purchaseFigures(Db &db, std::int64_t tenantId, const businessday::Period &period) {
    const std::vector<Value> params{tenantId, period.fromText(), period.toText()};
    const auto row = db.queryOne(
        "SELECT COUNT(*) AS n, "
        "COALESCE(SUM(CAST(ROUND(subtotal * 100) AS INTEGER)), 0) AS gross, "
        "COALESCE(SUM(CAST(ROUND(tax_amount * 100) AS INTEGER)), 0) AS tax, "
        "COALESCE(SUM(CAST(ROUND(discount_amount * 100) AS INTEGER)), 0) AS discounts, "
        "COALESCE(SUM(CAST(ROUND(total_amount * 100) AS INTEGER)), 0) AS total "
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

std::vector<AccountTotals> ledger(Db &db, std::int64_t tenantId, const businessday::Period &period) {
    Journal j;
    const std::vector<Value> params{tenantId, period.fromText(), period.toText()};

    // A bill: the customer owes what it came to; the discount (taken after GST) is an expense
    // of the shop, not less tax collected.
    for (const Row &s : db.query("SELECT subtotal, gst_total, discount FROM sales "
                                 "WHERE tenant_id = ? AND sale_date BETWEEN ? AND ?",
                                 params)) {
        const std::int64_t taxable = paiseOfColumn(s, "subtotal");
        const std::int64_t gst = paiseOfColumn(s, "gst_total");
        const std::int64_t discount = paiseOfColumn(s, "discount");
        j.post(kReceivable, kSales, taxable);
        j.post(kReceivable, kGstOutput, gst);
        j.post(kDiscountAllowed, kReceivable, discount);
    }
    // The goods leave the shelf at what they cost when sold; lines made before that cost was
    // kept on the line fall back to the product's cost price.
    for (const Row &i : db.query("SELECT i.quantity, COALESCE(i.unit_cost, p.cost_price, 0) AS cost "
                                 "FROM sale_items i JOIN sales s ON s.tenant_id = i.tenant_id "
                                 "AND s.id = i.sale_id LEFT JOIN products p ON p.tenant_id = "
                                 "i.tenant_id AND p.id = i.product_id "
                                 "WHERE s.tenant_id = ? AND s.sale_date BETWEEN ? AND ?",
                                 params))
        j.post(kCostOfGoods, kInventory, paiseOf(i.real("quantity") * i.real("cost")));

    for (const Row &p : db.query("SELECT reference_type, amount, payment_mode FROM payments "
                                 "WHERE tenant_id = ? AND payment_date BETWEEN ? AND ?",
                                 params)) {
        const std::int64_t amount = paiseOfColumn(p, "amount");
        const char *account = tillOrBank(p.text("payment_mode"));
        if (p.text("reference_type") == "sale")
            j.post(account, kReceivable, amount);
        else
            j.post(kPayable, account, amount);
    }

    // Goods bought go on the shelf; an opening-balance purchase pays for stock the owner had
    // already brought in, so it turns part of the capital into a debt to the supplier.
    for (const Row &p : db.query("SELECT subtotal, tax_amount, discount_amount, "
                                 "is_opening_balance FROM purchases "
                                 "WHERE tenant_id = ? AND purchase_date BETWEEN ? AND ?",
                                 params)) {
        const char *goods = p.integer("is_opening_balance") ? kCapital : kInventory;
        j.post(goods, kPayable, paiseOfColumn(p, "subtotal"));
        j.post(kGstInput, kPayable, paiseOfColumn(p, "tax_amount"));
        j.post(kPayable, kDiscountReceived, paiseOfColumn(p, "discount_amount"));
    }

    for (const Row &m : db.query("SELECT m.delta_qty, COALESCE(p.cost_price, 0) AS cost "
                                 "FROM stock_movements m JOIN products p ON p.tenant_id = "
                                 "m.tenant_id AND p.id = m.product_id WHERE m.tenant_id = ? "
                                 "AND m.event_type = 'opening' "
                                 "AND substr(m.created_at, 1, 10) BETWEEN ? AND ?",
                                 params))
        j.post(kInventory, kCapital, paiseOf(m.real("delta_qty") * m.real("cost")));

    for (const Row &a : db.query("SELECT a.stock_after - a.stock_before AS delta, "
                                 "COALESCE(p.cost_price, 0) AS cost FROM stock_adjustments a "
                                 "JOIN products p ON p.tenant_id = a.tenant_id AND p.id = "
                                 "a.product_id WHERE a.tenant_id = ? "
                                 "AND substr(a.created_at, 1, 10) BETWEEN ? AND ?",
                                 params))
        j.post(kInventory, kStockAdjustments, paiseOf(a.real("delta") * a.real("cost")));

    // A return takes the sale back (its taxable part and its GST); the money is owed to the
    // customer until the return is settled. Goods fit to sell again go back on the shelf at
    // what they cost.
    for (const Row &r : db.query("SELECT r.taxable_amount, r.gst_amount, r.status, r.condition, "
                                 "r.quantity_returned, COALESCE(i.unit_cost, p.cost_price, 0) "
                                 "AS cost FROM returns r JOIN sale_items i ON i.tenant_id = "
                                 "r.tenant_id AND i.id = r.sale_item_id LEFT JOIN products p "
                                 "ON p.tenant_id = r.tenant_id AND p.id = r.product_id "
                                 "WHERE r.tenant_id = ? AND r.return_date BETWEEN ? AND ? "
                                 "AND r.status <> 'rejected'",
                                 params)) {
        const char *owed = r.text("status") == "pending" ? kRefundsDue : kCash;
        j.post(kSalesReturns, owed, paiseOfColumn(r, "taxable_amount"));
        j.post(kGstOutput, owed, paiseOfColumn(r, "gst_amount"));
        if (r.text("condition") == "restockable")
            j.post(kInventory, kCostOfGoods,
                   paiseOf(r.real("quantity_returned") * r.real("cost")));
    }
    return j.totals();
}

std::int64_t netProfitPaise(const std::vector<AccountTotals> &ledger) {
    std::int64_t profit = 0;
    for (const AccountTotals &t : ledger) {
        if (t.account.type == "revenue")
            profit += t.credit - t.debit;
        else if (t.account.type == "expense")
            profit -= t.debit - t.credit;
    }
    return profit;
}

} // namespace devserver::figures
