#include "devserver/Db.h"
#include "devserver/Figures.h"
#include "devserver/JsonReply.h"
#include "devserver/Router.h"
#include "devserver/routes/Amounts.h"
#include "devserver/routes/Intelligence.h"
#include "devserver/routes/Query.h"
#include "devserver/routes/Routes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace devserver {

namespace intelligence {

namespace {

using businessday::Day;

double round1(double value) {
    return std::round(value * 10.0) / 10.0 + 0.0;
}
double round2(double value) {
    return std::round(value * 100.0) / 100.0 + 0.0;
}

businessday::Period bounded(const businessday::Period &period) {
    const Day to = period.to.value_or(businessday::today());
    // The dashboards' default: 30 days back to today, both ends counted.
    const Day from = period.from.value_or(to - std::chrono::days(30));
    return {from, to};
}

/// One active product with what it sold over the period.
struct Movement {
    std::int64_t id = 0;
    std::string sku;
    std::string name;
    double stock = 0;
    double cost = 0;
    double sold = 0;
    double velocity = 0; // units a day
    std::optional<double> daysOfStock;
    std::int64_t daysSinceMovement = 0;
};

std::vector<Movement> movements(Db &db, std::int64_t tenantId, const businessday::Period &asked) {
    const businessday::Period period = bounded(asked);
    const int days = periodDays(period);
    std::map<std::int64_t, double> sold;
    for (const Row &r : db.query("SELECT i.product_id, COALESCE(SUM(CAST(ROUND(i.quantity * 1000) "
                                 "AS INTEGER)), 0) AS units FROM sale_items i JOIN sales s ON "
                                 "s.tenant_id = i.tenant_id AND s.id = i.sale_id WHERE "
                                 "s.tenant_id = ? AND s.sale_date BETWEEN ? AND ? AND "
                                 "i.product_id IS NOT NULL GROUP BY i.product_id",
                                 {tenantId, period.fromText(), period.toText()}))
        sold[r.integer("product_id")] = static_cast<double>(r.integer("units")) / 1000.0;

    std::vector<Movement> list;
    for (const Row &p : db.query(
             "SELECT p.id, p.sku, p.name, p.current_stock, COALESCE(p.cost_price_paise, 0) AS "
             "cost_paise, "
             "p.created_at, (SELECT MAX(s.sale_date) FROM sale_items i "
             "JOIN sales s ON s.tenant_id = i.tenant_id AND s.id = i.sale_id WHERE i.tenant_id = "
             "p.tenant_id AND i.product_id = p.id AND s.sale_date <= ?) AS last_sale "
             "FROM products p WHERE p.tenant_id = ? AND p.is_active = 1 "
             "ORDER BY p.name COLLATE NOCASE, p.id",
             {period.toText(), tenantId})) {
        Movement m;
        m.id = p.integer("id");
        m.sku = p.text("sku");
        m.name = p.text("name");
        m.stock = p.real("current_stock");
        m.cost = rupeesOf(p.integer("cost_paise"));
        const auto found = sold.find(m.id);
        m.sold = found == sold.end() ? 0 : found->second;
        m.velocity = m.sold / days;
        if (m.velocity > 0)
            m.daysOfStock = std::max(0.0, m.stock) / m.velocity;
        // A product never sold counts from the business day it was entered: its instant is
        // kept in UTC, and the day in India may already be the next one.
        const auto entered = unixFromIso(p.text("created_at"));
        const auto since =
            p.isNull("last_sale")
                ? (entered ? std::optional(businessday::dayOf(*entered)) : std::nullopt)
                : businessday::parse(p.text("last_sale"));
        m.daysSinceMovement =
            since ? std::max<std::int64_t>(0, businessday::daysBetween(*since, *period.to)) : 0;
        list.push_back(std::move(m));
    }
    return list;
}

nlohmann::json item(const Movement &m) {
    return {{"product_id", std::to_string(m.id)},
            {"sku", m.sku},
            {"name", m.name},
            {"current_stock", m.stock},
            {"velocity_per_day", round2(m.velocity)},
            {"days_of_stock_remaining",
             m.daysOfStock ? nlohmann::json(round1(*m.daysOfStock)) : nlohmann::json(nullptr)},
            {"stock_value", roundMoney(std::max(0.0, m.stock) * m.cost)},
            {"days_since_movement", m.daysSinceMovement}};
}

nlohmann::json capped(std::vector<nlohmann::json> items, std::int64_t limit) {
    if (static_cast<std::int64_t>(items.size()) > limit)
        items.resize(static_cast<size_t>(limit));
    return items;
}

std::int64_t invoicesIn(Db &db, std::int64_t tenantId, const businessday::Period &period) {
    return db
        .queryOne("SELECT COUNT(*) AS n FROM sales WHERE tenant_id = ? AND sale_date BETWEEN ? "
                  "AND ?",
                  {tenantId, period.fromText(), period.toText()})
        ->integer("n");
}

} // namespace

std::string rupeeText(double rupees) {
    const long long paise = std::llabs(paiseOf(rupees));
    std::string whole = std::to_string(paise / 100);
    // Indian grouping: the last three digits, then pairs.
    std::string grouped;
    const int n = static_cast<int>(whole.size());
    for (int i = 0; i < n; ++i) {
        grouped += whole[static_cast<size_t>(i)];
        const int left = n - 1 - i;
        if (left > 0 && (left == 3 || (left > 3 && (left - 3) % 2 == 0)))
            grouped += ',';
    }
    char cents[8];
    std::snprintf(cents, sizeof cents, ".%02lld", paise % 100);
    return std::string(paiseOf(rupees) < 0 ? "-" : "") + "\u20b9" + grouped + cents;
}

int periodDays(const businessday::Period &period) {
    const businessday::Period b = bounded(period);
    return static_cast<int>(std::max<std::int64_t>(1, businessday::daysBetween(*b.from, *b.to) + 1));
}

Profit profit(Db &db, std::int64_t tenantId, const businessday::Period &period) {
    Profit p;
    p.sales = figures::periodFigures(db, tenantId, period);
    const figures::ProfitFigures books =
        figures::profitOf(books::accountTotals(db, tenantId, period));
    const std::int64_t net = books.netRevenue;
    p.netRevenue = rupeesOf(net);
    p.costOfGoods = rupeesOf(books.costOfGoods);
    p.grossProfit = rupeesOf(books.grossProfit);
    p.grossMarginPct = net > 0 ? round2(static_cast<double>(books.grossProfit) * 100.0 / net) : 0.0;
    p.gstPaid = figures::purchaseFigures(db, tenantId, period).tax;
    p.netGstLiability = rupeesOf(paiseOf(p.sales.netGstCollected()) - paiseOf(p.gstPaid));
    return p;
}

std::string confidenceFor(std::int64_t invoices) {
    if (invoices >= 50)
        return "HIGH";
    if (invoices >= 10)
        return "MEDIUM";
    return "LOW";
}

Trend trendOf(double current, double previous) {
    Trend t;
    if (previous > 0)
        t.changePercent = round1((current - previous) * 100.0 / previous);
    else
        t.changePercent = current > 0 ? 100.0 : 0.0;
    t.direction = t.changePercent >= 10.0 ? "UP" : t.changePercent <= -10.0 ? "DOWN" : "FLAT";
    return t;
}

double unitsSold(Db &db, std::int64_t tenantId, Day from, Day to) {
    return static_cast<double>(
               db.queryOne("SELECT COALESCE(SUM(CAST(ROUND(i.quantity * 1000) AS INTEGER)), 0) "
                           "AS units FROM sale_items i JOIN sales s ON s.tenant_id = i.tenant_id "
                           "AND s.id = i.sale_id WHERE s.tenant_id = ? AND s.sale_date BETWEEN "
                           "? AND ?",
                           {tenantId, businessday::text(from), businessday::text(to)})
                   ->integer("units")) /
           1000.0;
}

nlohmann::json profitAnswer(Db &db, std::int64_t tenantId, const businessday::Period &asked) {
    const businessday::Period period = bounded(asked);
    const Profit p = profit(db, tenantId, period);

    // The days of the period one by one, for the chart; they add up to the period's figures.
    nlohmann::json daily = nlohmann::json::array();
    if (periodDays(period) <= 92)
        for (Day d = *period.from; d <= *period.to; d += std::chrono::days(1)) {
            const Profit one = profit(db, tenantId, {d, d});
            daily.push_back({{"date", businessday::text(d)},
                             {"net_revenue", one.netRevenue},
                             {"gross_profit", one.grossProfit}});
        }

    std::string explanation;
    if (p.sales.invoices == 0) {
        explanation = "No sales were billed between " + period.fromText() + " and " +
                      period.toText() + ", so there is no profit to analyse yet.";
    } else {
        char margin[32];
        std::snprintf(margin, sizeof margin, "%.1f%%", p.grossMarginPct);
        explanation = std::to_string(p.sales.invoices) + " bills between " + period.fromText() +
                      " and " + period.toText() + " kept " + rupeeText(p.netRevenue) +
                      " of revenue after discounts and returns. The goods sold cost " +
                      rupeeText(p.costOfGoods) + ", leaving a gross profit of " +
                      rupeeText(p.grossProfit) + " (" + margin + " margin).";
        if (p.grossMarginPct < 10)
            explanation += " The margin is thin: check prices against costs.";
    }
    return {{"from", period.fromText()},
            {"to", period.toText()},
            {"revenue",
             {{"net_revenue", p.netRevenue},
              {"gross_sales", p.sales.grossSales},
              {"returns", p.sales.returnedTaxable},
              {"discounts", p.sales.discounts}}},
            {"cogs", p.costOfGoods},
            {"gross_profit", p.grossProfit},
            {"gross_margin_percent", p.grossMarginPct},
            {"tax",
             {{"gst_collected", p.sales.netGstCollected()},
              {"gst_paid", p.gstPaid},
              {"net_gst_liability", p.netGstLiability}}},
            {"daily", daily},
            {"explanation", explanation},
            {"confidence", confidenceFor(p.sales.invoices)}};
}

// The quickest quarter of the products that sold (at least one of them, and any that sells a
// unit a day or more) are fast; the other products that sold are slow; one with stock on the
// shelf that sold nothing in the period is dead stock. A quarter rather than a fixed pace, so
// that a small shop's best sellers still stand out.
nlohmann::json inventoryHealth(Db &db, std::int64_t tenantId, const businessday::Period &asked,
                               std::int64_t limit) {
    const businessday::Period period = bounded(asked);
    std::vector<Movement> all = movements(db, tenantId, period);
    std::vector<const Movement *> selling, fast, slow, dead;
    for (const Movement &m : all) {
        if (m.velocity > 0)
            selling.push_back(&m);
        else if (m.stock > 0)
            dead.push_back(&m);
    }
    std::stable_sort(selling.begin(), selling.end(), [](const Movement *a, const Movement *b) {
        return a->velocity != b->velocity ? a->velocity > b->velocity : a->id < b->id;
    });
    const std::size_t quarter = (selling.size() + 3) / 4;
    for (std::size_t i = 0; i < selling.size(); ++i)
        (i < quarter || selling[i]->velocity >= 1.0 ? fast : slow).push_back(selling[i]);
    std::stable_sort(dead.begin(), dead.end(), [](const Movement *a, const Movement *b) {
        return a->stock * a->cost > b->stock * b->cost;
    });
    const auto items = [](const std::vector<const Movement *> &list) {
        std::vector<nlohmann::json> out;
        for (const Movement *m : list)
            out.push_back(item(*m));
        return out;
    };
    return {{"from", period.fromText()},
            {"to", period.toText()},
            {"summary",
             {{"total_products", static_cast<std::int64_t>(all.size())},
              {"fast_moving_count", static_cast<std::int64_t>(fast.size())},
              {"slow_moving_count", static_cast<std::int64_t>(slow.size())},
              {"dead_stock_count", static_cast<std::int64_t>(dead.size())}}},
            {"fast_moving", capped(items(fast), limit)},
            {"slow_moving", capped(items(slow), limit)},
            {"dead_stock", capped(items(dead), limit)},
            {"confidence", confidenceFor(invoicesIn(db, tenantId, period))}};
}

// Enough is ordered to last the lead time, the buffer and a further 30 days of sales at the
// period's pace. A product runs out at HIGH risk within the lead time, at MEDIUM risk within the
// lead time and the buffer.
nlohmann::json reorder(Db &db, std::int64_t tenantId, const businessday::Period &asked,
                       std::int64_t limit, int leadTimeDays, int safetyBufferDays) {
    const businessday::Period period = bounded(asked);
    struct Suggestion {
        const Movement *product;
        double quantity;
        std::string risk;
    };
    const std::vector<Movement> all = movements(db, tenantId, period);
    std::vector<Suggestion> list;
    std::int64_t high = 0, medium = 0, low = 0;
    for (const Movement &m : all) {
        if (!m.daysOfStock)
            continue;
        const double cover = m.velocity * (leadTimeDays + safetyBufferDays + 30);
        const double quantity = std::ceil(cover - std::max(0.0, m.stock));
        if (quantity <= 0)
            continue;
        const double days = *m.daysOfStock;
        const std::string risk = days <= leadTimeDays                      ? "HIGH"
                                 : days <= leadTimeDays + safetyBufferDays ? "MEDIUM"
                                                                           : "LOW";
        (risk == "HIGH" ? high : risk == "MEDIUM" ? medium : low) += 1;
        list.push_back({&m, quantity, risk});
    }
    std::stable_sort(list.begin(), list.end(), [](const Suggestion &a, const Suggestion &b) {
        return *a.product->daysOfStock < *b.product->daysOfStock;
    });
    std::vector<nlohmann::json> rows;
    for (const Suggestion &s : list)
        rows.push_back({{"product_id", std::to_string(s.product->id)},
                        {"sku", s.product->sku},
                        {"name", s.product->name},
                        {"current_stock", s.product->stock},
                        {"velocity_per_day", round2(s.product->velocity)},
                        {"days_until_stockout", round1(*s.product->daysOfStock)},
                        {"suggested_reorder_qty", static_cast<std::int64_t>(s.quantity)},
                        {"risk_level", s.risk}});
    return {{"from", period.fromText()},
            {"to", period.toText()},
            {"recommendations", capped(std::move(rows), limit)},
            {"summary",
             {{"high_risk_count", high}, {"medium_risk_count", medium}, {"low_risk_count", low}}},
            {"lead_time_days", leadTimeDays},
            {"safety_buffer_days", safetyBufferDays},
            {"confidence", confidenceFor(invoicesIn(db, tenantId, period))}};
}

// Weeks and months are the last 7 and 30 days up to today against the 7 and 30 before them.
nlohmann::json demandTrend(Db &db, std::int64_t tenantId, Day today) {
    const auto days = [](int n) { return std::chrono::days(n); };
    const double week = unitsSold(db, tenantId, today - days(6), today);
    const double lastWeek = unitsSold(db, tenantId, today - days(13), today - days(7));
    const double month = unitsSold(db, tenantId, today - days(29), today);
    const double lastMonth = unitsSold(db, tenantId, today - days(59), today - days(30));
    const Trend weekly = trendOf(week, lastWeek);
    const Trend monthly = trendOf(month, lastMonth);
    // The month decides; the week only tips a flat month.
    const std::string overall = monthly.direction != "FLAT" ? monthly.direction : weekly.direction;

    char text[256];
    std::snprintf(text, sizeof text,
                  "%.0f units sold in the last 30 days against %.0f in the 30 days before "
                  "(%+.1f%%); %.0f this week against %.0f last week (%+.1f%%).",
                  month, lastMonth, monthly.changePercent, week, lastWeek, weekly.changePercent);
    const std::int64_t bills = invoicesIn(db, tenantId, {today - days(59), today});
    return {{"weekly_trend",
             {{"direction", weekly.direction},
              {"current_week_units", week},
              {"previous_week_units", lastWeek},
              {"change_percent", weekly.changePercent}}},
            {"monthly_trend",
             {{"direction", monthly.direction},
              {"current_month_units", month},
              {"previous_month_units", lastMonth},
              {"change_percent", monthly.changePercent}}},
            {"overall_direction", overall},
            {"explanation", std::string(text)},
            {"confidence", confidenceFor(bills)}};
}

} // namespace intelligence

