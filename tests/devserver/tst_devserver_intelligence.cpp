// The local back end's dashboards and business assistant, called over HTTP on a free loopback
// port in this process: the analyses agree with the reports summary, trends survive an empty
// previous period, and the assistant reads English and Hinglish questions into the same figures
// the dashboards show, declines the rest and keeps each user's answered exchanges.

#include "devserver/BusinessDay.h"
#include "devserver/Db.h"
#include "devserver/Server.h"
#include "devserver/assistant/Question.h"
#include "devserver/routes/Intelligence.h"
#include "devserver/routes/Sales.h"
#include "devserver/routes/Stock.h"

#include "HttpCall.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QTest>

#include <cstdio>
#include <memory>
#include <optional>

using devtest::Answer;
using devtest::qs;
using nlohmann::json;
namespace bd = devserver::businessday;

namespace {

/// A shop whose trading shows every case: a fast seller about to run out, a slow seller, a
/// product that sold nothing (dead stock) and one with nothing on the shelf; one bill unpaid.
struct Shop {
    // Id returned by createTenant; the three tokens below belong to users of this tenant only, so
    // requests made with them see this shop's data alone.
    std::int64_t tenant = 0;
    // Bearer token of the user created with the role "owner", returned by issueToken.
    std::string owner;
    std::string manager;
    // The staff token is the one the permission checks expect to be refused with 403.
    std::string staff;
};

} // namespace

// Runs every check against one in-process devserver::Server started in initTestCase; the trading
// shop built there is shared by the tests that only read, while tests that need an empty history
// or an empty catalogue make a fresh non-trading shop with newShop(false).
class TestDevServerIntelligence : public QObject {
    Q_OBJECT

private slots:
    // Must run first: it starts the server, fixes m_today and builds m_shop, which every later
    // slot reads.
    void initTestCase();

    // Rows feed trendsWeekAndMonth, which calls trendOf directly with no HTTP round trip.
    void trendsWeekAndMonth_data();
    void trendsWeekAndMonth();
    void profitAgreesWithTheReportsSummary();
    void inventoryHealthSortsFastSlowAndDead();
    void reorderCoversLeadTimeAndBuffer();
    void demandTrendComparesWeeksAndMonths();
    void analysesNeedTheirPermission();

    // Each row pairs a question with the dashboard or report call whose figure the answer must
    // repeat.
    void assistantAnswersWithTheDashboardsFigures_data();
    void assistantAnswersWithTheDashboardsFigures();
    void assistantDeclinesChangesAndTheUnknown_data();
    void assistantDeclinesChangesAndTheUnknown();
    void historyIsPerUserNewestFirst();

private:
    // Every request goes to the port of m_server, so the server must be started before the first
    // call.
    Answer call(const std::string &method, const std::string &path, const std::string &token,
                const std::optional<json> &body = std::nullopt);
    Shop newShop(bool trading);
    // Inclusive span ending today: range(30) runs from 30 days back to today, 31 days, while
    // range(29) covers 30 days.
    std::string range(int daysBack) const;
    /// "from=...&to=..." of a span named "today", "yesterday", "week" (Monday to today),
    /// "month", "lastmonth" or "30" (the last 30 days and today).
    std::string span(const std::string &name) const;

    // Owns the server for the whole run; created once in initTestCase.
    std::unique_ptr<devserver::Server> m_server;
    // The trading shop shared by the tests that only read its figures.
    Shop m_shop;
    // Bumped by newShop so each shop gets a distinct tenant name and distinct user emails.
    int m_next = 0;
    // Read once in initTestCase; the seeded sales, range and span all count back from this same
    // day.
    bd::Day m_today;
};

Answer TestDevServerIntelligence::call(const std::string &method, const std::string &path,
                                       const std::string &token, const std::optional<json> &body) {
    return devtest::call(m_server->port(), method, path, token, body, 30);
}

std::string TestDevServerIntelligence::range(int daysBack) const {
    return "from=" + bd::text(m_today - std::chrono::days(daysBack)) + "&to=" + bd::text(m_today);
}

std::string TestDevServerIntelligence::span(const std::string &name) const {
    using std::chrono::days;
    // Breaking today into year, month and day lets the month spans be built from its year and
    // month.
    const auto ymd = std::chrono::year_month_day(m_today);
    // First day of the current month: the start of "month", and one day before it ends
    // "lastmonth".
    const bd::Day first = bd::Day(ymd.year() / ymd.month() / 1);
    const auto between = [](bd::Day from, bd::Day to) {
        return "from=" + bd::text(from) + "&to=" + bd::text(to);
    };
    if (name == "today")
        return between(m_today, m_today);
    if (name == "yesterday")
        return between(m_today - days(1), m_today - days(1));
    // iso_encoding gives Monday 1 to Sunday 7, so stepping back encoding minus one days lands on
    // Monday: on a Wednesday (3) the week starts two days back, on a Monday it is today alone.
    if (name == "week")
        return between(m_today - days(std::chrono::weekday(m_today).iso_encoding() - 1), m_today);
    if (name == "month")
        return between(first, m_today);
    // Subtracting one month from the first of this month gives the first of last month, January
    // rolling back to December of the year before; the span ends on the last day of last month.
    if (name == "lastmonth")
        return between(bd::Day((ymd.year() / ymd.month() / 1) - std::chrono::months(1)),
                       first - days(1));
    // Any other name, "30" included, falls through to the last 30 days plus today.
    return range(30);
}

