#pragma once

#include "devserver/BusinessDay.h"
#include "devserver/Figures.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace devserver {

class Db;

/// The analyses of the intelligence dashboards and of the assistant. Every figure comes from
/// the reports' figures function (or the ledger the statements read), so the dashboards, the
/// assistant and the reports screen show the same numbers for the same days.
namespace intelligence {

/// The profit side of a period, in rupees to the paisa.
struct Profit {
    figures::Figures sales;
    double netRevenue = 0;      // from the books: sales less returns and bill discounts
    double costOfGoods = 0;
    double grossProfit = 0;     // net revenue less the cost of the goods sold
    double grossMarginPct = 0;  // of net revenue; 0 when nothing was kept
    double gstPaid = 0;         // input tax on the period's purchases
    double netGstLiability = 0; // net GST collected less the input tax
};

Profit profit(Db &db, std::int64_t tenantId, const businessday::Period &period);

/// "₹1,23,456.78": rupees with Indian digit grouping and two decimals.
std::string rupeeText(double rupees);

/// "HIGH", "MEDIUM" or "LOW" by how many bills the period holds.
std::string confidenceFor(std::int64_t invoices);

/// A change from one period to the next. A previous period without sales gives +100 % when the
/// current one has some and 0 % when neither has: there is nothing to divide by.
struct Trend {
    std::string direction; // "UP" (10 % or more), "DOWN" (-10 % or less) or "FLAT"
    double changePercent = 0; // to one decimal
};
Trend trendOf(double current, double previous);

/// The days of a period, both ends counted; a period without a start begins 30 days before its
/// end, as the dashboards' own period does.
int periodDays(const businessday::Period &period);

/// The answers' `data` members. `limit` bounds each list; lead time and buffer are days.
nlohmann::json profitAnswer(Db &db, std::int64_t tenantId, const businessday::Period &period);
nlohmann::json inventoryHealth(Db &db, std::int64_t tenantId, const businessday::Period &period,
                               std::int64_t limit);
nlohmann::json reorder(Db &db, std::int64_t tenantId, const businessday::Period &period,
                       std::int64_t limit, int leadTimeDays, int safetyBufferDays);
nlohmann::json demandTrend(Db &db, std::int64_t tenantId, businessday::Day today);

/// Units sold on the bills of the days `from` to `to`, both included.
double unitsSold(Db &db, std::int64_t tenantId, businessday::Day from, businessday::Day to);

constexpr int kDefaultLeadTimeDays = 7;
constexpr int kDefaultSafetyBufferDays = 3;

} // namespace intelligence
} // namespace devserver
