#pragma once

#include "TeamMember.h"
#include "core/RowModel.h"
#include "core/Session.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tavel::admin {

/// The team screen: the business's members with their roles and whether they may sign in, and
/// the dialog that invites a new one.
///
/// The view calls load() when it opens, setRole(row, role) when a row's role is chosen,
/// toggleStatus(row) on a row's Activate/Deactivate, openInvite() on "+ Invite User", sets the
/// four fields as they are typed, and calls invite() on "Add Member" and cancelInvite() on
/// Cancel. A failed role or status change opens the blocking message (`alertText`), which the
/// view closes with dismissAlert().
class TeamController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        tavel::core::Session *session READ session WRITE setSession NOTIFY sessionChanged REQUIRED)
    /// The members (a RowModel). Columns: id, name, email, role, roleTone, locked, you, status,
    /// active, lastLogin, action.
    Q_PROPERTY(QObject *members READ membersObject CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool hasMembers READ hasMembers NOTIFY hasMembersChanged)
    /// The banner above the table after a failed load; empty when there is none.
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadErrorChanged)
    Q_PROPERTY(QVariantList roleOptions READ roleOptions CONSTANT)
    Q_PROPERTY(QString alertText READ alertText NOTIFY alertChanged)

    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY dialogChanged)
    Q_PROPERTY(bool inviting READ inviting NOTIFY invitingChanged)
    Q_PROPERTY(QString dialogError READ dialogError NOTIFY dialogErrorChanged)
    Q_PROPERTY(QString fullName READ fullName WRITE setFullName NOTIFY formChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY formChanged)
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY formChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged)

public:
    explicit TeamController(QObject *parent = nullptr);
    ~TeamController() override;

    core::Session *session() const { return m_session; }
    void setSession(core::Session *session);

    core::RowModel<TeamMember> *members() { return &m_members; }
    QObject *membersObject() { return &m_members; }
    bool loading() const { return m_members.loading(); }
    bool hasMembers() const { return !m_members.isEmpty(); }
    QString loadError() const { return m_loadError; }
    static QVariantList roleOptions() { return InviteForm::roleOptions(); }
    QString alertText() const { return m_alert; }

    bool dialogOpen() const { return m_dialogOpen; }
    bool inviting() const { return m_inviting; }
    QString dialogError() const { return m_dialogError; }
    const InviteForm &form() const { return m_form; }
    QString fullName() const { return m_form.fullName; }
    void setFullName(const QString &v) { setField(m_form.fullName, v); }
    QString email() const { return m_form.email; }
    void setEmail(const QString &v) { setField(m_form.email, v); }
    QString role() const { return m_form.role; }
    void setRole(const QString &v) { setField(m_form.role, v); }
    QString password() const { return m_form.password; }
    void setPassword(const QString &v) { setField(m_form.password, v); }

    Q_INVOKABLE void load();
    Q_INVOKABLE void changeRole(int row, const QString &role);
    Q_INVOKABLE void toggleStatus(int row);
    Q_INVOKABLE void dismissAlert();
    Q_INVOKABLE void openInvite();
    Q_INVOKABLE void cancelInvite();
    Q_INVOKABLE void invite();

signals:
    void sessionChanged();
    void loadingChanged();
    void hasMembersChanged();
    void loadErrorChanged();
    void alertChanged();
    void dialogChanged();
    void invitingChanged();
    void dialogErrorChanged();
    void formChanged();

private:
    QString selfId() const;
    void setField(QString &field, const QString &value);
    void setLoadError(const QString &text);
    void setDialogError(const QString &text);
    void setAlert(const QString &text);
    /// A member who may be changed from this screen, or none.
    std::optional<TeamMember> changeable(int row) const;

    QPointer<core::Session> m_session;
    core::RowModel<TeamMember> m_members;
    QString m_loadError;
    QString m_alert;
    bool m_dialogOpen = false;
    bool m_inviting = false;
    QString m_dialogError;
    InviteForm m_form;
};

} // namespace tavel::admin
