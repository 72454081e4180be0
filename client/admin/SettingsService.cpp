#include "SettingsService.h"

#include "core/ApiClient.h"
#include "core/ApiError.h"
#include "core/Session.h"

namespace tavel::admin {

namespace {

const QString kPath = QStringLiteral("/api/v1/tenant/settings");

// An answer without a record in `data` would store an empty record and show every default as if
// it were saved; it is a failure instead.
QJsonObject recordOf(const QJsonValue &answer) {
    const QJsonValue data = answer.toObject().value(u"data");
    if (!data.isObject())
        throw core::ClientError(QStringLiteral("The server's answer has no settings record"));
    return data.toObject();
}

QCoro::Task<QJsonObject> fetch(core::ApiClient *api) {
    co_return recordOf(co_await api->get(kPath));
}

QCoro::Task<QJsonObject> store(core::ApiClient *api, QJsonObject record) {
    co_return recordOf(co_await api->put(kPath, QJsonValue(record)));
}

class SessionSettingsService final : public SettingsService {
public:
    explicit SessionSettingsService(core::Session &session)
        : m_session(session) {}

    QCoro::Task<QJsonObject> load() override { return fetch(&m_session.api()); }
    QCoro::Task<QJsonObject> save(QJsonObject record) override {
        return store(&m_session.api(), std::move(record));
    }

private:
    core::Session &m_session;
};

} // namespace

SettingsService *SettingsService::of(core::Session *session) {
    if (!session)
        return nullptr;
    if (auto *kept = session->service<SettingsService>())
        return kept;
    auto service = std::make_unique<SessionSettingsService>(*session);
    SettingsService *made = service.get();
    session->addService(std::move(service));
    return made;
}

} // namespace tavel::admin
