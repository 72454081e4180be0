/*
 * Maps each intelligence analysis and the assistant's calls onto the back end's REST paths.
 * SessionIntelligenceService implements IntelligenceService by handing the session's ApiClient to
 * free coroutines. of() creates that service the first time it is asked and gives it to the
 * session to keep. A test's fake, once added to the session, is returned instead.
 */
#include "IntelligenceService.h"

#include "InsightService.h"
#include "core/ApiClient.h"
#include "core/Session.h"

#include <QJsonObject>

namespace tavel::insight {

namespace {

// A name without a path gives an empty string, which fetchAnalysis turns into a thrown
// ClientError.
QString pathOf(const QString &tab) {
    if (tab == u"profit")
        return QStringLiteral("/api/v1/intelligence/profit");
    if (tab == u"inventory")
        return QStringLiteral("/api/v1/intelligence/inventory/health");
    if (tab == u"reorder")
        return QStringLiteral("/api/v1/intelligence/reorder");
    if (tab == u"demand")
        return QStringLiteral("/api/v1/intelligence/demand/trend");
    return {};
}

// Free coroutines over what they need alone, so that nothing of the service is touched after a
// suspension.

QCoro::Task<QJsonValue> fetchAnalysis(core::ApiClient *api, QString tab, QString from, QString to) {
    const QString path = pathOf(tab);
    if (path.isEmpty())
        throw core::ClientError(QString());
    // The demand trend has no period. (No conditional expression over the parameters here: GCC
    // destroys a temporary of one inside a coroutine twice.)
    core::QueryParams params;
    // The demand trend is requested without from/to parameters, while every other analysis gets
    // the period.
    if (tab != u"demand")
        params = periodParams(from, to);
    co_return co_await api->get(path, std::move(params));
}

QCoro::Task<QJsonValue> fetch(core::ApiClient *api, QString path, core::QueryParams params) {
    co_return co_await api->get(std::move(path), std::move(params));
}

QCoro::Task<QJsonValue> post(core::ApiClient *api, QString path, QJsonObject body) {
    co_return co_await api->post(std::move(path), QJsonValue(std::move(body)));
}

// Holds only a reference to the session, which owns this object after addService. Each call hands
// the coroutines the ApiClient pointer, never this object.
class SessionIntelligenceService final : public IntelligenceService {
public:
    explicit SessionIntelligenceService(core::Session &session)
        : m_session(session) {}

    QCoro::Task<QJsonValue> analysis(QString tab, QString from, QString to) override {
        return fetchAnalysis(&m_session.api(), std::move(tab), std::move(from), std::move(to));
    }
    QCoro::Task<QJsonValue> reportsSummary(QString from, QString to) override {
        return fetch(&m_session.api(), QStringLiteral("/api/v1/reports/summary"), periodParams(from, to));
    }
    QCoro::Task<QJsonValue> ask(QString question) override {
        return post(&m_session.api(), QStringLiteral("/api/v1/tavel/query"),
                    QJsonObject{{QStringLiteral("question"), question}});
    }
    // The paging values are sent as decimal query parameters.
    QCoro::Task<QJsonValue> history(int limit, int offset) override {
        core::QueryParams params;
        params.append({QStringLiteral("limit"), QString::number(limit)});
        params.append({QStringLiteral("offset"), QString::number(offset)});
        return fetch(&m_session.api(), QStringLiteral("/api/v1/tavel/history"), std::move(params));
    }

private:
    core::Session &m_session;
};

} // namespace

IntelligenceService *IntelligenceService::of(core::Session *session) {
    if (!session)
        return nullptr;
    // A service the session already keeps, whether a fake or one made earlier, is returned
    // unchanged.
    if (auto *kept = session->service<IntelligenceService>())
        return kept;
    auto service = std::make_unique<SessionIntelligenceService>(*session);
    // The raw pointer is taken before ownership moves into the session.
    IntelligenceService *made = service.get();
    session->addService(std::move(service));
    return made;
}

} // namespace tavel::insight
