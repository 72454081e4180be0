/*
 * Builds the sidebar rows from a fixed entry table, filters them through the permission check, and
 * keeps their active flag in step with the router. The constructor gives the row model one
 * accessor per role. refresh replaces the whole row list, while a route change only refreshes the
 * existing rows and announces settingsActive again.
 */
#include "NavigationModel.h"

#include "Router.h"

namespace tavel::core {

NavigationModel::NavigationModel(Router &router, QObject *parent)
    : QObject(parent)
    , m_router(router)
    , m_rows({
          {"path",
           [](const Entry *e) {
               return QVariant(e->path);
           }},
          {"label",
           [](const Entry *e) {
               return QVariant(e->label);
           }},
          {"iconName",
           [](const Entry *e) {
               return QVariant(e->icon);
           }},
          {"active",
           [&router](const Entry *e) {
               // Captures the router by reference, so the router must outlive the rows that hold
               // this accessor.
               return QVariant(router.isActive(e->path));
           }},
      }) {
    refresh();
    // A route change alters only the active role, so the visible entries are kept and only their
    // values are refreshed. The settings entry is not a row, which is why it has its own signal.
    connect(&router, &Router::routeChanged, this, [this] {
        m_rows.refreshAll();
        emit settingsActiveChanged();
    });
}

const QList<NavigationModel::Entry> &NavigationModel::entries() {
    // Built once, on the first call. refresh keeps pointers into this table, and those pointers
    // stay valid because the table is never changed.
    static const QList<Entry> table{
        {"/pos", "POS", {}, "cart"},
        {"/sales", "Sales History", {}, "receipt"},
        {"/inventory", "Inventory", {}, "box"},
        {"/purchases", "Purchases", "purchases:view", "truck"},
        {"/suppliers", "Suppliers", "suppliers:manage", "people"},
        {"/returns", "Returns", "returns:create", "undo"},
        {"/warehouses", "Warehouses", "reports:view", "warehouse"},
        {"/batches", "Batch Tracking", "reports:view", "layers"},
        {"/payments", "Payments", "reports:view", "wallet"},
        {"/bank", "Bank Recon", "settings:modify", "bank"},
        {"/employees", "Employees", "employees:manage", "badge"},
        {"/reports", "Reports", "reports:view", "chart"},
        {"/intelligence", "Intelligence", "intelligence:access", "spark"},
        {"/integrations", "Integrations", {}, "plug"},
        {"/team", "Team", "users:manage", "team"},
    };
    return table;
}

void NavigationModel::setPermissionCheck(PermissionCheck check) {
    m_check = std::move(check);
    refresh();
}

void NavigationModel::refresh() {
    QList<const Entry *> visible;
    for (const Entry &entry : entries())
        if (entry.permission.isEmpty() || !m_check || m_check(entry.permission))
            visible.append(&entry);
    m_rows.reset(std::move(visible));
}

bool NavigationModel::settingsActive() const {
    return m_router.isActive(settingsPath());
}

} // namespace tavel::core
