#include "NavigationModel.h"

#include "Router.h"

namespace tavel::core {

NavigationModel::NavigationModel(Router &router, QObject *parent)
    : QAbstractListModel(parent)
    , m_router(router) {
    refresh();
    connect(&router, &Router::routeChanged, this, [this] {
        if (!m_visible.isEmpty())
            emit dataChanged(index(0), index(int(m_visible.size()) - 1), {ActiveRole});
        emit settingsActiveChanged();
    });
}

const QList<NavigationModel::Entry> &NavigationModel::entries() {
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
    beginResetModel();
    m_visible.clear();
    for (const Entry &entry : entries())
        if (entry.permission.isEmpty() || !m_check || m_check(entry.permission))
            m_visible.append(&entry);
    endResetModel();
}

bool NavigationModel::settingsActive() const {
    return m_router.isActive(settingsPath());
}

int NavigationModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_visible.size());
}

QVariant NavigationModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry &entry = *m_visible.at(index.row());
    switch (role) {
    case PathRole:
        return entry.path;
    case LabelRole:
        return entry.label;
    case IconRole:
        return entry.icon;
    case ActiveRole:
        return m_router.isActive(entry.path);
    default:
        return {};
    }
}

QHash<int, QByteArray> NavigationModel::roleNames() const {
    return {
        {PathRole, "path"}, {LabelRole, "label"}, {IconRole, "iconName"}, {ActiveRole, "active"}};
}

} // namespace tavel::core