// Makes a tenant with an owner, a manager and a staff user; a trading shop also gets the four
// products and 60 days of bills described on Shop.
Shop TestDevServerIntelligence::newShop(bool trading) {
    Shop shop;
    // Pre-increment numbers the first shop 1, and the number keeps tenant names and emails
    // distinct across calls.
    const std::string n = std::to_string(++m_next);
    shop.tenant = m_server->createTenant("Insight Shop " + n);
    // Creates a user of the given role with password "pw" and returns the token issued for that
    // user.
    const auto user = [&](const char *role) {
        return m_server->issueToken(
            m_server->createUser(shop.tenant, std::string(role) + n + "@insight.test", "pw", role));
    };
    shop.owner = user("owner");
    shop.manager = user("manager");
    shop.staff = user("staff");
    // A non-trading shop has its three users but no products or sales, which the tests use as the
    // empty case.
    if (!trading)
        return shop;

    auto &db = m_server->db();
    // Every product carries 18% GST; the product id is returned so the bills below can refer to
    // it.
    const auto product = [&](const char *name, double cost, double price, double stock) {
        devserver::stock::NewProduct p;
        p.sku = std::string("SKU-") + name;
        p.name = name;
        p.gstRate = 18;
        p.costPrice = cost;
        p.sellingPrice = price;
        p.openingStock = stock;
        return devserver::stock::createProduct(db, shop.tenant, p);
    };
    // Opening stock 160 less the 150 units sold below leaves 10 tea on hand; the saffron's 50 less
    // 6 sold leaves 44.
    const std::int64_t fast = product("Fast Tea", 50, 100, 160);
    const std::int64_t slow = product("Slow Saffron", 10, 20, 50);
    // Never sold, so it becomes the dead stock: 10 units at cost 20 give the stock value of 200
    // checked later.
    product("Dead Dye", 20, 30, 10);
    // Nothing on the shelf: counted among the total products but in none of the three lists.
    product("Empty Shelf", 5, 8, 0);

    // 2 units of tea a day from 59 to 30 days ago, 3 a day since; 2 of saffron on days 0, 10
    // and 20 back. Today's bill is left unpaid.
    for (int back = 59; back >= 0; --back) {
        devserver::sales::NewSale sale;
        // back >= 30 covers days 59 to 30, the 2-unit days; days 29 to 0 get 3 units each.
        sale.items.push_back({fast, back >= 30 ? 2.0 : 3.0, std::nullopt});
        if (back == 0 || back == 10 || back == 20)
            sale.items.push_back({slow, 2.0, std::nullopt});
        // Only today's bill stays unpaid, so it is the trading shop's only open bill.
        sale.paidInFull = back != 0;
        // Each bill is stamped through bd::unixAt on the business day that lies back days before
        // m_today, so the range and span windows select it by that day.
        devserver::sales::recordSale(db, shop.tenant, std::nullopt, sale, std::nullopt,
                                     bd::unixAt(m_today - std::chrono::days(back), 0, 5));
    }
    return shop;
}

void TestDevServerIntelligence::initTestCase() {
    devserver::Options options;
    options.fastPasswordHashing = true;
    m_server = std::make_unique<devserver::Server>(options);
    // start must report a positive value before any call can reach the server.
    QVERIFY(m_server->start() > 0);
    // Taken before the shop is seeded so the sale dates and every queried window share one today.
    m_today = bd::today();
    m_shop = newShop(true);
}

void TestDevServerIntelligence::trendsWeekAndMonth_data() {
    QTest::addColumn<double>("current");
    QTest::addColumn<double>("previous");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<double>("change");

    // Both periods zero give FLAT with 0 rather than a division by zero.
    QTest::newRow("nothing either time") << 0.0 << 0.0 << "FLAT" << 0.0;
    // Against an empty previous period any sales count as +100% UP, and losing all of them as
    // -100% DOWN.
    QTest::newRow("sales after none") << 5.0 << 0.0 << "UP" << 100.0;
    QTest::newRow("none after sales") << 0.0 << 5.0 << "DOWN" << -100.0;
    // The 10% bounds are inclusive: exactly +10 or -10 moves the direction, while -9 stays FLAT.
    QTest::newRow("exactly +10%") << 110.0 << 100.0 << "UP" << 10.0;
    QTest::newRow("just under -10%") << 91.0 << 100.0 << "FLAT" << -9.0;
    QTest::newRow("exactly -10%") << 90.0 << 100.0 << "DOWN" << -10.0;
    // (87.66 - 100) / 100 is -12.34%, reported rounded to one decimal as -12.3.
    QTest::newRow("one decimal") << 87.66 << 100.0 << "DOWN" << -12.3;
}

void TestDevServerIntelligence::trendsWeekAndMonth() {
    QFETCH(double, current);
    QFETCH(double, previous);
    QFETCH(QString, direction);
    QFETCH(double, change);
    const auto t = devserver::intelligence::trendOf(current, previous);
    QCOMPARE(QString::fromStdString(t.direction), direction);
    QCOMPARE(t.changePercent, change);
}

