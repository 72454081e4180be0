#include "devserver/Figures.h"
#include "devserver/JsonReply.h"
#include "devserver/Router.h"
#include "devserver/routes/Intelligence.h"
#include "devserver/routes/Query.h"
#include "devserver/routes/Routes.h"

namespace devserver {

namespace {

nlohmann::json dayOrNull(const std::optional<businessday::Day> &day) {
    return day ? nlohmann::json(businessday::text(*day)) : nlohmann::json(nullptr);
}

} // namespace

void registerReportRoutes(Router &router) {
    // The period's totals that the sales history, the reports and the intelligence screens
    // share. Open to every signed-in user, as the sales history is.
    router.get("/api/v1/reports/summary", Access::signedIn(), [](Call &call) {
        const businessday::Period period = query::period(call);
        const intelligence::Profit p = intelligence::profit(call.db, call.tenantId(), period);
        const figures::Figures &f = p.sales;
        nlohmann::json data{
            {"from", dayOrNull(period.from)},
            {"to", dayOrNull(period.to)},
            {"total_invoices", f.invoices},
            {"gross_sales", f.grossSales},
            {"discounts", f.discounts},
            {"total_gst_collected", f.gstCollected},
            {"total_cgst", f.cgst},
            {"total_sgst", f.sgst},
            {"total_igst", f.igst},
            {"total_billed", f.billed},
            {"total_items_sold", f.itemsSold},
            {"price_changed_lines", f.priceChangedLines},
            {"total_returns", f.returns},
            {"gross_returns", f.returnedTaxable},
            {"returns_gst", f.returnedGst},
            {"total_refund_amount", f.refunds},
            {"net_revenue", p.netRevenue},
            {"net_gst_collected", f.netGstCollected()},
        };
        // What the goods cost, and so the profit, margin and the tax paid on purchases that
        // give it away, is for those who read the reports.
        if (call.session().can("reports:view")) {
            data["cogs"] = p.costOfGoods;
            data["gross_profit"] = p.grossProfit;
            data["gross_margin_pct"] = p.grossMarginPct;
            data["gst_paid_purchases"] = p.gstPaid;
            data["net_gst_liability"] = p.netGstLiability;
        }
        call.ok(data);
    });
}

} // namespace devserver
