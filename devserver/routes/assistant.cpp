/*
 * Answers a business owner's free-text question from the tenant's stored figures and keeps a
 * history of the exchanges for each user. The POST route trims and checks the question, lets
 * assistant::read pick an intent, a span and the language, and refuses change requests and unknown
 * questions without storing them. Otherwise an Answerer, built for the request with one fixed
 * business day, turns the intent into a Reply. A Reply holds an answer in English or Hinglish,
 * English reasoning steps, a confidence and the raw figures, mostly drawn from the intelligence
 * and payments calls. The reply is written to assistant_conversations, and the history route pages
 * it back for the same tenant and user.
 */
#include "devserver/Db.h"
#include "devserver/assistant/Question.h"
#include "devserver/JsonReply.h"
#include "devserver/Router.h"
#include "devserver/routes/Amounts.h"
#include "devserver/routes/Intelligence.h"
#include "devserver/routes/Payments.h"
#include "devserver/routes/Query.h"
#include "devserver/routes/Routes.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace devserver {

namespace assistant {

namespace {

using businessday::Day;
using intelligence::rupeeText;

/// An answer in the asker's language: `hi` when the question was Hinglish, else `en`.
struct Reply {
    std::string answer;
    // Steps showing how the answer's figures were reached. They are built in English whatever the
    // question's language, returned as a JSON array and stored as its dumped text.
    std::vector<std::string> reasoning;
    // Set to HIGH or LOW by some answers; other answers copy the level that the intelligence call
    // reports.
    std::string confidence;
    // The machine-readable values behind the answer. It starts as an object, so it serializes as
    // {} if an answer set nothing.
    nlohmann::json figures = nlohmann::json::object();
};

// Holds one question's context (database, tenant, language and today's business day) and maps each
// intent to a method that queries the figures and phrases them. It is made per request and gives a
// single answer.
class Answerer {
public:
    // Takes today's business day once, so every period an answer builds (today, this month, the
    // last 30 days) is measured from the same day, even if the clock passes midnight while
    // answering.
    Answerer(Db &db, std::int64_t tenantId, bool hinglish)
        : m_db(db)
        , m_tenant(tenantId)
        , m_hi(hinglish)
        , m_today(businessday::today()) {}

    Reply answer(const Reading &question) {
        switch (question.intent) {
        // A sales question without a span means today, and a profit question without one means
        // this month. The other intents ignore the span.
        case Intent::Sales: return sales(question.span == Span::Unsaid ? Span::Today : question.span);
        case Intent::BestSellers: return bestSellers();
        case Intent::Reorder: return reorder(false);
        case Intent::RunningOut: return reorder(true);
        case Intent::DeadStock: return deadStock();
        case Intent::Profit:
            return profit(question.span == Span::Unsaid ? Span::ThisMonth : question.span);
        case Intent::Dues: return dues();
        case Intent::SalesTrend: return trend();
        case Intent::Hiring: return hiring();
        // Every intent without its own case gets the 30-day overview. The route has already turned
        // away Change and Unknown before an Answerer is made.
        default: return overview();
        }
    }

private:
    // Picks the Hinglish or the English text by the reader's language. Callers build both strings,
    // and only one is returned.
    std::string t(const std::string &en, const std::string &hi) const {
        return m_hi ? hi : en;
    }
    // The dashboards' period, so that an answer and the screen show the same figure.
    businessday::Period last30() const { return {m_today - std::chrono::days(30), m_today}; }

    /// The days of a span, as the reports screen would be asked for them.
    businessday::Period periodOf(Span span) const {
        using std::chrono::days;
        const auto ymd = std::chrono::year_month_day(m_today);
        const Day first = Day(ymd.year() / ymd.month() / 1);
        switch (span) {
        case Span::Today: return {m_today, m_today};
        case Span::Yesterday: return {m_today - days(1), m_today - days(1)};
        case Span::ThisWeek:
            // iso_encoding counts Monday as 1 through Sunday as 7. On a Wednesday the week
            // therefore starts two days back, on Monday, and on a Monday it is today alone.
            return {m_today - days(std::chrono::weekday(m_today).iso_encoding() - 1), m_today};
        case Span::LastMonth:
            // Subtracting a month from the 1st always gives a valid date and crosses into the
            // previous year in January. The period ends on the day before this month's 1st, so on
            // the 4th of a month it covers the whole previous month.
            return {Day((ymd.year() / ymd.month() / 1) - std::chrono::months(1)), first - days(1)};
        case Span::Last30Days: return last30();
        case Span::ThisMonth:
        case Span::Unsaid: break;
        }
        // This month and an unsaid span both run from the 1st of the current month through today.
        return {first, m_today};
    }