void TestDevServerIntelligence::profitAgreesWithTheReportsSummary() {
    // range(30) spans 30 days back to today, so the 2 tea units sold 30 days ago fall inside.
    const Answer profit = call("GET", "/api/v1/intelligence/profit?" + range(30), m_shop.owner);
    const Answer summary = call("GET", "/api/v1/reports/summary?" + range(30), m_shop.owner);
    QCOMPARE(profit.status, 200);
    QCOMPARE(summary.status, 200);
    const json &p = profit.data();
    const json &s = summary.data();

    // 31 days: 90 + 2 units of tea, 6 of saffron. Revenue 9200 + 120, cost 4600 + 60.
    QCOMPARE(p["revenue"]["net_revenue"].get<double>(), 9320.0);
    QCOMPARE(p["cogs"].get<double>(), 4660.0);
    QCOMPARE(p["gross_profit"].get<double>(), 4660.0);
    QCOMPARE(p["gross_margin_percent"].get<double>(), 50.0);
    // GST at 18% on the 9320 of net revenue is 1677.6.
    QCOMPARE(p["tax"]["gst_collected"].get<double>(), 1677.6);

    // Each pair maps a pointer into the profit answer to the summary's field for the same days;
    // the json values must be equal, not merely close, and a failure names the profit pointer.
    for (const auto &[mine, theirs] :
         {std::pair{"/revenue/net_revenue", "/net_revenue"}, {"/revenue/gross_sales", "/gross_sales"},
          {"/revenue/returns", "/gross_returns"}, {"/cogs", "/cogs"},
          {"/gross_profit", "/gross_profit"}, {"/gross_margin_percent", "/gross_margin_pct"},
          {"/tax/gst_collected", "/net_gst_collected"}, {"/tax/gst_paid", "/gst_paid_purchases"},
          {"/tax/net_gst_liability", "/net_gst_liability"}})
        QVERIFY2(p.at(json::json_pointer(mine)) == s.at(json::json_pointer(theirs)), mine);

    // The chart's days add up to the period.
    double daily = 0;
    // One entry per day of the inclusive 31-day span; their gross profits must add back to the
    // period total.
    for (const json &d : p["daily"])
        daily += d["gross_profit"].get<double>();
    QCOMPARE(p["daily"].size(), size_t(31));
    QCOMPARE(daily, 4660.0);
    QCOMPARE(qs(p["confidence"]), QStringLiteral("MEDIUM")); // 31 bills
    QVERIFY(!p["explanation"].get<std::string>().empty());

    // A shop without sales: zeros and no margin to divide.
    const Shop quiet = newShop(false);
    // Same window for a shop with no sales: the margin falls back to 0 instead of dividing by zero
    // revenue, and confidence drops to LOW.
    const json q = call("GET", "/api/v1/intelligence/profit?" + range(30), quiet.owner).data();
    QCOMPARE(q["gross_margin_percent"].get<double>(), 0.0);
    QCOMPARE(qs(q["confidence"]), QStringLiteral("LOW"));
}

void TestDevServerIntelligence::inventoryHealthSortsFastSlowAndDead() {
    // range(29) gives 30 days, days 29 to 0, all of them 3-unit tea days, so velocities divide by
    // 30.
    const Answer a = call("GET", "/api/v1/intelligence/inventory/health?" + range(29), m_shop.owner);
    QCOMPARE(a.status, 200);
    const json &d = a.data();
    QCOMPARE(d["summary"]["total_products"].get<int>(), 4);
    QCOMPARE(d["summary"]["fast_moving_count"].get<int>(), 1);
    QCOMPARE(d["summary"]["slow_moving_count"].get<int>(), 1);
    QCOMPARE(d["summary"]["dead_stock_count"].get<int>(), 1); // the empty shelf is not dead stock

    const json &tea = d["fast_moving"].at(0);
    QCOMPARE(qs(tea["name"]), QStringLiteral("Fast Tea"));
    QCOMPARE(tea["velocity_per_day"].get<double>(), 3.0); // 90 units over 30 days
    QCOMPARE(tea["current_stock"].get<double>(), 10.0);
    // 10 on hand over 3 a day is 3.33 days, reported to one decimal as 3.3.
    QCOMPARE(tea["days_of_stock_remaining"].get<double>(), 3.3);
    // Six saffron units over 30 days is 0.2 a day.
    QCOMPARE(d["slow_moving"].at(0)["velocity_per_day"].get<double>(), 0.2);

    const json &dye = d["dead_stock"].at(0);
    QCOMPARE(qs(dye["name"]), QStringLiteral("Dead Dye"));
    QVERIFY(dye["days_of_stock_remaining"].is_null()); // nothing sells: no days to count
    // Stock value at cost: 10 units at 20 each.
    QCOMPARE(dye["stock_value"].get<double>(), 200.0);
    QCOMPARE(dye["days_since_movement"].get<int>(), 0); // entered today

    // The limit bounds each list.
    const json one = call("GET", "/api/v1/intelligence/inventory/health?limit=1&" + range(29),
                          m_shop.owner)
                         .data();
    // limit=1 is checked on the fast list, which holds the tea alone.
    QCOMPARE(one["fast_moving"].size(), size_t(1));
}

