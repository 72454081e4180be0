#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace tavel::core {

/// The signed-in user, as the login answer's `user` describes it.
struct SignedInUser {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString email MEMBER email)
    Q_PROPERTY(QString tenantId MEMBER tenantId)
    Q_PROPERTY(QString tenantName MEMBER tenantName)
    Q_PROPERTY(QString role MEMBER role)
    Q_PROPERTY(QStringList permissions MEMBER permissions)
public:
    QString id;
    QString email;
    QString tenantId;
    QString tenantName; ///< empty when the answer has none
    QString role;       ///< "owner" when the answer has none
    QStringList permissions;

    /// Reads ids given as numbers or texts alike.
    static SignedInUser fromJson(const QJsonObject &user);

    bool operator==(const SignedInUser &) const = default;
};

} // namespace tavel::core

Q_DECLARE_METATYPE(tavel::core::SignedInUser)
