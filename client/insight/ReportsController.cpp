#include "ReportsController.h"

#include "InsightService.h"
#include "ReportContent.h"
#include "core/FieldRules.h"
#include "core/JsonRead.h"
#include "core/MutationBus.h"
#include "core/Numbers.h"
#include "core/Permissions.h"
#include "core/Router.h"
#include "ui/Format.h"

#include <QJsonArray>

#include <cmath>

namespace tavel::insight {

namespace {

using ui::format::fixedNumber;

QList<core::RowModel<AccountLine>::Column> accountColumns() {
    return {
        {"code", [](const AccountLine &a) { return a.accountCode; }},
        {"name", [](const AccountLine &a) { return a.accountName; }},
        {"type", [](const AccountLine &a) { return titleWords(a.accountType); }},
        {"debit", [](const AccountLine &a) { return fixedNumber(a.debitTotal); }},
        {"credit", [](const AccountLine &a) { return fixedNumber(a.creditTotal); }},
        // The sign shows as colour only.
        {"balance", [](const AccountLine &a) { return fixedNumber(std::abs(a.balance)); }},
        {"negative", [](const AccountLine &a) { return a.balance < 0; }},
        {"amount", [](const AccountLine &a) { return fixedNumber(a.balance); }},
    };
}

} // namespace

namespace json = core::json;

ReportsController::ReportsController(QObject *parent)
    : QObject(parent)
    , m_reportLoads([this](bool) {
        emit loadingChanged();
        emit exportStateChanged();
    })
    , m_inventory({
          {"productId", [](const QJsonObject &p) { return core::jsonText(p.value(u"product_id")); }},
          {"sku", [](const QJsonObject &p) { return core::jsonText(p.value(u"sku")); }},
          {"name", [](const QJsonObject &p) { return core::jsonText(p.value(u"name")); }},
          {"stock",
           [](const QJsonObject &p) {
               return ui::format::quantity(json::number(p.value(u"current_stock")));
           }},
          {"cost", [](const QJsonObject &p) { return fixedNumber(json::number(p.value(u"cost_price"))); }},
          {"price",
           [](const QJsonObject &p) { return fixedNumber(json::number(p.value(u"selling_price"))); }},
          {"value", [](const QJsonObject &p) { return fixedNumber(json::number(p.value(u"stock_value"))); }},
          {"status",
           [](const QJsonObject &p) {
               return p.value(u"is_low_stock").toBool() ? QStringLiteral("Low Stock")
                                                        : QStringLiteral("OK");
           }},
          {"tone",
           [](const QJsonObject &p) {
               return p.value(u"is_low_stock").toBool() ? QStringLiteral("warning")
                                                        : QStringLiteral("success");
           }},
      })
    , m_accounts(accountColumns())
    , m_revenue(accountColumns())
    , m_expenses(accountColumns())
    , m_assets(accountColumns())
    , m_liabilities(accountColumns())
    , m_equity(accountColumns()) {
    const ui::format::DateRange range = ui::format::defaultDateRange();
    m_from = range.from;
    m_to = range.to;
    m_inventory.setEmptyMessage(QStringLiteral("No inventory data"));
    m_accounts.setEmptyMessage(QStringLiteral("No journal entries in this period"));
    m_revenue.setEmptyMessage(QStringLiteral("No revenue accounts"));
    m_expenses.setEmptyMessage(QStringLiteral("No expense accounts"));
    m_assets.setEmptyMessage(QStringLiteral("No asset accounts"));
    m_liabilities.setEmptyMessage(QStringLiteral("No liability accounts"));
    m_equity.setEmptyMessage(QStringLiteral("No equity accounts"));
}

ReportsController::~ReportsController() = default;

void ReportsController::setSession(core::Session *session) {
    if (m_session == session)
        return;
    disconnect(m_mutations);
    disconnect(m_permissions);
    m_session = session;
    emit sessionChanged();
    if (!m_session)
        return;
    // Which record changed is not looked at: any sale, purchase or return moves the figures.
    m_mutations = connect(m_session->mutations(), &core::MutationBus::mutated, this,
                          [this] { load(); });
    m_permissions = connect(m_session->permissions(), &core::CurrentPermissions::changed, this,
                            &ReportsController::permissionsChanged);
    emit permissionsChanged();
    load();
}

QVariantList ReportsController::kinds() const {
    QVariantList list;
    for (const ReportKind &k : reportKinds())
        list.append(QVariantMap{{QStringLiteral("value"), k.id}, {QStringLiteral("label"), k.label}});
    return list;
}

void ReportsController::setKind(const QString &kind) {
    if (m_kind == kind || !reportKind(kind))
        return;
    m_kind = kind;
    emit kindChanged();
    emit permissionsChanged(); // the Tally button is only on some kinds
    showSlot();
    load();
}

void ReportsController::setFrom(const QString &from) {
    if (m_from == from)
        return;
    m_from = from;
    emit rangeChanged();
    emit exportStateChanged();
    if (core::fields::isWholeDate(m_from))
        load();
}

void ReportsController::setTo(const QString &to) {
    if (m_to == to)
        return;
    m_to = to;
    emit rangeChanged();
    emit exportStateChanged();
    if (core::fields::isWholeDate(m_to))
        load();
}

bool ReportsController::hasReport() const {
    return m_slot && m_slot->kind == m_kind;
}

bool ReportsController::canExport() const {
    return m_session && m_session->permissions()->hasPermission(QStringLiteral("reports:export"));
}

QString ReportsController::shownRangeNote() const {
    if (!hasReport() || !showsDates() || (m_slot->from == m_from && m_slot->to == m_to))
        return {};
    return QStringLiteral("Showing %1 to %2; the exports use these dates")
        .arg(m_slot->from, m_slot->to);
}

bool ReportsController::tallyShown() const {
    return canExport() && (m_kind == u"sales" || m_kind == u"purchases");
}

void ReportsController::load() {
    InsightService *service = InsightService::of(m_session);
    if (!service)
        return;
    const Slot asked{m_kind, m_from, m_to, {}};
    m_reportLoads.start(service->report(m_kind, m_from, m_to), this,
                        [this, asked](core::Outcome<QJsonValue> outcome) {
                            if (outcome.ok()) {
                                Slot slot = asked;
                                slot.answer = *outcome.value;
                                setSlot(std::move(slot));
                                return;
                            }
                            const int status = outcome.failure->status;
                            if (status == 401) {
                                emit notify(QStringLiteral("Session expired. Please login again."),
                                            QStringLiteral("error"));
                                return;
                            }
                            if (status != 404)
                                emit notify(QStringLiteral("Failed to load report"),
                                            QStringLiteral("error"));
                            setSlot(std::nullopt);
                        });
    // The summary's failures are not told: the last summary stays.
    m_summaryLoads.start(service->reportsSummary(m_from, m_to), this,
                         [this](core::Outcome<QJsonValue> outcome) {
                             if (!outcome.ok())
                                 return;
                             const QJsonValue data = outcome.value->toObject().value(u"data");
                             if (data.isObject())
                                 m_summary = data.toObject();
                             else
                                 m_summary.reset();
                             emit reportChanged();
                         });
}

void ReportsController::setSlot(std::optional<Slot> slot) {
    m_slot = std::move(slot);
    showSlot();
}

void ReportsController::showSlot() {
    const bool mine = hasReport();
    const QJsonValue answer = mine ? m_slot->answer : QJsonValue();
    QList<QJsonObject> rows;
    if (mine && m_kind == u"inventory")
        for (const QJsonValue &v : answer.toObject().value(u"data").toArray())
            rows.append(v.toObject());
    m_inventory.reset(rows);

    m_texts.clear();
    m_balanced = false;
    TrialBalance t;
    ProfitAndLoss p;
    BalanceSheet b;
    if (mine && m_kind == u"trial_balance") {
        t = trialBalanceOf(answer);
        m_texts.insert(QStringLiteral("period"), t.fromDate + QStringLiteral(" — ") + t.toDate);
        m_texts.insert(QStringLiteral("totalDebits"), fixedNumber(t.totalDebits));
        m_texts.insert(QStringLiteral("totalCredits"), fixedNumber(t.totalCredits));
    }
    if (mine && m_kind == u"profit_loss") {
        p = profitAndLossOf(answer);
        m_texts.insert(QStringLiteral("revenueTotal"), fixedNumber(p.revenueTotal));
        m_texts.insert(QStringLiteral("expensesTotal"), fixedNumber(p.expensesTotal));
    }
    if (mine && m_kind == u"balance_sheet") {
        b = balanceSheetOf(answer);
        m_balanced = b.balanced;
        m_texts.insert(QStringLiteral("assetsTotal"), fixedNumber(b.assetsTotal));
        m_texts.insert(QStringLiteral("liabilitiesTotal"), fixedNumber(b.liabilitiesTotal));
        m_texts.insert(QStringLiteral("equityTotal"), fixedNumber(b.equityTotal));
    }
    m_accounts.reset(t.accounts);
    m_revenue.reset(p.revenue);
    m_expenses.reset(p.expenses);
    m_assets.reset(b.assets);
    m_liabilities.reset(b.liabilities);
    m_equity.reset(b.equity);
    emit reportChanged();
    emit exportStateChanged();
}

bool ReportsController::hasContent() const {
    if (m_kind == u"sales")
        return m_summary.has_value();
    return hasReport();
}

QString ReportsController::emptyText() const {
    if (hasContent())
        return {};
    if (m_kind == u"sales")
        return QStringLiteral("No sales data available for this period");
    if (m_kind == u"purchases")
        return QStringLiteral("No purchases data available for this period");
    if (m_kind == u"inventory")
        return QStringLiteral("No inventory data available");
    if (m_kind == u"returns")
        return QStringLiteral("No returns data available for this period");
    if (m_kind == u"tax")
        return QStringLiteral("No tax data available for this period");
    if (m_kind == u"trial_balance")
        return QStringLiteral("No accounting data available for this period. Transactions are "
                              "automatically journalled when you record sales and purchases.");
    if (m_kind == u"profit_loss")
        return QStringLiteral("No P&L data available for this period.");
    return QStringLiteral("No balance sheet data available.");
}

QVariantList ReportsController::cardRows() const {
    QVariantList rows;
    const std::optional<QJsonValue> report =
        hasReport() ? std::optional<QJsonValue>(m_slot->answer) : std::nullopt;
    for (const QList<StatCard> &row : screenCards(m_kind, report, m_summary)) {
        QVariantList cards;
        for (const StatCard &c : row)
            cards.append(QVariantMap{{QStringLiteral("title"), c.title},
                                     {QStringLiteral("value"), c.value},
                                     {QStringLiteral("trend"), c.trend},
                                     {QStringLiteral("trendValue"), c.trendValue}});
        rows.append(QVariant(cards));
    }
    return rows;
}

QVariantList ReportsController::breakdown() const {
    if (!hasReport() || m_kind != u"tax")
        return {};
    const QJsonObject r = m_slot->answer.toObject();
    QVariantList boxes;
    for (const auto &[label, key] : {std::pair{"CGST", "total_cgst"}, std::pair{"SGST", "total_sgst"},
                                     std::pair{"IGST", "total_igst"}})
        boxes.append(QVariantMap{{QStringLiteral("label"), QString::fromLatin1(label)},
                                 {QStringLiteral("value"),
                                  fixedNumber(json::number(r.value(QLatin1StringView(key))))}});
    return boxes;
}

void ReportsController::exportPdf() {
    InsightService *service = InsightService::of(m_session);
    if (!service || !exportReady())
        return;
    try {
        const QByteArray bytes =
            reportPdf(m_kind, m_slot->from, m_slot->to, m_slot->answer).finish();
        if (bytes.isEmpty())
            throw core::ClientError(QString());
        service->saveFile(bytes, documents::ReportPdf::fileName(m_kind, m_slot->from, m_slot->to));
    } catch (...) {
        emit notify(QStringLiteral("Failed to generate PDF"), QStringLiteral("error"));
        return;
    }
    emit notify(QStringLiteral("PDF downloaded successfully"), QStringLiteral("success"));
}

void ReportsController::exportTally() {
    InsightService *service = InsightService::of(m_session);
    if (!service || !exportReady() || !tallyShown())
        return;
    const QString type = m_kind;
    // The dates of the report on screen, not the boxes, which may have changed since.
    const QString from = m_slot->from;
    const QString to = m_slot->to;
    const QString fileName = QStringLiteral("tally_%1_%2_%3.xml").arg(type, from, to);
    core::runGuarded(service->tallyXml(type, from, to), this,
                     [this, fileName](core::Outcome<QByteArray> outcome) {
                         InsightService *saver = InsightService::of(m_session);
                         QString problem;
                         if (!outcome.ok()) {
                             problem = core::messageOr(*outcome.failure,
                                                       QStringLiteral("Tally export failed"));
                         } else if (saver) {
                             try {
                                 saver->saveFile(*outcome.value, fileName);
                             } catch (const core::ClientError &error) {
                                 problem = error.message().isEmpty()
                                               ? QStringLiteral("Tally export failed")
                                               : error.message();
                             }
                         }
                         if (problem.isEmpty())
                             emit notify(QStringLiteral("Tally XML exported"),
                                         QStringLiteral("success"));
                         else
                             emit notify(problem, QStringLiteral("error"));
                     });
}

void ReportsController::exportCsv() {
    InsightService *service = InsightService::of(m_session);
    if (!service || !exportReady() || !canExport())
        return;
    const QString from = m_slot->from;
    const QString to = m_slot->to;
    const QString fileName = QStringLiteral("profit-summary-%1-to-%2.csv").arg(from, to);
    core::runGuarded(service->profitSummary(from, to), this,
                     [this, fileName](core::Outcome<QByteArray> outcome) {
                         InsightService *saver = InsightService::of(m_session);
                         QString problem;
                         if (!outcome.ok()) {
                             problem =
                                 core::messageOr(*outcome.failure, QStringLiteral("Export failed"));
                         } else if (saver) {
                             try {
                                 saver->saveFile(*outcome.value, fileName);
                             } catch (const core::ClientError &error) {
                                 problem = error.message().isEmpty() ? QStringLiteral("Export failed")
                                                                     : error.message();
                             }
                         }
                         if (problem.isEmpty())
                             emit notify(QStringLiteral("CSV exported successfully"),
                                         QStringLiteral("success"));
                         else
                             emit notify(problem, QStringLiteral("error"));
                     });
}

void ReportsController::openGstr1() {
    if (m_session)
        m_session->router()->navigate(QStringLiteral("/reports/gstr1"));
}

void ReportsController::openSalesHistory() {
    if (m_session)
        m_session->router()->navigate(QStringLiteral("/sales"));
}

} // namespace tavel::insight