    /// "Today (2026-05-04)", "Is mahine (2026-05-01 se 2026-05-04)": the span named and its days.
    std::string spanText(Span span, const businessday::Period &p) const {
        // A one-day period shows a single date; a longer one joins both dates with the language's
        // word for "to".
        const std::string days = p.fromText() == p.toText()
                                     ? p.fromText()
                                     : p.fromText() + t(" to ", " se ") + p.toText();
        // These are the defaults for this month and an unsaid span, which the switch leaves
        // untouched.
        std::string en = "This month";
        std::string hi = "Is mahine";
        switch (span) {
        case Span::Today: en = "Today", hi = "Aaj"; break;
        case Span::Yesterday: en = "Yesterday", hi = "Kal"; break;
        case Span::ThisWeek: en = "This week", hi = "Is hafte"; break;
        case Span::LastMonth: en = "Last month", hi = "Pichhle mahine"; break;
        case Span::Last30Days: en = "In the last 30 days", hi = "Pichhle 30 din mein"; break;
        case Span::ThisMonth:
        case Span::Unsaid: break;
        }
        return t(en, hi) + " (" + days + ")";
    }
    // The format must take exactly one double. snprintf cuts the text at the 64-byte buffer rather
    // than writing past it.
    static std::string number(double value, const char *format = "%.0f") {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, format, value);
        return buffer;
    }
    // Whole quantities print without decimals and fractional ones with up to three significant
    // digits: 12 prints as "12", 2.5 as "2.5" and 0.125 as "0.125".
    static std::string units(double value) {
        return number(value, value == static_cast<double>(static_cast<long long>(value)) ? "%.0f"
                                                                                         : "%.3g");
    }

    // Reads the period's bill figures through intelligence::profit, so a sales answer and a profit
    // answer for the same span come from one source.
    Reply sales(Span span) {
        const businessday::Period period = periodOf(span);
        const auto p = intelligence::profit(m_db, m_tenant, period);
        const auto &f = p.sales;
        const std::string when = spanText(span, period);
        // A second date text, always in English, for the reasoning steps, which are never
        // translated. The copy inside spanText may be Hinglish.
        const std::string days = period.fromText() == period.toText()
                                     ? period.fromText()
                                     : period.fromText() + " to " + period.toText();
        Reply r;
        r.confidence = "HIGH";
        // No bills in the period gives a plain "no sales" answer. Confidence is HIGH either way.
        if (f.invoices == 0)
            r.answer = t(when + ": no sales have been billed.", when + " koi bill nahi bana.");
        else
            r.answer = t(when + " you billed " + rupeeText(f.billed) + " on " +
                             std::to_string(f.invoices) + " bills. Net revenue without GST, after "
                             "discounts and returns, is " + rupeeText(f.netRevenue()) + ".",
                         when + " " + std::to_string(f.invoices) + " bills mein " +
                             rupeeText(f.billed) + " ki sale hui. GST ke bina, discount aur "
                             "returns ghata ke net revenue " + rupeeText(f.netRevenue()) + " hai.");
        // Net revenue is gross sales less discounts less the taxable value of returns, written out
        // step by step. The billed total includes GST.
        r.reasoning = {"Read the bills dated " + days + ": " + std::to_string(f.invoices) + " bills",
                       "Bills total including GST: " + rupeeText(f.billed),
                       "Gross sales " + rupeeText(f.grossSales) + " - discounts " +
                           rupeeText(f.discounts) + " - returns " + rupeeText(f.returnedTaxable) +
                           " = net revenue " + rupeeText(f.netRevenue())};
        r.figures = {{"from", period.fromText()},
                     {"to", period.toText()},
                     {"total_invoices", f.invoices},
                     {"total_billed", f.billed},
                     {"net_revenue", f.netRevenue()}};
        return r;
    }

