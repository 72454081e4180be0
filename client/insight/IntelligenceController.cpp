/*
 * Turns the back end's intelligence answers into maps and row models for the intelligence screen.
 * setSession ties refresh to the session's mutation bus, and setTab triggers it as well. refresh
 * asks the session's IntelligenceService for the selected tab's analysis over the default date
 * range. A usable answer goes to store, which keeps the raw object for that tab and refills the
 * row models for inventory and reorder. The profit tab then loads the reports summary in the
 * background. The profit, inventory, reorder and demand getters rebuild their maps from the stored
 * objects on every read and return an empty map until that tab's first answer.
 */
#include "IntelligenceController.h"

#include "Intelligence.h"
#include "IntelligenceService.h"
#include "core/MutationBus.h"
#include "core/Numbers.h"
#include "ui/Format.h"

#include <QDate>
#include <QJsonArray>

#include <algorithm>

namespace tavel::insight {

namespace {

using ui::format::fixedNumber;
using ui::format::groupedMoney;

double num(const QJsonObject &o, QStringView key) {
    return core::toNumber(o.value(key), 0);
}
QString text(const QJsonObject &o, QStringView key) {
    return core::jsonText(o.value(key));
}

// Example: a "confidence" of "HIGH" gives the text "HIGH confidence" and the tone confidenceTone
// picks for "HIGH".
QVariantMap badge(const QJsonObject &o) {
    const QString grade = text(o, u"confidence");
    return {{QStringLiteral("text"), grade + QStringLiteral(" confidence")},
            {QStringLiteral("tone"), confidenceTone(grade)}};
}

QVariantMap card(const QString &title, const QString &value) {
    return {{QStringLiteral("title"), title}, {QStringLiteral("value"), value}};
}

// The tone defaults to an empty string. Of the boxes built below, only the Returns box passes one.
QVariantMap box(const QString &label, const QString &value, const QString &tone = {}) {
    return {{QStringLiteral("label"), label},
            {QStringLiteral("value"), value},
            {QStringLiteral("tone"), tone}};
}

QString quantity(const QJsonValue &v) {
    return ui::format::quantity(v.toVariant());
}

// Takes the key names of the current and previous figures, so one helper serves both the weekly
// and the monthly trend objects. change_percent drives both the change text and its tone.
QVariantMap trendOf(const QJsonObject &t, QStringView current, QStringView previous) {
    const double change = num(t, u"change_percent");
    return {{QStringLiteral("direction"), text(t, u"direction")},
            {QStringLiteral("current"), quantity(t.value(current)) + QStringLiteral(" units")},
            {QStringLiteral("previous"), quantity(t.value(previous)) + QStringLiteral(" units")},
            {QStringLiteral("change"), changeText(change)},
            {QStringLiteral("tone"), changeTone(change)}};
}

} // namespace

// m_loads reports every change of its loading state, and the flag it passes is ignored because the
// loading getter asks m_loads directly. Each table model is built from column names paired with
// extractors that read one row object.
IntelligenceController::IntelligenceController(QObject *parent)
    : QObject(parent)
    , m_loads([this](bool) { emit loadingChanged(); })
    , m_movement({
          {"productId", [](const QJsonObject &p) { return text(p, u"product_id"); }},
          {"sku", [](const QJsonObject &p) { return text(p, u"sku"); }},
          {"name", [](const QJsonObject &p) { return text(p, u"name"); }},
          {"status",
           [](const QJsonObject &p) {
               // Only the first underscore is replaced. The two tags store sets each have one, so
               // "FAST_MOVING" shows as "FAST MOVING".
               QString tag = text(p, u"_tag");
               if (const qsizetype at = tag.indexOf(u'_'); at >= 0)
                   tag[at] = u' ';
               return tag;
           }},
          {"statusTone",
           [](const QJsonObject &p) {
               // Any tag other than FAST_MOVING gets "warning". In practice that means the
               // SLOW_MOVING rows.
               return text(p, u"_tag") == u"FAST_MOVING" ? QStringLiteral("success")
                                                         : QStringLiteral("warning");
           }},
          {"stock", [](const QJsonObject &p) { return quantity(p.value(u"current_stock")); }},
          {"velocity", [](const QJsonObject &p) { return fixedNumber(num(p, u"velocity_per_day")); }},
          {"daysLeft",
           [](const QJsonObject &p) {
               // A null or absent value shows "-" instead of going through quantity().
               const QJsonValue d = p.value(u"days_of_stock_remaining");
               return d.isNull() || d.isUndefined() ? QStringLiteral("-") : quantity(d);
           }},
      })
    , m_deadStock({
          {"productId", [](const QJsonObject &p) { return text(p, u"product_id"); }},
          {"sku", [](const QJsonObject &p) { return text(p, u"sku"); }},
          {"name", [](const QJsonObject &p) { return text(p, u"name"); }},
          {"stock", [](const QJsonObject &p) { return quantity(p.value(u"current_stock")); }},
          {"value", [](const QJsonObject &p) { return fixedNumber(num(p, u"stock_value")); }},
          {"daysIdle", [](const QJsonObject &p) { return text(p, u"days_since_movement"); }},
      })
    , m_recommendations({
          {"productId", [](const QJsonObject &p) { return text(p, u"product_id"); }},
          {"sku", [](const QJsonObject &p) { return text(p, u"sku"); }},
          {"name", [](const QJsonObject &p) { return text(p, u"name"); }},
          {"current", [](const QJsonObject &p) { return quantity(p.value(u"current_stock")); }},
          {"velocity",
           [](const QJsonObject &p) { return fixedNumber(num(p, u"velocity_per_day"), 1); }},
          {"daysLeft",
           [](const QJsonObject &p) { return daysLeftText(p.value(u"days_until_stockout")); }},
          {"daysTone",
           [](const QJsonObject &p) { return daysLeftTone(p.value(u"days_until_stockout")); }},
          {"quantity", [](const QJsonObject &p) { return text(p, u"suggested_reorder_qty"); }},
          {"risk", [](const QJsonObject &p) { return text(p, u"risk_level"); }},
          {"riskTone", [](const QJsonObject &p) { return riskTone(text(p, u"risk_level")); }},
      }) {
    // The text each table shows when it has no rows.
    m_movement.setEmptyMessage(QStringLiteral("No product movement data"));
    m_deadStock.setEmptyMessage(QStringLiteral("No dead stock"));
    m_recommendations.setEmptyMessage(QStringLiteral("No reorder recommendations at this time"));
}

IntelligenceController::~IntelligenceController() = default;

// Setting the same session again returns here, so it neither adds a second connection nor reloads.
void IntelligenceController::setSession(core::Session *session) {
    if (m_session == session)
        return;
    // The old connection is dropped before the switch. Without this, mutations on the previous
    // session would keep reloading this screen.
    disconnect(m_mutations);
    m_session = session;
    emit sessionChanged();
    // With no session, the last stored answers stay on show and nothing loads.
    if (!m_session)
        return;
    // Every mutation on the session reloads the selected tab. Because the controller is the
    // context object, the connection ends when the controller is destroyed.
    m_mutations = connect(m_session->mutations(), &core::MutationBus::mutated, this,
                          [this] { refresh(); });
    // The first load for the new session starts at once.
    refresh();
}

// The order here is the tab bar's order. A new tab also needs an entry in setTab's list, in store
// and in the service's path table.
QVariantList IntelligenceController::tabs() const {
    QVariantList list;
    for (const auto &[value, label] :
         {std::pair{"profit", "Profit Analysis"}, std::pair{"inventory", "Inventory Health"},
          std::pair{"reorder", "Reorder Suggestions"}, std::pair{"demand", "Demand Trends"},
          std::pair{"chat", "AI Assistant"}})
        list.append(QVariantMap{{QStringLiteral("value"), QString::fromLatin1(value)},
                                {QStringLiteral("label"), QString::fromLatin1(label)}});
    return list;
}

void IntelligenceController::setTab(const QString &tab) {
    static const QStringList known{QStringLiteral("profit"), QStringLiteral("inventory"),
                                   QStringLiteral("reorder"), QStringLiteral("demand"),
                                   QStringLiteral("chat")};
    // An unknown name or the tab already selected is ignored, so neither tabChanged nor a reload
    // happens.
    if (m_tab == tab || !known.contains(tab))
        return;
    m_tab = tab;
    emit tabChanged();
    refresh();
}

void IntelligenceController::refresh() {
    IntelligenceService *service = IntelligenceService::of(m_session);
    // There is no service without a session, so nothing loads.
    if (!service)
        return;
    if (m_tab == u"chat") {
        // An analysis still on its way is of no use to the chat tab.
        m_loads.drop();
        return;
    }
    // The period is read again on every refresh. The same range is captured for the follow-up
    // summary request, so both requests cover the same days.
    const ui::format::DateRange range = ui::format::defaultDateRange();
    // The tab is copied so that the answer is filed under the tab that asked for it, even if the
    // user switches tabs before it arrives.
    const QString tab = m_tab;
    m_loads.start(service->analysis(tab, range.from, range.to), this,
                  [this, tab, range](core::Outcome<QJsonValue> outcome) {
                      if (!outcome.ok()) {
                          // A 401 asks the user to log in again, and a 404 passes silently. Every
                          // other failure shows a generic error. In all three cases the tab's
                          // earlier answer is kept.
                          const int status = outcome.failure->status;
                          if (status == 401)
                              emit notify(QStringLiteral("Session expired. Please login again."),
                                          QStringLiteral("error"));
                          else if (status != 404)
                              emit notify(QStringLiteral("Failed to load intelligence data"),
                                          QStringLiteral("error"));
                          return;
                      }
                      // Only the answer's "data" member is used. Anything but an object there
                      // counts as a failed load and is not stored.
                      const QJsonValue data = outcome.value->toObject().value(u"data");
                      if (!data.isObject()) {
                          emit notify(QStringLiteral("Failed to load intelligence data"),
                                      QStringLiteral("error"));
                          return;
                      }
                      store(tab, data.toObject());
                      // Only the profit tab needs the reports summary, because profitFigures
                      // combines it with the profit answer.
                      if (tab != u"profit")
                          return;
                      // The service is looked up again because m_session is a QPointer, and the
                      // session may have changed or gone while the analysis was loading.
                      IntelligenceService *again = IntelligenceService::of(m_session);
                      if (!again)
                          return;
                      // In the background; a failure leaves the profit answer's own figures.
                      m_summaryLoads.start(again->reportsSummary(range.from, range.to), this,
                                           [this](core::Outcome<QJsonValue> summary) {
                                               if (!summary.ok())
                                                   return;
                                               const QJsonValue d =
                                                   summary.value->toObject().value(u"data");
                                               if (!d.isObject())
                                                   return;
                                               // The summary replaces the previous one.
                                               // contentChanged makes the profit getter recompute
                                               // its figures with it.
                                               m_summary = d.toObject();
                                               emit contentChanged();
                                           });
                  });
}

// The branches keep the raw object per tab. The inventory and reorder branches also rebuild their
// tables from it. A tab name that matches no branch stores nothing but still emits contentChanged.
void IntelligenceController::store(const QString &tab, const QJsonObject &data) {
    if (tab == u"profit") {
        m_profit = data;
    } else if (tab == u"inventory") {
        m_inventory = data;
        QList<QJsonObject> rows;
        // Fast-moving rows come first and slow-moving rows after them. Each copy is tagged with
        // its list, and the status and statusTone columns read that tag.
        for (const auto &[list, tag] : {std::pair{u"fast_moving", "FAST_MOVING"},
                                        std::pair{u"slow_moving", "SLOW_MOVING"}})
            for (const QJsonValue &v : data.value(list).toArray()) {
                QJsonObject row = v.toObject();
                row.insert(QStringLiteral("_tag"), QString::fromLatin1(tag));
                rows.append(row);
            }
        // Each reset replaces the table's previous rows with this answer's rows.
        m_movement.reset(rows);
        QList<QJsonObject> dead;
        for (const QJsonValue &v : data.value(u"dead_stock").toArray())
            dead.append(v.toObject());
        m_deadStock.reset(dead);
    } else if (tab == u"reorder") {
        m_reorder = data;
        QList<QJsonObject> rows;
        for (const QJsonValue &v : data.value(u"recommendations").toArray())
            rows.append(v.toObject());
        m_recommendations.reset(rows);
    } else if (tab == u"demand") {
        m_demand = data;
    }
    emit contentChanged();
}

QVariantMap IntelligenceController::profit() const {
    if (!m_profit)
        return {};
    // m_summary may still be empty here, either before its background load returns or after that
    // load fails.
    const ProfitFigures f = profitFigures(*m_profit, m_summary);
    QVariantList daily;
    // Both bounds start at 0, so the chart range always includes zero. Example: revenues 500 and
    // 800 with a profit of -50 give low -50 and high 800, so chartMax is 880.
    double low = 0;
    double high = 0;
    for (const QJsonValue &v : m_profit->value(u"daily").toArray()) {
        const QJsonObject d = v.toObject();
        const double revenue = num(d, u"net_revenue");
        const double profit = num(d, u"gross_profit");
        low = std::min({low, revenue, profit});
        high = std::max({high, revenue, profit});
        // An ISO date gets a day-and-month label. A string that does not parse is shown as given.
        const QDate day = QDate::fromString(text(d, u"date"), Qt::ISODate);
        daily.append(QVariantMap{{QStringLiteral("date"), text(d, u"date")},
                                 {QStringLiteral("label"), day.isValid()
                                                               ? day.toString(QStringLiteral("dd MMM"))
                                                               : text(d, u"date")},
                                 {QStringLiteral("revenue"), revenue},
                                 {QStringLiteral("profit"), profit}});
    }
    return {
        {QStringLiteral("cards"),
         QVariantList{card(QStringLiteral("Net Revenue"), groupedMoney(f.netRevenue)),
                      card(QStringLiteral("Cost of Goods"), groupedMoney(f.costOfGoods)),
                      card(QStringLiteral("Gross Profit"), groupedMoney(f.grossProfit)),
                      card(QStringLiteral("Gross Margin"), fixedNumber(f.grossMargin, 1) + u'%')}},
        {QStringLiteral("revenue"),
         QVariantList{box(QStringLiteral("Gross Sales"), groupedMoney(f.grossSales)),
                      box(QStringLiteral("Returns"), u'-' + groupedMoney(f.returns),
                          QStringLiteral("error")),
                      box(QStringLiteral("Net Revenue"), groupedMoney(f.netRevenue))}},
        {QStringLiteral("gst"),
         QVariantList{box(QStringLiteral("GST Collected"), groupedMoney(f.gstCollected)),
                      box(QStringLiteral("GST Paid (Input)"), groupedMoney(f.gstPaid)),
                      box(QStringLiteral("Net GST Liability"), groupedMoney(f.netGstLiability))}},
        {QStringLiteral("explanation"), text(*m_profit, u"explanation")},
        {QStringLiteral("confidence"), badge(*m_profit)},
        {QStringLiteral("daily"), daily},
        {QStringLiteral("chartMin"), low},
        {QStringLiteral("chartMax"), high > low ? high * 1.1 : low + 1},
    };
}

QVariantMap IntelligenceController::inventory() const {
    if (!m_inventory)
        return {};
    const QJsonObject s = m_inventory->value(u"summary").toObject();
    // The cards show each count as the back end's text, while the chart below needs the numeric
    // values.
    const auto count = [&](QStringView key) { return core::jsonText(s.value(key)); };
    const double total = num(s, u"total_products");
    const double fast = num(s, u"fast_moving_count");
    const double slow = num(s, u"slow_moving_count");
    const double dead = num(s, u"dead_stock_count");
    return {
        {QStringLiteral("cards"),
         QVariantList{card(QStringLiteral("Total Products"), count(u"total_products")),
                      card(QStringLiteral("Fast Moving"), count(u"fast_moving_count")),
                      card(QStringLiteral("Slow Moving"), count(u"slow_moving_count")),
                      card(QStringLiteral("Dead Stock"), count(u"dead_stock_count"))}},
        // The stock-health chart; products that neither sold nor hold stock make up the rest.
        {QStringLiteral("split"),
         QVariantList{
             QVariantMap{{QStringLiteral("label"), QStringLiteral("Fast Moving")},
                         {QStringLiteral("count"), fast},
                         {QStringLiteral("tone"), QStringLiteral("success")}},
             QVariantMap{{QStringLiteral("label"), QStringLiteral("Slow Moving")},
                         {QStringLiteral("count"), slow},
                         {QStringLiteral("tone"), QStringLiteral("warning")}},
             QVariantMap{{QStringLiteral("label"), QStringLiteral("Dead Stock")},
                         {QStringLiteral("count"), dead},
                         {QStringLiteral("tone"), QStringLiteral("error")}},
             QVariantMap{{QStringLiteral("label"), QStringLiteral("Out of Stock, Unsold")},
                         {QStringLiteral("count"), std::max(0.0, total - fast - slow - dead)},
                         {QStringLiteral("tone"), QStringLiteral("muted")}}}},
        {QStringLiteral("hasDeadStock"), !m_deadStock.isEmpty()},
        {QStringLiteral("confidence"), badge(*m_inventory)},
    };
}

QVariantMap IntelligenceController::reorder() const {
    if (!m_reorder)
        return {};
    const QJsonObject s = m_reorder->value(u"summary").toObject();
    // Any high-risk product adds a "down" trend and "Order soon!" to the High Risk card. Otherwise
    // both fields are empty strings.
    const bool urgent = num(s, u"high_risk_count") > 0;
    QVariantMap high = card(QStringLiteral("High Risk"), core::jsonText(s.value(u"high_risk_count")));
    high.insert(QStringLiteral("trend"), urgent ? QStringLiteral("down") : QString());
    high.insert(QStringLiteral("trendValue"), urgent ? QStringLiteral("Order soon!") : QString());
    return {
        {QStringLiteral("cards"),
         QVariantList{high,
                      card(QStringLiteral("Medium Risk"),
                           core::jsonText(s.value(u"medium_risk_count"))),
                      card(QStringLiteral("Low Risk"), core::jsonText(s.value(u"low_risk_count")))}},
        {QStringLiteral("note"),
         QStringLiteral("These recommendations are advisory only. Review each suggestion before "
                        "placing orders. Lead time: ") +
             text(*m_reorder, u"lead_time_days") + QStringLiteral(" days | Safety buffer: ") +
             text(*m_reorder, u"safety_buffer_days") + QStringLiteral(" days")},
        {QStringLiteral("confidence"), badge(*m_reorder)},
    };
}

QVariantMap IntelligenceController::demand() const {
    if (!m_demand)
        return {};
    // The heading turns the direction code into a word with directionWord, while the raw code is
    // also passed on as "direction".
    const QString direction = text(*m_demand, u"overall_direction");
    return {
        {QStringLiteral("direction"), direction},
        {QStringLiteral("heading"), QStringLiteral("Demand is ") + directionWord(direction)},
        {QStringLiteral("explanation"), text(*m_demand, u"explanation")},
        {QStringLiteral("week"), trendOf(m_demand->value(u"weekly_trend").toObject(),
                                         u"current_week_units", u"previous_week_units")},
        {QStringLiteral("month"), trendOf(m_demand->value(u"monthly_trend").toObject(),
                                          u"current_month_units", u"previous_month_units")},
        {QStringLiteral("confidence"), badge(*m_demand)},
    };
}

} // namespace tavel::insight
