#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantList>

#include <optional>

namespace tavel::admin {

/// A member of the business's team as the back end lists it.
struct TeamMember {
    QString id;
    QString fullName;
    QString email;
    QString role;
    bool isActive = false;
    /// When the member last signed in; none when they never did.
    std::optional<QString> lastLoginAt;

    static TeamMember fromJson(const QJsonObject &json);

    /// The owner's row and the signed-in user's own (`selfId`) cannot be changed here.
    bool locked(const QString &selfId) const { return role == u"owner" || id == selfId; }
    /// "Never", or the day of the last sign-in as day/month/year.
    QString lastLoginText() const;
    /// The badge tone of a role: owner accent, admin info, manager success, anything else
    /// neutral.
    static QString roleTone(const QString &role);

    friend bool operator==(const TeamMember &, const TeamMember &) = default;
};

/// The invitation dialog's four fields, as typed.
struct InviteForm {
    QString fullName;
    QString email;
    QString role = QStringLiteral("staff");
    QString password;

    /// Why the form cannot be sent (the dialog's error text); empty when it can. Values are
    /// judged trimmed, and the e-mail must look like one, since sign-in trims and lower-cases it.
    QString problem() const;
    /// The e-mail as the account will know it: trimmed and lower-cased.
    QString normalizedEmail() const;
    /// The body of the invitation.
    QJsonObject request() const;

    /// The roles a member may be given, in order: [{value, label}].
    static QVariantList roleOptions();
};

} // namespace tavel::admin