    Reply bestSellers() {
        // Ranks by units sold over the last 30 days, the same period the other 30-day answers use.
        const auto period = last30();
        Reply r;
        std::vector<std::string> lines;
        nlohmann::json top = nlohmann::json::array();
        // Quantities are summed as whole thousandths (quantity x 1000, rounded), so fractional
        // units add exactly: lines of 1.5 and 0.25 become 1500 + 250 = 1750, read back as 1.75.
        // Lines without a product id group by their stored name. Ties in units order by name, and
        // only the top five come back.
        for (const Row &row : m_db.query(
                 "SELECT i.product_name AS name, SUM(CAST(ROUND(i.quantity * 1000) AS INTEGER)) "
                 "AS units, SUM(i.subtotal_paise) AS paise FROM "
                 "sale_items i JOIN sales s ON s.tenant_id = i.tenant_id AND s.id = i.sale_id "
                 "WHERE s.tenant_id = ? AND s.sale_date BETWEEN ? AND ? GROUP BY "
                 "COALESCE(i.product_id, i.product_name) ORDER BY units DESC, name LIMIT 5",
                 {m_tenant, period.fromText(), period.toText()})) {
            const double sold = static_cast<double>(row.integer("units")) / 1000.0;
            const double value = rupeesOf(row.integer("paise"));
            lines.push_back(row.text("name") + ": " + units(sold) + t(" units, ", " units, ") +
                            rupeeText(value));
            top.push_back({{"name", row.text("name")}, {"units", sold}, {"sales", value}});
        }
        // The confidence rests on the number of bills in the same 30 days, not on how many
        // products were ranked.
        const std::int64_t invoices =
            intelligence::profit(m_db, m_tenant, period).sales.invoices;
        r.confidence = intelligence::confidenceFor(invoices);
        r.reasoning = {"Summed the units of every bill line from " + period.fromText() + " to " +
                           period.toText() + " per product",
                       "Ranked the products by units sold and kept the top five"};
        // With no sale lines, top stays empty. top[0] is read only in the other branch, where at
        // least one product was ranked.
        if (lines.empty()) {
            r.answer = t("Nothing was sold in the last 30 days, so there is no best seller yet.",
                         "Pichhle 30 din mein kuch nahi bika, isliye abhi koi best seller nahi hai.");
        } else {
            r.answer = t("Your best seller over the last 30 days is " + top[0]["name"].get<std::string>() +
                             ". Top sellers by units:",
                         "Pichhle 30 din mein sabse zyada bikne wala product " +
                             top[0]["name"].get<std::string>() + " hai. Units ke hisaab se top products:");
            for (const auto &line : lines)
                r.answer += "\n- " + line;
        }
        r.figures = {{"from", period.fromText()}, {"to", period.toText()}, {"top", top}};
        return r;
    }