void TestDevServerIntelligence::reorderCoversLeadTimeAndBuffer() {
    // Same 30-day window as the health check, so the tea's velocity is again 3 a day.
    const Answer a = call("GET", "/api/v1/intelligence/reorder?" + range(29), m_shop.owner);
    QCOMPARE(a.status, 200);
    const json &d = a.data();
    // With no lead_time or safety_buffer in the query these are 7 and 3 days.
    QCOMPARE(d["lead_time_days"].get<int>(), 7);
    QCOMPARE(d["safety_buffer_days"].get<int>(), 3);
    // Only the tea: the saffron's 44 units cover 40 days at 0.2 a day.
    QCOMPARE(d["recommendations"].size(), size_t(1));
    const json &tea = d["recommendations"].at(0);
    // 10 units on hand over 3 a day.
    QCOMPARE(tea["days_until_stockout"].get<double>(), 3.3);
    // The expected quantities fit velocity times (lead time + buffer + 30 days) less stock: 3 × 40
    // − 10 = 110 here, and with lead 200 and no buffer 3 × 230 − 10 = 680 for tea and 0.2 × 230 −
    // 44 = 2 for saffron.
    QCOMPARE(tea["suggested_reorder_qty"].get<int>(), 110); // 3 a day x 40 days - 10 on hand
    // HIGH for tea running out in 3.3 days; the saffron's 44 units at 0.2 a day last 220 days and
    // rate LOW below.
    QCOMPARE(qs(tea["risk_level"]), QStringLiteral("HIGH"));
    QCOMPARE(d["summary"]["high_risk_count"].get<int>(), 1);

    // A much longer lead time without a buffer brings the saffron in too; a bad one is refused.
    const json longer = call("GET", "/api/v1/intelligence/reorder?lead_time=200&safety_buffer=0&" +
                                        range(29),
                             m_shop.owner)
                            .data();
    QCOMPARE(longer["recommendations"].size(), size_t(2));
    QCOMPARE(longer["recommendations"].at(0)["suggested_reorder_qty"].get<int>(), 680);
    QCOMPARE(longer["recommendations"].at(1)["suggested_reorder_qty"].get<int>(), 2); // 46 - 44
    QCOMPARE(qs(longer["recommendations"].at(1)["risk_level"]), QStringLiteral("LOW"));
    // A negative lead time is answered with 400, even with no from/to in the query.
    QCOMPARE(call("GET", "/api/v1/intelligence/reorder?lead_time=-1", m_shop.owner).status, 400);
}

void TestDevServerIntelligence::demandTrendComparesWeeksAndMonths() {
    // No from/to in the query: the expected figures fit the last 30 days against the 30 before and
    // the last seven days against the seven before.
    const json d = call("GET", "/api/v1/intelligence/demand/trend", m_shop.owner).data();
    // Last 30 days: 90 tea + 6 saffron; the 30 before: 60 tea.
    QCOMPARE(d["monthly_trend"]["current_month_units"].get<double>(), 96.0);
    QCOMPARE(d["monthly_trend"]["previous_month_units"].get<double>(), 60.0);
    // (96 - 60) / 60 is +60%, above the 10% bound, hence UP.
    QCOMPARE(d["monthly_trend"]["change_percent"].get<double>(), 60.0);
    QCOMPARE(qs(d["monthly_trend"]["direction"]), QStringLiteral("UP"));
    // This week 21 + 2, last week 21 + 2.
    QCOMPARE(d["weekly_trend"]["current_week_units"].get<double>(), 23.0);
    // The week before is days 13 to 7, 21 tea plus the saffron of day 10, so both weeks hold 23
    // and the change is 0.
    QCOMPARE(qs(d["weekly_trend"]["direction"]), QStringLiteral("FLAT"));
    QCOMPARE(qs(d["overall_direction"]), QStringLiteral("UP"));

    const Shop quiet = newShop(false);
    const json q = call("GET", "/api/v1/intelligence/demand/trend", quiet.owner).data();
    // Zero units in both periods give 0% and FLAT, the "nothing either time" case of trendOf.
    QCOMPARE(q["monthly_trend"]["change_percent"].get<double>(), 0.0);
    QCOMPARE(qs(q["overall_direction"]), QStringLiteral("FLAT"));
}

void TestDevServerIntelligence::analysesNeedTheirPermission() {
    // Each analysis and the assistant's history refuse staff and admit managers; the owner's
    // access is shown by the other tests.
    for (const char *path :
         {"/api/v1/intelligence/profit", "/api/v1/intelligence/inventory/health",
          "/api/v1/intelligence/reorder", "/api/v1/intelligence/demand/trend",
          "/api/v1/tavel/history"}) {
        QCOMPARE(call("GET", path, m_shop.staff).status, 403);
        QCOMPARE(call("GET", path, m_shop.manager).status, 200);
    }
    // Asking the assistant is refused to staff as well.
    QCOMPARE(call("POST", "/api/v1/tavel/query", m_shop.staff, json{{"question", "Aaj ki sale?"}})
                 .status,
             403);
    // Another shop's analyses never see this one's products.
    const Shop other = newShop(false);
    // The fresh shop has no products, so a total of 0 shows that m_shop's four are not counted for
    // it.
    QCOMPARE(call("GET", "/api/v1/intelligence/inventory/health", other.owner)
                 .data()["summary"]["total_products"]
                 .get<int>(),
             0);
}

