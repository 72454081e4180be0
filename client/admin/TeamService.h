#pragma once

#include "TeamMember.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>

namespace tavel::core {
class Session;
}

namespace tavel::admin {

/// What the team screen asks of the back end. The session keeps one (see of()); a test may keep
/// another in its place. Failures are raised (ApiError).
class TeamService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// The business's members in the order received.
    virtual QCoro::Task<QList<TeamMember>> listMembers() = 0;
    virtual QCoro::Task<> invite(QJsonObject body) = 0;
    virtual QCoro::Task<> changeRole(QString id, QString role) = 0;
    virtual QCoro::Task<> changeStatus(QString id, bool active) = 0;

    /// The service the session keeps: one added by a test, else the real one, made on first
    /// use. Null without a session.
    static TeamService *of(core::Session *session);
};

} // namespace tavel::admin