    // soonOnly narrows the list to products that run out within the lead-time-plus-buffer window;
    // otherwise every recommendation counts.
    Reply reorder(bool soonOnly) {
        const auto period = last30();
        // Asks for recommendations over the last 30 days with the default lead time and safety
        // buffer. Each record supplies days_until_stockout, current_stock and
        // suggested_reorder_qty for the text below.
        const nlohmann::json data = intelligence::reorder(
            m_db, m_tenant, period, 500, intelligence::kDefaultLeadTimeDays,
            intelligence::kDefaultSafetyBufferDays);
        // This is the horizon for "running out". When only soon stock-outs are wanted, a product
        // whose stock lasts longer than lead time plus buffer is skipped.
        const int window = intelligence::kDefaultLeadTimeDays + intelligence::kDefaultSafetyBufferDays;
        Reply r;
        r.confidence = data["confidence"].get<std::string>();
        std::vector<std::string> lines;
        nlohmann::json listed = nlohmann::json::array();
        for (const auto &rec : data["recommendations"]) {
            const double days = rec["days_until_stockout"].get<double>();
            if (soonOnly && days > window)
                continue;
            // Only the first five kept recommendations are written into the answer text, in the
            // order the data gives them. listed and the count keep them all.
            if (lines.size() < 5)
                lines.push_back(rec["name"].get<std::string>() + ": " +
                                units(rec["current_stock"].get<double>()) +
                                t(" in stock, about ", " stock mein, lagbhag ") + number(days, "%.1f") +
                                t(" days left, order ", " din bache, order karein ") +
                                std::to_string(rec["suggested_reorder_qty"].get<std::int64_t>()));
            listed.push_back(rec);
        }
        const auto count = std::to_string(listed.size());
        if (soonOnly) {
            r.answer = listed.empty()
                           ? t("No product is expected to run out in the next " +
                                   std::to_string(window) + " days.",
                               "Agle " + std::to_string(window) +
                                   " din mein koi product khatam hone wala nahi hai.")
                           : t(count + " products may run out within " + std::to_string(window) +
                                   " days:",
                               count + " products " + std::to_string(window) +
                                   " din mein khatam ho sakte hain:");
        } else {
            // high_risk_count summarizes all recommendations, and in this branch those are exactly
            // the listed ones.
            r.answer = listed.empty()
                           ? t("Nothing needs reordering right now: stock covers the coming weeks.",
                               "Abhi kuch reorder karne ki zaroorat nahi, stock kaafi hai.")
                           : t(count + " products should be reordered (" +
                                   std::to_string(data["summary"]["high_risk_count"].get<std::int64_t>()) +
                                   " at high risk). Most urgent first:",
                               count + " products reorder karne chahiye (" +
                                   std::to_string(data["summary"]["high_risk_count"].get<std::int64_t>()) +
                                   " high risk). Sabse pehle:");
        }
        for (const auto &line : lines)
            r.answer += "\n- " + line;
        r.reasoning = {"Sales velocity = units sold from " + period.fromText() + " to " +
                           period.toText() + " / 30 days",
                       "Days left = current stock / velocity",
                       "Lead time " + std::to_string(intelligence::kDefaultLeadTimeDays) +
                           " days + safety buffer " +
                           std::to_string(intelligence::kDefaultSafetyBufferDays) +
                           " days + 30 days of sales, less stock on hand = quantity to order"};
        r.figures = {{"count", listed.size()}, {"recommendations", listed}};
        return r;
    }

    // Dead stock means products with stock on hand and no sales in the last 30 days, as
    // inventoryHealth reports them.
    Reply deadStock() {
        const auto period = last30();
        const nlohmann::json data = intelligence::inventoryHealth(m_db, m_tenant, period, 100000);
        double value = 0;
        // Sums stock_value over every dead-stock entry, then rounds the total once with
        // roundMoney.
        for (const auto &item : data["dead_stock"])
            value += item["stock_value"].get<double>();
        value = roundMoney(value);
        // The count shown comes from the report's summary, not from the size of the entries array.
        const auto count = data["summary"]["dead_stock_count"].get<std::int64_t>();
        Reply r;
        r.confidence = data["confidence"].get<std::string>();
        if (count == 0) {
            r.answer = t("You have no dead stock: every product in stock sold in the last 30 days.",
                         "Aapke paas koi dead stock nahi hai: har product pichhle 30 din mein bika.");
        } else {
            r.answer = t(std::to_string(count) + " products did not sell in the last 30 days; their "
                             "stock is worth " + rupeeText(value) + " at cost. The largest:",
                         std::to_string(count) + " products pichhle 30 din mein nahi bike; unka stock "
                             "cost par " + rupeeText(value) + " ka pada hai. Sabse bade:");
            // Names at most the first three dead-stock entries in the order they are listed, each
            // with its own stock value.
            int shown = 0;
            for (const auto &item : data["dead_stock"]) {
                if (++shown > 3)
                    break;
                r.answer += "\n- " + item["name"].get<std::string>() + ": " +
                            rupeeText(item["stock_value"].get<double>());
            }
        }
        r.reasoning = {"Looked for products with stock on hand and no sales from " +
                           period.fromText() + " to " + period.toText(),
                       "Valued each at stock x cost price and added them up"};
        r.figures = {{"dead_stock_count", count}, {"dead_stock_value", value}};
        return r;
    }

