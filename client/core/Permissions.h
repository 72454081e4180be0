#pragma once

#include "SignedInUser.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavel::core {

/// The sixteen permission strings, in their fixed order.
const QStringList &allPermissions();

/// The default permissions of a role; a role not in the table gets the staff list.
QStringList roleDefaults(const QString &role);

/// What the signed-in user may do: their own list when it is non-empty (it then replaces the role
/// defaults entirely, for owners too), else their role's defaults. Without a signed-in user the
/// role is "staff".
class Permissions {
public:
    Permissions() = default;
    explicit Permissions(const std::optional<SignedInUser> &user);

    const QString &role() const { return m_role; }
    const QStringList &permissions() const { return m_permissions; }
    bool hasPermission(const QString &permission) const;
    bool hasAnyPermission(const QStringList &permissions) const;
    bool isOwner() const { return m_role == u"owner"; }

private:
    QString m_role = QStringLiteral("staff");
    QStringList m_permissions = roleDefaults(QStringLiteral("staff"));
};

class AppStore;

/// The signed-in user's permissions for views, recomputed whenever the user changes.
class CurrentPermissions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the session")
    Q_PROPERTY(QString role READ role NOTIFY changed)
    Q_PROPERTY(QStringList permissions READ permissions NOTIFY changed)
    Q_PROPERTY(bool isOwner READ isOwner NOTIFY changed)
public:
    explicit CurrentPermissions(AppStore &store, QObject *parent = nullptr);

    const Permissions &current() const { return m_current; }
    QString role() const { return m_current.role(); }
    QStringList permissions() const { return m_current.permissions(); }
    bool isOwner() const { return m_current.isOwner(); }
    Q_INVOKABLE bool hasPermission(const QString &permission) const;
    Q_INVOKABLE bool hasAnyPermission(const QStringList &permissions) const;

signals:
    void changed();

private:
    AppStore &m_store;
    Permissions m_current;
};

} // namespace tavel::core