namespace {

int daysKey(const Call &call, const std::string &key, int fallback) {
    const std::string text = call.query(key);
    if (text.empty())
        return fallback;
    if (text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(text) > 365)
        throw HttpError::badRequest(key + " must be a whole number of days from 0 to 365");
    return std::stoi(text);
}

} // namespace

void registerIntelligenceRoutes(Router &router) {
    const Access access = Access::needs("intelligence:access");

    router.get("/api/v1/intelligence/profit", access, [](Call &call) {
        call.ok(intelligence::profitAnswer(call.db, call.tenantId(), query::period(call)));
    });
    router.get("/api/v1/intelligence/inventory/health", access, [](Call &call) {
        const auto page = query::page(call, 50, 500);
        call.ok(intelligence::inventoryHealth(call.db, call.tenantId(), query::period(call),
                                              page.limit));
    });
    router.get("/api/v1/intelligence/reorder", access, [](Call &call) {
        const auto page = query::page(call, 50, 500);
        call.ok(intelligence::reorder(
            call.db, call.tenantId(), query::period(call), page.limit,
            daysKey(call, "lead_time", intelligence::kDefaultLeadTimeDays),
            daysKey(call, "safety_buffer", intelligence::kDefaultSafetyBufferDays)));
    });
    router.get("/api/v1/intelligence/demand/trend", access, [](Call &call) {
        call.ok(intelligence::demandTrend(call.db, call.tenantId(), businessday::today()));
    });
}

} // namespace devserver