    // Uses the same profit call as the sales answer. With no bills the figures are still shown,
    // but confidence is LOW.
    Reply profit(Span span) {
        const businessday::Period month = periodOf(span);
        const auto p = intelligence::profit(m_db, m_tenant, month);
        const std::string when = spanText(span, month);
        // The margin has one decimal: 23.456 becomes "23.5%".
        char margin[32];
        std::snprintf(margin, sizeof margin, "%.1f%%", p.grossMarginPct);
        Reply r;
        // Sums of the period's own bills: certain once there are any.
        r.confidence = p.sales.invoices == 0 ? "LOW" : "HIGH";
        r.answer = t(when + " your gross profit is " + rupeeText(p.grossProfit) +
                         " on net revenue of " + rupeeText(p.netRevenue) + " (" + margin +
                         " margin).",
                     when + " " + rupeeText(p.grossProfit) + " ka gross profit hua, net revenue " +
                         rupeeText(p.netRevenue) + " par (" + margin + " margin).");
        // Each step restates the subtraction behind the figure, so the reader can check net
        // revenue, cost of goods and gross profit against each other.
        r.reasoning = {"Net revenue = gross sales " + rupeeText(p.sales.grossSales) +
                           " - discounts " + rupeeText(p.sales.discounts) + " - returns " +
                           rupeeText(p.sales.returnedTaxable) + " = " +
                           rupeeText(p.netRevenue),
                       "Cost of goods sold (at cost when sold, less restocked returns) = " +
                           rupeeText(p.costOfGoods),
                       "Gross profit = " + rupeeText(p.netRevenue) + " - " +
                           rupeeText(p.costOfGoods) + " = " + rupeeText(p.grossProfit)};
        r.figures = {{"from", month.fromText()},
                     {"to", month.toText()},
                     {"net_revenue", p.netRevenue},
                     {"cogs", p.costOfGoods},
                     {"gross_profit", p.grossProfit},
                     {"gross_margin_pct", p.grossMarginPct}};
        return r;
    }

    Reply dues() {
        // Open bills as of today: the total outstanding, the bills in data, and balances bucketed
        // by age.
        const nlohmann::json open = payments::receivables(m_db, m_tenant, m_today);
        const double total = open["total_outstanding"].get<double>();
        const auto bills = open["data"].size();
        // Only the 61-90 and 90+ buckets count as "more than 60 days old". For example, 1,200 and
        // 800 give 2,000, which is rounded with roundMoney before it is shown.
        const double old = open["aging"]["61-90"].get<double>() + open["aging"]["90+"].get<double>();
        Reply r;
        r.confidence = "HIGH";
        // The branch switches on the number of open bills, not on the total owed.
        r.answer = bills == 0
                       ? t("No customer owes you anything: every bill is paid.",
                           "Kisi customer ka koi udhaar baaki nahi hai.")
                       : t("Customers owe you " + rupeeText(total) + " on " +
                               std::to_string(bills) + " unpaid bills; " + rupeeText(roundMoney(old)) +
                               " of it is more than 60 days old.",
                           "Customers ka " + rupeeText(total) + " udhaar baaki hai, " +
                               std::to_string(bills) + " bills par; isme se " +
                               rupeeText(roundMoney(old)) + " 60 din se purana hai.");
        r.reasoning = {"Listed the bills not yet paid in full",
                       "Balance due = bill total - payments received, added up: " + rupeeText(total),
                       "Aged by bill date: over 60 days " + rupeeText(roundMoney(old))};
        r.figures = {{"total_outstanding", total}, {"open_bills", bills}};
        return r;
    }

