#include "TeamMember.h"

#include "core/JsonRead.h"
#include "ui/Format.h"

#include <QRegularExpression>
#include <QVariantMap>

namespace tavel::admin {

TeamMember TeamMember::fromJson(const QJsonObject &json) {
    namespace j = core::json;
    TeamMember m;
    m.id = j::text(json.value(u"id"));
    m.fullName = j::text(json.value(u"full_name"));
    m.email = j::text(json.value(u"email"));
    m.role = j::text(json.value(u"role"));
    m.isActive = json.value(u"is_active").toBool(false);
    m.lastLoginAt = j::optionalText(json.value(u"last_login_at"));
    return m;
}

QString TeamMember::lastLoginText() const {
    if (!lastLoginAt)
        return QStringLiteral("Never");
    const QString day = ui::format::numericDate(ui::format::toInstant(*lastLoginAt));
    return day.isEmpty() ? QStringLiteral("Never") : day;
}

QString TeamMember::roleTone(const QString &role) {
    if (role == u"owner")
        return QStringLiteral("accent");
    if (role == u"admin")
        return QStringLiteral("info");
    if (role == u"manager")
        return QStringLiteral("success");
    return QStringLiteral("neutral");
}

QString InviteForm::normalizedEmail() const {
    return email.trimmed().toLower();
}

QString InviteForm::problem() const {
    if (normalizedEmail().isEmpty() || fullName.trimmed().isEmpty() || password.isEmpty())
        return QStringLiteral("All fields are required.");
    static const QRegularExpression plausible(
        QStringLiteral(R"(^[^@\s]+@[^@\s.]+(\.[^@\s.]+)+$)"));
    if (!plausible.match(normalizedEmail()).hasMatch())
        return QStringLiteral("Enter a valid email address.");
    if (password.size() < 8)
        return QStringLiteral("Password must be at least 8 characters.");
    return {};
}

QJsonObject InviteForm::request() const {
    // The password goes exactly as typed: spaces may be part of it.
    return {{QStringLiteral("email"), normalizedEmail()},
            {QStringLiteral("full_name"), fullName.trimmed()},
            {QStringLiteral("role"), role},
            {QStringLiteral("password"), password}};
}

QVariantList InviteForm::roleOptions() {
    const auto option = [](const char *value, const char *label) {
        return QVariantMap{{QStringLiteral("value"), QString::fromLatin1(value)},
                           {QStringLiteral("label"), QString::fromLatin1(label)}};
    };
    return {option("admin", "Admin"), option("manager", "Manager"), option("staff", "Staff")};
}

} // namespace tavel::admin
