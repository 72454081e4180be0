/*
 * Registers the report and accounting routes. Each route reads an optional from/to period, asks
 * the figures or books layer for totals and replies with JSON or a file. Account totals arrive in
 * integer paise and are summed in paise, then turned into rupees only by money when written out.
 * Viewing needs reports:view, and the CSV and Tally downloads need reports:export. Files go out
 * through sendFile as attachments.
 */
#include "devserver/Db.h"
#include "devserver/Figures.h"
#include "devserver/JsonReply.h"
#include "devserver/Router.h"
#include "devserver/Settings.h"
#include "devserver/books/TallyExport.h"
#include "devserver/routes/Amounts.h"
#include "devserver/routes/Query.h"
#include "devserver/routes/Routes.h"

#include <httplib.h>

#include <cstdio>
#include <string>

namespace devserver {

namespace {

// An open end of the period is written as JSON null, not as an empty text.
nlohmann::json dayOrNull(const std::optional<businessday::Day> &day) {
    return day ? nlohmann::json(businessday::text(*day)) : nlohmann::json(nullptr);
}

// Converts an integer paise total into rupees at the point of output.
double money(std::int64_t paise) {
    return rupeesOf(paise);
}

// Prints the roundMoney value with exactly two decimals, so 1234.5 prints as "1234.50".
std::string fixed2(double rupees) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", roundMoney(rupees));
    return buffer;
}

/// One cell of a CSV line: quoted when it holds a comma, a quote or a line break, and a text
/// that a spreadsheet would run as a formula is kept as text by a leading apostrophe.
std::string csvCell(const std::string &text) {
    // The apostrophe is added before the quoting check, so it ends up inside the quotes when both
    // apply. "=SUM(A1)" becomes "'=SUM(A1)".
    std::string cell = text;
    if (!cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos)
        cell.insert(cell.begin(), '\'');
    // A cell with no comma, quote or line break goes out bare.
    if (cell.find_first_of(",\"\r\n") == std::string::npos)
        return cell;
    std::string quoted = "\"";
    for (char c : cell) {
        // An inner quote is doubled. The text say "hi" becomes "say ""hi""" with outer quotes.
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// Lists only the accounts whose section matches the name, each with its naturalAmount in rupees.
// An unmatched name gives an empty array.
nlohmann::json section(const std::vector<books::AccountTotals> &totals, const std::string &name) {
    nlohmann::json lines = nlohmann::json::array();
    for (const auto &t : totals)
        if (t.account.section == name)
            lines.push_back({{"code", t.account.code},
                             {"name", t.account.name},
                             {"amount", money(figures::naturalAmount(t))}});
    return lines;
}

// Uses the same filter as section but sums in paise, so a block's total is exact before
// conversion.
std::int64_t sectionTotal(const std::vector<books::AccountTotals> &totals,
                          const std::string &name) {
    std::int64_t sum = 0;
    for (const auto &t : totals)
        if (t.account.section == name)
            sum += figures::naturalAmount(t);
    return sum;
}

nlohmann::json profitAndLoss(Db &db, std::int64_t tenantId, const businessday::Period &period) {
    const auto totals = books::accountTotals(db, tenantId, period);
    const figures::ProfitFigures p = figures::profitOf(totals);
    // A block's total comes from profitOf, not from summing its lines.
    const auto block = [&](const char *name, std::int64_t total) {
        return nlohmann::json{{"lines", section(totals, name)}, {"total", money(total)}};
    };
    return {
        {"from_date", dayOrNull(period.from)},
        {"to_date", dayOrNull(period.to)},
        {"revenue", block("revenue", p.netRevenue)},
        {"cost_of_goods_sold", block("cost_of_goods_sold", p.costOfGoods)},
        {"other_income", block("other_income", p.otherIncome)},
        {"operating_expenses", block("operating_expenses", p.operatingExpenses)},
        {"financial_expenses", {{"lines", nlohmann::json::array()}, {"total", 0.0}}},
        {"gross_profit", money(p.grossProfit)},
        {"net_profit", money(p.netProfit)},
    };
}

// The file name goes into the header as given. The callers here pass fixed names, and the Tally
// type only after isTallyExportType has accepted it.
void sendFile(Call &call, const std::string &body, const std::string &mediaType,
              const std::string &fileName) {
    call.res.status = 200;
    call.res.set_header("Content-Disposition", "attachment; filename=\"" + fileName + "\"");
    call.res.set_content(body, mediaType);
}

} // namespace

void registerReportFigureRoutes(Router &router) {
    // Summaries and statements use the view right; file downloads use the export right.
    const Access view = Access::needs("reports:view");
    const Access exporting = Access::needs("reports:export");

    router.get("/api/v1/reports/sales/summary", view, [](Call &call) {
        const auto period = query::period(call);
        // Both the sales and returns summaries read the same periodFigures; each one picks out
        // different fields.
        const auto f = figures::periodFigures(call.db, call.tenantId(), period);
        call.reply({{"success", true},
                    {"from", dayOrNull(period.from)},
                    {"to", dayOrNull(period.to)},
                    {"total_sales", f.invoices},
                    {"gross_amount", f.grossSales},
                    {"tax_amount", f.gstCollected},
                    {"discount_amount", f.discounts},
                    {"net_amount", f.billed},
                    {"net_revenue", f.netRevenue()},
                    {"net_gst_collected", f.netGstCollected()},
                    {"price_changed_lines", f.priceChangedLines}});
    });

    router.get("/api/v1/reports/purchases/summary", view, [](Call &call) {
        const auto period = query::period(call);
        const auto f = figures::purchaseFigures(call.db, call.tenantId(), period);
        call.reply({{"success", true},
                    {"from", dayOrNull(period.from)},
                    {"to", dayOrNull(period.to)},
                    {"total_purchases", f.purchases},
                    {"gross_amount", f.gross},
                    {"tax_amount", f.tax},
                    {"discount_amount", f.discounts},
                    {"net_amount", f.total},
                    {"total_items_purchased", f.items}});
    });

    router.get("/api/v1/reports/returns/summary", view, [](Call &call) {
        const auto period = query::period(call);
        const auto f = figures::periodFigures(call.db, call.tenantId(), period);
        call.reply({{"success", true},
                    {"from", dayOrNull(period.from)},
                    {"to", dayOrNull(period.to)},
                    {"total_returns", f.returns},
                    {"total_refund_amount", f.refunds},
                    {"total_quantity_returned", f.quantityReturned},
                    {"restockable_count", f.restockableReturns},
                    {"damaged_count", f.damagedReturns},
                    {"destroyed_count", f.destroyedReturns}});
    });

    // GST on the bills of the period, as the outward-supplies return lists them; the tax that
    // went back with returns is given apart and taken off the liability.
    router.get("/api/v1/reports/tax/summary", view, [](Call &call) {
        const auto period = query::period(call);
        const auto f = figures::periodFigures(call.db, call.tenantId(), period);
        // Purchases are read for the same period so that tax paid can be set against tax
        // collected.
        const auto p = figures::purchaseFigures(call.db, call.tenantId(), period);
        // The net liability is worked in paise to avoid float drift: collected minus returned GST
        // minus purchase GST. Collected 1000.00, returned 50.00 and paid 300.00 give 650.00.
        call.reply(
            {{"success", true},
             {"from", dayOrNull(period.from)},
             {"to", dayOrNull(period.to)},
             {"total_taxable", f.grossSales},
             {"total_gst_collected", f.gstCollected},
             {"returns_taxable", f.returnedTaxable},
             {"returns_gst", f.returnedGst},
             {"returns_cgst", f.returnedCgst},
             {"returns_sgst", f.returnedSgst},
             {"returns_igst", f.returnedIgst},
             {"total_gst_paid", p.tax},
             {"net_gst_liability",
              rupeesOf(paiseOf(f.gstCollected) - paiseOf(f.returnedGst) - paiseOf(p.tax))},
             {"total_cgst", f.cgst},
             {"total_sgst", f.sgst},
             {"total_igst", f.igst}});
    });

    // Every active product, however many.
    router.get("/api/v1/reports/inventory/snapshot", view, [](Call &call) {
        const nlohmann::json shop = settings::load(call.db, call.tenantId());
        // The threshold defaults to 10 when the setting is absent. Stock equal to the threshold
        // counts as low.
        const double threshold = shop.value("low_stock_threshold", 10.0);
        nlohmann::json rows = nlohmann::json::array();
        // Only active products of this tenant are listed, sorted by name case-insensitively, with
        // the id breaking ties.
        for (const Row &p :
             call.db.query("SELECT id, sku, name, current_stock, cost_price_paise, "
                           "selling_price_paise FROM products WHERE tenant_id = ? AND "
                           "is_active = 1 ORDER BY name COLLATE NOCASE, id",
                           {call.tenantId()})) {
            // Stock is a real number, so fractional quantities flow into the value.
            const double stock = p.real("current_stock");
            rows.push_back(
                {{"product_id", std::to_string(p.integer("id"))},
                 {"sku", p.text("sku")},
                 {"name", p.text("name")},
                 {"current_stock", stock},
                 // A price not set counts as nothing, as it always has here.
                 {"cost_price", rupeesOf(p.integer("cost_price_paise"))},
                 {"selling_price", rupeesOf(p.integer("selling_price_paise"))},
                 {"stock_value", rupeesOf(std::llround(stock * p.integer("cost_price_paise")))},
                 {"is_low_stock", stock <= threshold}});
        }
        // Everything is one page: the limit equals the total and the offset is 0.
        const auto count = static_cast<std::int64_t>(rows.size());
        call.reply({{"success", true},
                    {"data", rows},
                    {"pagination", {{"total", count}, {"limit", count}, {"offset", 0}}}});
    });

    router.get("/api/v1/accounting/trial-balance", view, [](Call &call) {
        const auto period = query::period(call);
        nlohmann::json accounts = nlohmann::json::array();
        std::int64_t debits = 0;
        std::int64_t credits = 0;
        // Debits and credits are summed across all accounts in paise. Each account's net is debit
        // minus credit, so a positive value is a debit balance.
        for (const auto &t : books::accountTotals(call.db, call.tenantId(), period)) {
            debits += t.debit;
            credits += t.credit;
            accounts.push_back({{"code", t.account.code},
                                {"name", t.account.name},
                                {"account_type", t.account.type},
                                {"debit_total", money(t.debit)},
                                {"credit_total", money(t.credit)},
                                {"net_balance", money(t.debit - t.credit)}});
        }
        call.ok({{"from_date", dayOrNull(period.from)},
                 {"to_date", dayOrNull(period.to)},
                 {"accounts", accounts},
                 {"total_debits", money(debits)},
                 {"total_credits", money(credits)}});
    });

    router.get("/api/v1/accounting/profit-and-loss", view, [](Call &call) {
        call.ok(profitAndLoss(call.db, call.tenantId(), query::period(call)));
    });

    // Everything up to the day, with the profit kept so far as retained earnings.
    router.get("/api/v1/accounting/balance-sheet", view, [](Call &call) {
        // The from end is open, so the sheet covers every entry up to as_of, or up to today when
        // as_of is absent.
        const businessday::Period upTo{std::nullopt,
                                       query::day(call, "as_of").value_or(businessday::today())};
        const auto totals = books::accountTotals(call.db, call.tenantId(), upTo);
        const std::int64_t assets = sectionTotal(totals, "current_assets");
        const std::int64_t liabilities = sectionTotal(totals, "current_liabilities");
        nlohmann::json current = section(totals, "current_assets");
        nlohmann::json owed = section(totals, "current_liabilities");
        nlohmann::json own = section(totals, "equity");
        // Retained earnings are net profit worked from the same totals. They are added both as a
        // line with code 3100 and into the equity total.
        const std::int64_t retained = figures::profitOf(totals).netProfit;
        own.push_back(
            {{"code", "3100"}, {"name", "Retained Earnings"}, {"amount", money(retained)}});
        // The equity total includes the added retained line, matching the lines listed.
        const std::int64_t equity = sectionTotal(totals, "equity") + retained;
        call.ok({{"as_of_date", businessday::text(*upTo.to)},
                 {"assets",
                  {{"current_assets", {{"lines", current}}},
                   {"fixed_assets", {{"lines", nlohmann::json::array()}}},
                   {"total", money(assets)}}},
                 {"liabilities",
                  {{"current_liabilities", {{"lines", owed}}},
                   {"long_term_liabilities", {{"lines", nlohmann::json::array()}}},
                   {"total", money(liabilities)}}},
                 {"equity", {{"lines", own}, {"total", money(equity)}}},
                 {"is_balanced", assets == liabilities + equity}});
    });

    // The profit of the period in two columns, for a spreadsheet.
    router.get("/api/v1/reports/profit-summary/export", exporting, [](Call &call) {
        const auto period = query::period(call);
        const auto f = figures::periodFigures(call.db, call.tenantId(), period);
        const auto purchases = figures::purchaseFigures(call.db, call.tenantId(), period);
        // Profit rows come from the account totals, while the sales and GST rows come from
        // periodFigures and purchaseFigures.
        const figures::ProfitFigures p =
            figures::profitOf(books::accountTotals(call.db, call.tenantId(), period));
        const std::vector<std::pair<std::string, double>> rows{
            {"Invoices", static_cast<double>(f.invoices)},
            {"Gross Sales", f.grossSales},
            {"Discounts Given", f.discounts},
            {"Returns (taxable)", f.returnedTaxable},
            {"Net Revenue", money(p.netRevenue)},
            {"Cost of Goods Sold", money(p.costOfGoods)},
            {"Gross Profit", money(p.grossProfit)},
            {"Other Income", money(p.otherIncome)},
            {"Operating Expenses", money(p.operatingExpenses)},
            {"Net Profit", money(p.netProfit)},
            {"GST Collected", f.gstCollected},
            {"GST on Returns", f.returnedGst},
            {"GST Paid", purchases.tax},
        };
        // The header holds the rupee sign, which is why the file is sent as UTF-8.
        std::string csv = "Metric,Amount (₹)";
        // An open bound gives an empty cell.
        csv += "\nFrom," + csvCell(period.from ? businessday::text(*period.from) : "");
        csv += "\nTo," + csvCell(period.to ? businessday::text(*period.to) : "");
        for (const auto &[label, value] : rows)
            csv += "\n" + csvCell(label) + "," +
                   (label == "Invoices" ? std::to_string(f.invoices) : fixed2(value));
        sendFile(call, csv, "text/csv; charset=utf-8", "profit-summary.csv");
    });

    // Ledger masters and vouchers for the Tally accounting software to import (books/TallyExport.h).
    router.get("/api/v1/export/tally", exporting, [](Call &call) {
        const std::string type = call.query("type");
        // The type is checked before the period, so a bad type gives this error even when the
        // dates are bad too.
        if (!books::isTallyExportType(type))
            throw HttpError::badRequest("type must be sales, purchases or all");
        const auto period = query::period(call);
        const nlohmann::json shop = settings::load(call.db, call.tenantId());
        // The settings' business name is used when it is a text; otherwise the session's tenant
        // name is used.
        std::string company = call.session().tenantName;
        if (shop.contains("business_name") && shop["business_name"].is_string())
            company = shop["business_name"].get<std::string>();
        sendFile(call, books::tallyXml(call.db, call.tenantId(), company, type, period),
                 "application/xml", "tally_" + type + ".xml");
    });
}

} // namespace devserver