    // demandTrend compares units of the last 30 days with the 30 days before, and week with week.
    // Only the wording is chosen here.
    Reply trend() {
        const nlohmann::json d = intelligence::demandTrend(m_db, m_tenant, m_today);
        const std::string dir = d["overall_direction"].get<std::string>();
        const double change = d["monthly_trend"]["change_percent"].get<double>();
        const double weekly = d["weekly_trend"]["change_percent"].get<double>();
        Reply r;
        r.confidence = d["confidence"].get<std::string>();
        // The %+ format forces a sign: 12.34 becomes "+12.3%" and -5 becomes "-5.0%".
        const std::string pct = number(change, "%+.1f%%");
        const std::string wpct = number(weekly, "%+.1f%%");
        // Any direction other than DOWN or UP reads as steady.
        if (dir == "DOWN")
            r.answer = t("Yes, sales are slowing: units sold in the last 30 days are " + pct +
                             " against the 30 days before (this week " + wpct + ").",
                         "Haan, sales slow ho rahi hain: pichhle 30 din mein units " + pct +
                             " badle, usse pehle ke 30 din ke mukable (is hafte " + wpct + ").");
        else if (dir == "UP")
            r.answer = t("No, sales are growing: units sold in the last 30 days are " + pct +
                             " against the 30 days before (this week " + wpct + ").",
                         "Nahi, sales badh rahi hain: pichhle 30 din mein units " + pct +
                             " badle (is hafte " + wpct + ").");
        else
            r.answer = t("Sales are steady: units sold in the last 30 days changed " + pct +
                             " against the 30 days before (this week " + wpct + ").",
                         "Sales stable hain: pichhle 30 din mein units " + pct + " badle (is hafte " +
                             wpct + ").");
        r.reasoning = {"Units sold in the last 30 days: " +
                           units(d["monthly_trend"]["current_month_units"].get<double>()) +
                           ", the 30 days before: " +
                           units(d["monthly_trend"]["previous_month_units"].get<double>()),
                       "A change of 10% or more either way counts as a trend; less is steady",
                       "Week over week: " + wpct};
        r.figures = {{"overall_direction", dir},
                     {"monthly_change_percent", change},
                     {"weekly_change_percent", weekly}};
        return r;
    }

    // Weighs the last 30 days' gross profit against the monthly salaries of active staff. Staff
    // paid in other ways are left out by the salary_type filter.
    Reply hiring() {
        const auto period = last30();
        const auto p = intelligence::profit(m_db, m_tenant, period);
        // An aggregate without GROUP BY always yields one row, so staff is dereferenced without a
        // check. COALESCE makes the sum 0 rather than NULL when no employee matches.
        const auto staff = m_db.queryOne(
            "SELECT COUNT(*) AS n, COALESCE(SUM(salary_paise), 0) AS paise FROM employees WHERE "
            "tenant_id = ? AND status = 'active' AND salary_type = 'monthly'",
            {m_tenant});
        const double salaries = rupeesOf(staff->integer("paise"));
        // Subtracts in whole paise, so the difference has no float error: a gross profit of
        // 50,000.25 is 5,000,025 paise, and less 3,000,000 paise of salaries it gives 20,000.25.
        // The result can be negative.
        const double left = rupeesOf(paiseOf(p.grossProfit) - staff->integer("paise"));
        Reply r;
        // Confidence is always LOW, since rent and other costs are not in the data.
        r.confidence = "LOW";
        r.answer = t("Over the last 30 days your gross profit was " + rupeeText(p.grossProfit) +
                         " and the monthly salaries of your " + std::to_string(staff->integer("n")) +
                         " staff come to " + rupeeText(salaries) + ", leaving " + rupeeText(left) +
                         ". A new salary has to fit inside that, along with rent and other costs "
                         "that are not recorded here.",
                     "Pichhle 30 din mein gross profit " + rupeeText(p.grossProfit) + " raha, aur " +
                         std::to_string(staff->integer("n")) + " staff ki mahine ki salary " +
                         rupeeText(salaries) + " hai; bachta hai " + rupeeText(left) +
                         ". Naye staff ki salary isi mein se aayegi, rent aur baaki kharche "
                         "alag se (woh yahan record nahi hain).");
        r.reasoning = {"Gross profit from " + period.fromText() + " to " + period.toText() + ": " +
                           rupeeText(p.grossProfit),
                       "Monthly salaries of active staff: " + rupeeText(salaries),
                       "Rent, electricity and other expenses are not recorded, so this is only a "
                       "first look"};
        r.figures = {{"gross_profit", p.grossProfit}, {"monthly_salaries", salaries}};
        return r;
    }