void TestDevServerIntelligence::assistantAnswersWithTheDashboardsFigures_data() {
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("intent");
    QTest::addColumn<bool>("hinglish");
    QTest::addColumn<QString>("figure"); // in the answer's figures
    QTest::addColumn<QString>("source"); // the dashboard or report call; "?<span>" for its days
    QTest::addColumn<QString>("field");  // in the source's data
    // How the answer's words quote that figure: "₹" rupees, "#" a count, "%" a margin, "%+" a
    // signed change, "name" the text itself, "" only among the figures.
    QTest::addColumn<QString>("quote");

    // A span name after '?' is swapped for real from/to dates by span() in the test; sources
    // without '?' are called as written.
    const QString summary = QStringLiteral("/api/v1/reports/summary");
    const QString today = summary + QStringLiteral("?today");
    const QString yesterday = summary + QStringLiteral("?yesterday");
    const QString week = summary + QStringLiteral("?week");
    const QString month = summary + QStringLiteral("?month");
    const QString lastMonth = summary + QStringLiteral("?lastmonth");
    const QString last30 = summary + QStringLiteral("?30");
    const QString health = QStringLiteral("/api/v1/intelligence/inventory/health");
    const QString reorder = QStringLiteral("/api/v1/intelligence/reorder");
    const QString trend = QStringLiteral("/api/v1/intelligence/demand/trend");
    const QString dues = QStringLiteral("/api/v1/payments/receivables");
    // "?30" makes span fall back to range(30), the 31-day profit window.
    const QString profit30 = QStringLiteral("/api/v1/intelligence/profit?30");

    // Sales of a day, a week or a month: the reports summary of the same days.
    QTest::newRow("sales today en") << "What are today's sales?" << "sales" << false
                                    << "/net_revenue" << today << "/net_revenue" << "₹";
    // Several rows of one intent check different figures of the same source, so each figure gets
    // compared at least once.
    QTest::newRow("sales today en 2") << "How much did I sell today" << "sales" << false
                                      << "/total_billed" << today << "/total_billed" << "₹";
    QTest::newRow("sales today hi") << "Aaj kitni sale hui?" << "sales" << true << "/net_revenue"
                                    << today << "/net_revenue" << "₹";
    QTest::newRow("sales today hi 2") << "aaj ka galla kitna hai" << "sales" << true
                                      << "/total_invoices" << today << "/total_invoices" << "#";
    QTest::newRow("bills made today hi") << "Aaj kitne bill bane?" << "sales" << true
                                         << "/total_invoices" << today << "/total_invoices" << "#";
    QTest::newRow("bills made today en") << "How many bills did I make today?" << "sales"
                                         << false << "/total_invoices" << today
                                         << "/total_invoices" << "#";
    QTest::newRow("collection today mixed") << "Today ka collection kitna hai?" << "sales" << true
                                            << "/total_billed" << today << "/total_billed" << "₹";
    QTest::newRow("sales yesterday hi") << "Kal kitni sale hui thi?" << "sales" << true
                                        << "/net_revenue" << yesterday << "/net_revenue" << "₹";
    QTest::newRow("sales yesterday en") << "What were yesterday's sales?" << "sales" << false
                                        << "/total_invoices" << yesterday << "/total_invoices"
                                        << "#";
    QTest::newRow("sales week mixed") << "This week ka sale kitna hua?" << "sales" << true
                                      << "/net_revenue" << week << "/net_revenue" << "₹";
    QTest::newRow("sales month hi") << "Is mahine kitni sale hui?" << "sales" << true
                                    << "/net_revenue" << month << "/net_revenue" << "₹";
    QTest::newRow("sales month en") << "What were my sales this month?" << "sales" << false
                                    << "/total_billed" << month << "/total_billed" << "₹";
    QTest::newRow("sales last month hi") << "Pichhle mahine ki total sale kitni thi?" << "sales"
                                         << true << "/net_revenue" << lastMonth << "/net_revenue"
                                         << "₹";

    // Profit: this month unless the question names other days.
    QTest::newRow("profit month hi") << "Is mahine kitna profit hua?" << "profit" << true
                                     << "/gross_profit" << month << "/gross_profit" << "₹";
    QTest::newRow("profit made month hi") << "Is mahine kitna profit bana?" << "profit" << true
                                          << "/gross_profit" << month << "/gross_profit" << "₹";
    QTest::newRow("profit month en") << "What is my profit this month?" << "profit" << false
                                     << "/gross_margin_pct" << month << "/gross_margin_pct" << "%";
    // An empty quote leaves the check to the figures alone.
    QTest::newRow("munafa month hi") << "is month ka munafa batao" << "profit" << true << "/cogs"
                                     << month << "/cogs" << "";
    QTest::newRow("profit made today hi") << "Aaj kitna profit bana?" << "profit" << true
                                          << "/gross_profit" << today << "/gross_profit" << "₹";
    QTest::newRow("profit last month en") << "How much profit did I make last month?" << "profit"
                                          << false << "/gross_profit" << lastMonth
                                          << "/gross_profit" << "₹";
    QTest::newRow("margin 30 days hi") << "Pichhle 30 din ka margin kya hai?" << "profit" << true
                                       << "/gross_margin_pct" << last30 << "/gross_margin_pct"
                                       << "%";
    QTest::newRow("fayda week hi") << "Kitna fayda hua is hafte?" << "profit" << true
                                   << "/net_revenue" << week << "/net_revenue" << "₹";
    QTest::newRow("price change reduce profit en")
        << "Did the price change reduce my profit this month?" << "profit" << false
        << "/gross_profit" << month << "/gross_profit" << "₹";

    // What to buy, what is running out, what does not sell, what sells best.
    QTest::newRow("reorder hi") << "Kaunse products reorder karne chahiye?" << "reorder" << true
                                << "/recommendations/0/suggested_reorder_qty" << reorder
                                << "/recommendations/0/suggested_reorder_qty" << "#";
    // The answer's count must equal the reorder summary's high-risk count, 1 for this shop.
    QTest::newRow("reorder en") << "What should I order this week?" << "reorder" << false
                                << "/count" << reorder << "/summary/high_risk_count" << "#";
    QTest::newRow("reorder add en") << "Which products should I add to my next order?"
                                    << "reorder" << false << "/recommendations/0/name" << reorder
                                    << "/recommendations/0/name" << "name";
    QTest::newRow("reorder mangwana hi") << "Kya mangwana padega is hafte?" << "reorder" << true
                                         << "/recommendations/0/name" << reorder
                                         << "/recommendations/0/name" << "name";
    QTest::newRow("running out hi") << "Kaunsa stock khatam hone wala hai?" << "running_out"
                                    << true << "/recommendations/0/name" << reorder
                                    << "/recommendations/0/name" << "name";
    QTest::newRow("running out en") << "Which items are running out?" << "running_out" << false
                                    << "/count" << reorder << "/summary/high_risk_count" << "#";
    QTest::newRow("finish soon en") << "Which items will finish soon?" << "running_out" << false
                                    << "/recommendations/0/name" << reorder
                                    << "/recommendations/0/name" << "name";
    QTest::newRow("maal khatam hi") << "Kaunsa maal khatam ho raha hai?" << "running_out" << true
                                    << "/count" << reorder << "/summary/high_risk_count" << "#";
    // Compared with the dead stock count, 1 here: the dye.
    QTest::newRow("dead hi") << "Mera dead stock kitne ka pada hai?" << "dead_stock" << true
                             << "/dead_stock_count" << health << "/summary/dead_stock_count"
                             << "#";
    // The dead stock value is set against the first dead product's value, 200; these agree because
    // the dye is the only dead product.
    QTest::newRow("dead en") << "Which products are not selling?" << "dead_stock" << false
                             << "/dead_stock_value" << health << "/dead_stock/0/stock_value"
                             << "₹";
    QTest::newRow("nahi bik hi") << "Kaunsa maal nahi bik raha?" << "dead_stock" << true
                                 << "/dead_stock_value" << health << "/dead_stock/0/stock_value"
                                 << "₹";
    // Best sellers are checked against the first fast mover, the tea.
    QTest::newRow("best hi") << "Sabse zyada bikne wala product kaun sa hai?" << "best_sellers"
                             << true << "/top/0/name" << health << "/fast_moving/0/name"
                             << "name";
    QTest::newRow("best en") << "Which are my best selling products?" << "best_sellers" << false
                             << "/top/0/name" << health << "/fast_moving/0/name" << "name";
    QTest::newRow("top products mixed") << "Mere top products kaunse hain?" << "best_sellers"
                                        << true << "/top/0/name" << health
                                        << "/fast_moving/0/name" << "name";

    // Money owed by customers.
    QTest::newRow("dues hi") << "Kitna udhaar baaki hai?" << "dues" << true
                             << "/total_outstanding" << dues << "/total_outstanding" << "₹";
    // The receivables source is read from the whole body, not from data, as the test picks it.
    QTest::newRow("dues en") << "Who owes me money?" << "dues" << false << "/total_outstanding"
                             << dues << "/total_outstanding" << "₹";
    QTest::newRow("payment pending hi") << "Kis customer ka payment pending hai?" << "dues"
                                        << true << "/total_outstanding" << dues
                                        << "/total_outstanding" << "₹";
    // "/data" is an array in the receivables body, so the figure must equal its length.
    QTest::newRow("outstanding mixed") << "Total outstanding kitna hai?" << "dues" << true
                                       << "/open_bills" << dues << "/data" << "";
    QTest::newRow("credit due en") << "How much credit is due from customers?" << "dues" << false
                                   << "/total_outstanding" << dues << "/total_outstanding" << "₹";

    // Whether trade is growing or slowing.
    QTest::newRow("trend hi") << "Kya sales slow ho rahi hain?" << "sales_trend" << true
                              << "/overall_direction" << trend << "/overall_direction" << "";
    // "%+" expects the signed monthly change, +60.0% for this shop.
    QTest::newRow("trend en") << "Are my sales declining?" << "sales_trend" << false
                              << "/monthly_change_percent" << trend
                              << "/monthly_trend/change_percent" << "%+";
    QTest::newRow("sales drop en") << "Did sales drop this month?" << "sales_trend" << false
                                   << "/monthly_change_percent" << trend
                                   << "/monthly_trend/change_percent" << "%+";
    QTest::newRow("sales decrease en") << "Did my sales decrease compared to last month?"
                                       << "sales_trend" << false << "/monthly_change_percent"
                                       << trend << "/monthly_trend/change_percent" << "%+";
    // The weekly change is 0 here, quoted with its sign as "+0.0%".
    QTest::newRow("sales kam hi") << "Sales kam ho rahi hai kya?" << "sales_trend" << true
                                  << "/weekly_change_percent" << trend
                                  << "/weekly_trend/change_percent" << "%+";
    QTest::newRow("growing en") << "Is my business growing?" << "sales_trend" << false
                                << "/overall_direction" << trend << "/overall_direction" << "";

    // The whole picture, and whether another salary fits.
    QTest::newRow("overview hi") << "Mera business kaisa chal raha hai?" << "overview" << true
                                 << "/gross_profit" << profit30 << "/gross_profit" << "₹";
    // Overview and hiring read the profit analysis over range(30).
    QTest::newRow("overview en") << "How is my business doing?" << "overview" << false
                                 << "/net_revenue" << profit30 << "/revenue/net_revenue" << "₹";
    QTest::newRow("haal hi") << "Dukaan ka haal batao" << "overview" << true << "/net_revenue"
                             << profit30 << "/revenue/net_revenue" << "₹";
    QTest::newRow("summary en") << "Give me a summary of my shop" << "overview" << false
                                << "/gross_profit" << profit30 << "/gross_profit" << "₹";
    QTest::newRow("hiring hi") << "Kya main ek naya staff hire kar sakta hoon?" << "hiring" << true
                               << "/gross_profit" << profit30 << "/gross_profit" << "₹";
    QTest::newRow("hiring en") << "Can I afford to hire one more helper?" << "hiring" << false
                               << "/gross_profit" << profit30 << "/gross_profit" << "₹";
}

