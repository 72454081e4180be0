#include "TeamController.h"

#include "TeamService.h"
#include "core/AppStore.h"

namespace tavel::admin {

TeamController::TeamController(QObject *parent)
    : QObject(parent)
    , m_members({
          {"id", [](const TeamMember &m) { return m.id; }},
          {"name", [](const TeamMember &m) { return m.fullName; }},
          {"email", [](const TeamMember &m) { return m.email; }},
          {"role", [](const TeamMember &m) { return m.role; }},
          {"roleTone", [](const TeamMember &m) { return TeamMember::roleTone(m.role); }},
          {"locked", [this](const TeamMember &m) { return m.locked(selfId()); }},
          {"you", [this](const TeamMember &m) { return m.id == selfId(); }},
          {"status",
           [](const TeamMember &m) {
               return m.isActive ? QStringLiteral("Active") : QStringLiteral("Inactive");
           }},
          {"active", [](const TeamMember &m) { return m.isActive; }},
          {"lastLogin", [](const TeamMember &m) { return m.lastLoginText(); }},
          {"action",
           [](const TeamMember &m) {
               return m.isActive ? QStringLiteral("Deactivate") : QStringLiteral("Activate");
           }},
      }) {
    m_members.setEmptyMessage(QStringLiteral("No team members found"));
    connect(&m_members, &core::RowModelBase::loadingChanged, this,
            &TeamController::loadingChanged);
    connect(&m_members, &core::RowModelBase::countChanged, this,
            &TeamController::hasMembersChanged);
}

TeamController::~TeamController() = default;

void TeamController::setSession(core::Session *session) {
    if (m_session == session)
        return;
    m_session = session;
    emit sessionChanged();
}

QString TeamController::selfId() const {
    if (!m_session)
        return {};
    const auto &user = m_session->store()->currentUser();
    return user ? user->id : QString();
}

void TeamController::setField(QString &field, const QString &value) {
    if (field == value)
        return;
    field = value;
    emit formChanged();
}

void TeamController::setLoadError(const QString &text) {
    if (m_loadError == text)
        return;
    m_loadError = text;
    emit loadErrorChanged();
}

void TeamController::setDialogError(const QString &text) {
    if (m_dialogError == text)
        return;
    m_dialogError = text;
    emit dialogErrorChanged();
}

void TeamController::setAlert(const QString &text) {
    if (m_alert == text)
        return;
    m_alert = text;
    emit alertChanged();
}

void TeamController::load() {
    TeamService *service = TeamService::of(m_session);
    if (!service)
        return;
    // A failed load keeps the list shown before it; a good one clears the banner.
    m_members.loads().start(service->listMembers(), this,
                            [this](core::Outcome<QList<TeamMember>> outcome) {
                                if (!outcome.ok()) {
                                    setLoadError(core::messageOr(
                                        *outcome.failure,
                                        QStringLiteral("Failed to load team members")));
                                    return;
                                }
                                setLoadError({});
                                m_members.reset(std::move(*outcome.value));
                            });
}

std::optional<TeamMember> TeamController::changeable(int row) const {
    if (row < 0 || row >= m_members.count())
        return std::nullopt;
    const TeamMember &member = m_members.at(row);
    if (member.locked(selfId()))
        return std::nullopt;
    return member;
}

void TeamController::changeRole(int row, const QString &role) {
    TeamService *service = TeamService::of(m_session);
    const auto member = changeable(row);
    if (!service || !member || member->role == role)
        return;
    core::runGuarded(service->changeRole(member->id, role), this,
                     [this](core::Outcome<void> outcome) {
                         if (!outcome.ok())
                             setAlert(core::messageOr(*outcome.failure,
                                                      QStringLiteral("Failed to change role")));
                         // A refused change puts the row's drop-down back as well.
                         load();
                     });
}

void TeamController::toggleStatus(int row) {
    TeamService *service = TeamService::of(m_session);
    const auto member = changeable(row);
    if (!service || !member)
        return;
    core::runGuarded(service->changeStatus(member->id, !member->isActive), this,
                     [this](core::Outcome<void> outcome) {
                         if (!outcome.ok()) {
                             setAlert(core::messageOr(*outcome.failure,
                                                      QStringLiteral("Failed to change status")));
                             return;
                         }
                         load();
                     });
}

void TeamController::dismissAlert() {
    setAlert({});
}

void TeamController::openInvite() {
    if (m_dialogOpen)
        return;
    m_dialogOpen = true;
    emit dialogChanged();
}

void TeamController::cancelInvite() {
    if (!m_dialogOpen || m_inviting)
        return;
    m_dialogOpen = false;
    setDialogError({});
    // The name, e-mail and role wait for the next opening; a temporary password does not stay
    // behind in a closed dialog.
    setField(m_form.password, QString());
    emit dialogChanged();
}

void TeamController::invite() {
    TeamService *service = TeamService::of(m_session);
    if (!service || !m_dialogOpen || m_inviting)
        return;
    if (const QString problem = m_form.problem(); !problem.isEmpty()) {
        setDialogError(problem);
        return;
    }
    setDialogError({});
    m_inviting = true;
    emit invitingChanged();
    core::runGuarded(service->invite(m_form.request()), this,
                     [this](core::Outcome<void> outcome) {
                         m_inviting = false;
                         emit invitingChanged();
                         if (!outcome.ok()) {
                             setDialogError(core::messageOr(*outcome.failure,
                                                            QStringLiteral("Failed to invite user")));
                             return;
                         }
                         m_dialogOpen = false;
                         m_form = {};
                         emit formChanged();
                         emit dialogChanged();
                         load();
                     });
}

} // namespace tavel::admin
