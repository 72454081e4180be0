#pragma once

#include "core/RowModel.h"
#include "core/Session.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavel::insight {

/// The intelligence screen: four read-only analyses of the last 30 days (profit, inventory
/// health, reorder suggestions, demand trend) and the assistant's tab.
///
/// The selected analysis loads when its tab is chosen, on "Refresh" and whenever the session's
/// data-changed signal fires while it is shown; the chat tab loads nothing. Each analysis keeps
/// its last good answer until a later load of the same analysis replaces it, so a failed reload
/// leaves the earlier answer on show. Only the newest load's answer is taken.
class IntelligenceController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        tavel::core::Session *session READ session WRITE setSession NOTIFY sessionChanged REQUIRED)
    /// [{value, label}] in the tab bar's order.
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    /// Each tab's content, empty until its first answer. profit: cards [{title, value}],
    /// revenue and gst [{label, value, tone}], explanation, confidence {text, tone}, daily
    /// [{date, label, revenue, profit}], chartMin, chartMax.
    Q_PROPERTY(QVariantMap profit READ profit NOTIFY contentChanged)
    /// cards, split [{label, count, tone}], hasDeadStock, confidence.
    Q_PROPERTY(QVariantMap inventory READ inventory NOTIFY contentChanged)
    /// cards [{title, value, trend, trendValue}], note, confidence.
    Q_PROPERTY(QVariantMap reorder READ reorder NOTIFY contentChanged)
    /// direction, heading, explanation, week and month {direction, current, previous, change,
    /// tone}, confidence.
    Q_PROPERTY(QVariantMap demand READ demand NOTIFY contentChanged)
    /// Tables. movement: productId, sku, name, status, statusTone, stock, velocity, daysLeft.
    /// deadStock: productId, sku, name, stock, value, daysIdle. recommendations: productId, sku,
    /// name, current, velocity, daysLeft, daysTone, quantity, risk, riskTone.
    Q_PROPERTY(QObject *movement READ movementObject CONSTANT)
    Q_PROPERTY(QObject *deadStock READ deadStockObject CONSTANT)
    Q_PROPERTY(QObject *recommendations READ recommendationsObject CONSTANT)

public:
    explicit IntelligenceController(QObject *parent = nullptr);
    ~IntelligenceController() override;

    core::Session *session() const { return m_session; }
    void setSession(core::Session *session);
    QVariantList tabs() const;
    QString tab() const { return m_tab; }
    void setTab(const QString &tab);
    bool loading() const { return m_loads.isLoading(); }
    QVariantMap profit() const;
    QVariantMap inventory() const;
    QVariantMap reorder() const;
    QVariantMap demand() const;
    QObject *movementObject() { return &m_movement; }
    QObject *deadStockObject() { return &m_deadStock; }
    QObject *recommendationsObject() { return &m_recommendations; }
    core::RowModel<QJsonObject> *movement() { return &m_movement; }
    core::RowModel<QJsonObject> *deadStockRows() { return &m_deadStock; }
    core::RowModel<QJsonObject> *recommendations() { return &m_recommendations; }

    /// Loads the selected analysis (nothing on the chat tab).
    Q_INVOKABLE void refresh();

signals:
    void sessionChanged();
    void tabChanged();
    void loadingChanged();
    void contentChanged();
    void notify(const QString &message, const QString &kind);

private:
    void store(const QString &tab, const QJsonObject &data);

    QPointer<core::Session> m_session;
    QString m_tab = QStringLiteral("profit");
    core::LoadSequence m_loads;
    core::LoadSequence m_summaryLoads;
    std::optional<QJsonObject> m_profit;
    std::optional<QJsonObject> m_summary;
    std::optional<QJsonObject> m_inventory;
    std::optional<QJsonObject> m_reorder;
    std::optional<QJsonObject> m_demand;
    core::RowModel<QJsonObject> m_movement;
    core::RowModel<QJsonObject> m_deadStock;
    core::RowModel<QJsonObject> m_recommendations;
    QMetaObject::Connection m_mutations;
};

} // namespace tavel::insight