void TestDevServerIntelligence::assistantAnswersWithTheDashboardsFigures() {
    QFETCH(QString, question);
    QFETCH(QString, source);
    QFETCH(QString, intent);
    QFETCH(bool, hinglish);
    QFETCH(QString, figure);
    QFETCH(QString, field);
    QFETCH(QString, quote);
    // Spaces around the question must not change how it is read.
    const Answer a = call("POST", "/api/v1/tavel/query", m_shop.owner,
                          json{{"question", "  " + question.toStdString() + " "}});
    QCOMPARE(a.status, 200);
    // refused sits outside data as well; the raw body is printed when it is not false.
    QVERIFY2(a.parsed["refused"] == json(false), a.body.c_str());
    const json &d = a.data();
    QCOMPARE(qs(d["intent"]), intent);
    const std::string answer = d["answer"].get<std::string>();
    QVERIFY(!answer.empty());
    QVERIFY(d["reasoning"].is_array() && !d["reasoning"].empty());
    QVERIFY(QStringList({"HIGH", "MEDIUM", "LOW"}).contains(qs(d["confidence"])));
    // The answer speaks the question's language.
    QCOMPARE(devserver::assistant::isHinglish(answer), hinglish);

    // A span name after '?' becomes the matching from/to pair, e.g. "?today" turns into from and
    // to both set to m_today's text.
    std::string path = source.toStdString();
    const auto mark = path.find('?');
    if (mark != std::string::npos) {
        const std::string days = path.substr(mark + 1);
        path = path.substr(0, mark + 1) + span(days);
    }
    const Answer dashboard = call("GET", path, m_shop.owner);
    QCOMPARE(dashboard.status, 200);
    // Receivables are compared at the top level of the body, the other sources inside data.
    const json &from = source.contains(u"receivables") ? dashboard.parsed : dashboard.data();
    const json mine = d["figures"].at(json::json_pointer(figure.toStdString()));
    const json theirs = from.at(json::json_pointer(field.toStdString()));
    // An array stands for a count, so the figure is checked against its number of elements; both
    // sides go through qs as text.
    if (theirs.is_array())
        QCOMPARE(qs(mine), QString::number(theirs.size()));
    else
        QCOMPARE(qs(mine), qs(theirs));

    std::string quoted;
    char buffer[64];
    // Builds the text the answer must contain from the dashboard value; rupees use the server's
    // own rupeeText so the formatting can match.
    if (quote == u"₹") {
        quoted = devserver::intelligence::rupeeText(theirs.get<double>());
    } else if (quote == u"#") {
        // Counts are read as whole numbers, so a count of 1 quotes "1".
        quoted = std::to_string(theirs.get<std::int64_t>());
    } else if (quote == u"%" || quote == u"%+") {
        // One decimal with a literal percent sign; "%+" adds the sign, so 60 becomes "+60.0%" and
        // 0 becomes "+0.0%".
        std::snprintf(buffer, sizeof buffer, quote == u"%" ? "%.1f%%" : "%+.1f%%",
                      theirs.get<double>());
        quoted = buffer;
    } else if (quote == u"name") {
        // Names are quoted exactly as the dashboard gives them.
        quoted = theirs.get<std::string>();
    }
    // For a "" quote, quoted stays empty and find matches at position 0, so only the figures were
    // checked.
    QVERIFY2(answer.find(quoted) != std::string::npos, (quoted + " not in: " + answer).c_str());
}