    // One paragraph drawn from three sources: the last 30 days' profit figures, the demand
    // direction, and the dues owed today.
    Reply overview() {
        const auto period = last30();
        const auto p = intelligence::profit(m_db, m_tenant, period);
        const nlohmann::json d = intelligence::demandTrend(m_db, m_tenant, m_today);
        // The json value converts to double implicitly.
        const double owed = payments::receivables(m_db, m_tenant, m_today)["total_outstanding"];
        const std::string dir = d["overall_direction"].get<std::string>();
        char margin[32];
        std::snprintf(margin, sizeof margin, "%.1f%%", p.grossMarginPct);
        Reply r;
        // The confidence rests on the bill count of the 30 days, as in the best-seller answer.
        r.confidence = intelligence::confidenceFor(p.sales.invoices);
        // Any direction other than UP or DOWN is worded as steady, matching the trend answer.
        const std::string en = dir == "UP" ? "growing" : dir == "DOWN" ? "slowing" : "steady";
        const std::string hi = dir == "UP" ? "badh rahi" : dir == "DOWN" ? "kam ho rahi" : "stable";
        r.answer = t("In the last 30 days: " + std::to_string(p.sales.invoices) + " bills, net revenue " +
                         rupeeText(p.netRevenue) + ", gross profit " +
                         rupeeText(p.grossProfit) + " (" + margin + " margin). Demand is " + en +
                         ", and customers owe you " + rupeeText(owed) + ".",
                     "Pichhle 30 din mein: " + std::to_string(p.sales.invoices) +
                         " bills, net revenue " + rupeeText(p.netRevenue) +
                         ", gross profit " + rupeeText(p.grossProfit) + " (" + margin +
                         " margin). Demand " + hi + " hai, aur customers ka " + rupeeText(owed) +
                         " udhaar baaki hai.");
        r.reasoning = {"Sales figures from " + period.fromText() + " to " + period.toText(),
                       "Demand: units of the last 30 days against the 30 days before",
                       "Dues: unpaid balances of all open bills"};
        r.figures = {{"net_revenue", p.netRevenue},
                     {"gross_profit", p.grossProfit},
                     {"total_outstanding", owed}};
        return r;
    }

    Db &m_db;
    std::int64_t m_tenant;
    bool m_hi;
    // Fixed at construction; every period this answerer builds is counted from it.
    Day m_today;
};

// Suggested questions sent with a refusal, in the language the refused question was read in.
nlohmann::json alternatives(bool hinglish) {
    if (hinglish)
        return {"Aaj kitni sale hui?", "Kaunse products reorder karne chahiye?",
                "Is mahine kitna profit hua?"};
    return {"How much did I sell today?", "What should I reorder?",
            "What is my profit this month?"};
}

// Parses a stored reasoning text without throwing. With exceptions off, bad text yields a
// discarded value, and anything but an array becomes an empty array, so one damaged row does not
// fail the history page.
nlohmann::json stepsOf(const std::string &stored) {
    const nlohmann::json steps = nlohmann::json::parse(stored, nullptr, false);
    return steps.is_array() ? steps : nlohmann::json::array();
}

} // namespace
} // namespace assistant

