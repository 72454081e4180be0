#include "TeamService.h"

#include "core/ApiClient.h"
#include "core/Session.h"

#include <QJsonArray>
#include <QUrl>

namespace tavel::admin {

namespace {

QString memberPath(const QString &id, const char *what) {
    return QStringLiteral("/api/v1/users/") + QString::fromUtf8(QUrl::toPercentEncoding(id)) +
           QLatin1Char('/') + QLatin1StringView(what);
}

QCoro::Task<QList<TeamMember>> fetchMembers(core::ApiClient *api) {
    const QJsonValue answer = co_await api->get(QStringLiteral("/api/v1/users"));
    QList<TeamMember> members;
    for (const QJsonValue &m : answer.toObject().value(u"data").toArray())
        if (m.isObject())
            members.append(TeamMember::fromJson(m.toObject()));
    co_return members;
}

QCoro::Task<> send(core::ApiClient *api, QByteArray verb, QString path, QJsonObject body) {
    if (verb == "POST")
        co_await api->post(std::move(path), QJsonValue(body));
    else
        co_await api->put(std::move(path), QJsonValue(body));
}

class SessionTeamService final : public TeamService {
public:
    explicit SessionTeamService(core::Session &session)
        : m_session(session) {}

    QCoro::Task<QList<TeamMember>> listMembers() override {
        return fetchMembers(&m_session.api());
    }
    QCoro::Task<> invite(QJsonObject body) override {
        return send(&m_session.api(), "POST", QStringLiteral("/api/v1/users/invite"),
                    std::move(body));
    }
    QCoro::Task<> changeRole(QString id, QString role) override {
        return send(&m_session.api(), "PUT", memberPath(id, "role"),
                    {{QStringLiteral("role"), role}});
    }
    QCoro::Task<> changeStatus(QString id, bool active) override {
        return send(&m_session.api(), "PUT", memberPath(id, "status"),
                    {{QStringLiteral("is_active"), active}});
    }

private:
    core::Session &m_session;
};

} // namespace

TeamService *TeamService::of(core::Session *session) {
    if (!session)
        return nullptr;
    if (auto *kept = session->service<TeamService>())
        return kept;
    auto service = std::make_unique<SessionTeamService>(*session);
    TeamService *made = service.get();
    session->addService(std::move(service));
    return made;
}

} // namespace tavel::admin
