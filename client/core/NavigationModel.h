#pragma once

#include "RowModel.h"

#include <QObject>

#include <functional>

namespace tavel::core {

class Router;

/// The sidebar's entries the signed-in user may see, top to bottom, with which one is current.
/// The "Settings" entry of the foot block is not part of the list (see settingsPath).
/// Views reach the rows (roles `path`, `label`, `iconName`, `active`) as a plain object (qmllint
/// of Qt 6.4 cannot see item-model base types).
class NavigationModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *rows READ rowsObject CONSTANT)
    Q_PROPERTY(QString settingsPath READ settingsPath CONSTANT)
    Q_PROPERTY(bool settingsActive READ settingsActive NOTIFY settingsActiveChanged)
public:
    struct Entry {
        QString path;
        QString label;
        QString permission; ///< empty: always shown
        QString icon;
    };

    /// Whether the user holds a permission. Until one is set, every entry is shown.
    using PermissionCheck = std::function<bool(const QString &permission)>;

    explicit NavigationModel(Router &router, QObject *parent = nullptr);

    static const QList<Entry> &entries();

    void setPermissionCheck(PermissionCheck check);
    /// Re-reads which entries are visible (call when the user or their permissions change).
    void refresh();

    QString settingsPath() const { return QStringLiteral("/settings"); }
    bool settingsActive() const;

    const RowModel<const Entry *> &rows() const { return m_rows; }
    QObject *rowsObject() { return &m_rows; }

signals:
    void settingsActiveChanged();

private:
    Router &m_router;
    PermissionCheck m_check;
    RowModel<const Entry *> m_rows;
};

} // namespace tavel::core
