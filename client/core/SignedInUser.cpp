/*
 * Builds a SignedInUser from the login answer's user object, accepting ids sent as JSON numbers or
 * as strings, defaulting an absent or empty role to "owner" and keeping each permission as text.
 */
#include "SignedInUser.h"

#include <QJsonArray>

namespace tavel::core {
namespace {

QString idText(const QJsonValue &value) {
    // A numeric id such as 42 is written with no decimals, giving "42" rather than "42.0".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'f', 0);
    return value.toString();
}

} // namespace

SignedInUser SignedInUser::fromJson(const QJsonObject &user) {
    SignedInUser u;
    u.id = idText(user.value(u"id"));
    u.email = user.value(u"email").toString();
    u.tenantId = idText(user.value(u"tenant_id"));
    u.tenantName = user.value(u"tenant_name").toString();
    u.role = user.value(u"role").toString();
    if (u.role.isEmpty())
        u.role = QStringLiteral("owner");
    for (const QJsonValue &p : user.value(u"permissions").toArray())
        u.permissions << p.toString();
    return u;
}

} // namespace tavel::core