void TestDevServerIntelligence::assistantDeclinesChangesAndTheUnknown_data() {
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("hinglish");

    // Requests to change records, in commands and in polite questions.
    QTest::newRow("delete en") << "Delete all sales from today" << false;
    // Each row is in English or Hinglish, which the first alternative offered must follow.
    QTest::newRow("change price") << "Change the price of tea to 90" << false;
    QTest::newRow("remove hi") << "Sab dead stock hata do" << true;
    QTest::newRow("update hi") << "Mera profit update karo" << true;
    QTest::newRow("add stock en") << "Add 10 packets of tea to stock" << false;
    QTest::newRow("new bill hi") << "Naya bill banao" << true;
    QTest::newRow("set gst en") << "Please set the GST rate to 12%" << false;
    QTest::newRow("cancel bill en") << "Can you cancel yesterday's last bill?" << false;
    QTest::newRow("delete sale mixed") << "Aaj ki sale delete kar do" << true;
    QTest::newRow("add units mixed") << "Stock mein 5 units add karo" << true;
    QTest::newRow("clear dues hi") << "Udhaar clear kar do" << true;
    QTest::newRow("reduce price en") << "Reduce the price of Fast Tea" << false;
    // Questions about something else.
    QTest::newRow("weather") << "What's the weather in Pune?" << false;
    QTest::newRow("joke hi") << "Ek joke sunao na" << true;
}