void registerAssistantRoutes(Router &router) {
    // Both routes need the intelligence:access permission.
    const Access access = Access::needs("intelligence:access");

    router.post("/api/v1/tavel/query", access, [](Call &call) {
        const nlohmann::json body = call.body();
        const auto q = body.find("question");
        if (q == body.end() || !q->is_string())
            throw HttpError::badRequest("question is required");
        std::string question = q->get<std::string>();
        // Trims spaces, tabs and line breaks from both ends. A question made only of whitespace
        // becomes empty and is rejected like a missing one.
        const auto first = question.find_first_not_of(" \t\r\n");
        question = first == std::string::npos
                       ? std::string()
                       : question.substr(first, question.find_last_not_of(" \t\r\n") - first + 1);
        if (question.empty())
            throw HttpError::badRequest("question is required");
        // size() counts bytes, so the 500 limit applies to the UTF-8 length. Text in non-Latin
        // scripts reaches it in fewer characters.
        if (question.size() > 500)
            throw HttpError::badRequest("question must be at most 500 characters");

        using assistant::Intent;
        const assistant::Reading reading = assistant::read(question);
        const Intent intent = reading.intent;
        const bool hinglish = reading.hinglish;
        // Change requests and unknown questions get a refusal and are not written to the history.
        if (intent == Intent::Change || intent == Intent::Unknown) {
            const std::string message =
                intent == Intent::Change
                    ? (hinglish ? "Main sirf aapka business data padh sakta hoon; kuch badal ya "
                                  "mita nahi sakta. Yeh kaam apni screen se karein."
                                : "I can only read your business data; I cannot change or delete "
                                  "anything. Please make changes from their own screen.")
                    : (hinglish ? "Maaf kijiye, yeh sawaal main abhi nahi samajh paaya. Main "
                                  "sales, profit, stock, reorder aur udhaar ke baare mein bata "
                                  "sakta hoon."
                                : "Sorry, I can only answer questions about your sales, profit, "
                                  "stock, reorders and dues.");
            // success stays true: a refusal is a valid reply, marked by refused both at the top
            // level and inside data.
            call.reply({{"success", true},
                        {"refused", true},
                        {"data",
                         {{"refused", true},
                          {"intent", assistant::nameOf(intent)},
                          {"message", message},
                          {"alternatives", assistant::alternatives(hinglish)}}}});
            return;
        }

        // The Answerer lives only for this call and reads the tenant's figures as of today's
        // business day.
        const assistant::Reply r =
            assistant::Answerer(call.db, call.tenantId(), hinglish).answer(reading);
        // The reasoning becomes a JSON array, stored as its dumped text and returned as the array
        // itself. stepsOf reads it back for the history.
        const nlohmann::json steps = r.reasoning;
        const std::string at = isoNow();
        // Only answered questions are stored, with the intent's name and the session's user, so
        // the history route can filter by user.
        const std::int64_t id = call.db.insert(
            "INSERT INTO assistant_conversations (tenant_id, user_id, question, answer, intent, "
            "confidence, reasoning, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {call.tenantId(), call.session().userId, question, r.answer,
             assistant::nameOf(intent), r.confidence, steps.dump(), at});
        // The conversation id is sent as a string, as the history route sends its ids.
        call.reply({{"success", true},
                    {"refused", false},
                    {"data",
                     {{"conversation_id", std::to_string(id)},
                      {"intent", assistant::nameOf(intent)},
                      {"answer", r.answer},
                      {"confidence", r.confidence},
                      {"reasoning", steps},
                      {"figures", r.figures}}}});
    });

    // The caller's own exchanges, newest first.
    router.get("/api/v1/tavel/history", access, [](Call &call) {
        const query::Page page = query::page(call, 50, 200);
        // who holds the tenant and the user for the count query, which has to filter exactly as
        // the list query does for the pagination total to be right.
        const std::vector<Value> who{call.tenantId(), call.session().userId};
        nlohmann::json list = nlohmann::json::array();
        // Filtering by tenant and user together keeps each user's history separate, even within
        // the same business.
        for (const Row &c : call.db.query(
                 "SELECT id, question, answer, confidence, reasoning, created_at FROM "
                 "assistant_conversations WHERE tenant_id = ? AND user_id = ? ORDER BY id DESC "
                 "LIMIT ? OFFSET ?",
                 {call.tenantId(), call.session().userId, page.limit, page.offset}))
            list.push_back({{"id", std::to_string(c.integer("id"))},
                            {"question", c.text("question")},
                            {"answer", c.text("answer")},
                            {"confidence", c.text("confidence")},
                            {"reasoning", assistant::stepsOf(c.text("reasoning"))},
                            {"created_at", c.text("created_at")}});
        // The total counts every stored exchange of the user, regardless of the page, for the
        // pagination block.
        const std::int64_t total =
            call.db
                .queryOne("SELECT COUNT(*) AS n FROM assistant_conversations WHERE tenant_id = ? "
                          "AND user_id = ?",
                          who)
                ->integer("n");
        call.ok({{"conversations", list}, {"pagination", query::pagination(page, total)}});
    });
}

} // namespace devserver