void TestDevServerIntelligence::assistantDeclinesChangesAndTheUnknown() {
    QFETCH(QString, question);
    QFETCH(bool, hinglish);
    // A fresh shop per row keeps its history empty, so the final count sees only this row's
    // question.
    const Shop shop = newShop(false);
    const Answer a =
        call("POST", "/api/v1/tavel/query", shop.owner, json{{"question", question.toStdString()}});
    QCOMPARE(a.status, 200);
    // The refusal is flagged both at the top level and in data.
    QVERIFY(a.parsed["refused"] == json(true));
    QVERIFY(a.data()["refused"] == json(true));
    QVERIFY(!a.data()["message"].get<std::string>().empty());
    // Three alternatives are offered, the first in the question's language.
    QCOMPARE(a.data()["alternatives"].size(), size_t(3));
    QCOMPARE(devserver::assistant::isHinglish(a.data()["alternatives"][0].get<std::string>()),
             hinglish);
    // Declined questions are not kept.
    QCOMPARE(call("GET", "/api/v1/tavel/history", shop.owner).data()["conversations"].size(),
             size_t(0));
}

void TestDevServerIntelligence::historyIsPerUserNewestFirst() {
    const Shop shop = newShop(false);
    // Asked in this order, so the profit question is the newest of the owner's three.
    for (const char *q : {"Aaj kitni sale hui?", "Who owes me money?", "Is mahine kitna profit hua?"})
        QCOMPARE(call("POST", "/api/v1/tavel/query", shop.owner, json{{"question", q}}).status, 200);
    // The manager's status is not checked; this question only has to stay out of the owner's
    // history.
    call("POST", "/api/v1/tavel/query", shop.manager, json{{"question", "What should I reorder?"}});
    // A blank question is answered with 400 and not stored, keeping the owner's count at three.
    QCOMPARE(call("POST", "/api/v1/tavel/query", shop.owner, json{{"question", "   "}}).status, 400);

    const Answer all = call("GET", "/api/v1/tavel/history?limit=20&offset=0", shop.owner);
    QVERIFY(all.parsed["success"] == json(true));
    const json &list = all.data()["conversations"];
    QCOMPARE(list.size(), size_t(3));
    // Newest first: the last asked comes first, the first asked last.
    QCOMPARE(qs(list[0]["question"]), QStringLiteral("Is mahine kitna profit hua?"));
    QCOMPARE(qs(list[2]["question"]), QStringLiteral("Aaj kitni sale hui?"));
    // The stored profit exchange keeps three reasoning steps.
    QVERIFY(list[0]["reasoning"].is_array() && list[0]["reasoning"].size() == 3);
    QVERIFY(!list[0]["answer"].get<std::string>().empty());
    QVERIFY(!list[0]["created_at"].get<std::string>().empty());
    QVERIFY(!list[0]["confidence"].get<std::string>().empty());

    // offset 1 skips the newest and limit 1 keeps the next, the dues question, while the total
    // still counts all three.
    const json page = call("GET", "/api/v1/tavel/history?limit=1&offset=1", shop.owner).data();
    QCOMPARE(page["conversations"].size(), size_t(1));
    QCOMPARE(qs(page["conversations"][0]["question"]), QStringLiteral("Who owes me money?"));
    QCOMPARE(page["pagination"]["total"].get<int>(), 3);

    // The manager's history holds only the manager's own question.
    const json theirs = call("GET", "/api/v1/tavel/history", shop.manager).data();
    QCOMPARE(theirs["conversations"].size(), size_t(1));
}

// Expands to a main that runs the test object without a GUI application.
QTEST_GUILESS_MAIN(TestDevServerIntelligence)
#include "tst_devserver_intelligence.moc"
