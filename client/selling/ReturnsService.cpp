/*
 * Supplies the returns screen's network calls for a session: looking up a sale by invoice, sending
 * a return through the offline queue-or-send path, and fetching past returns with filters. Each
 * call runs as a free coroutine holding only the pointers it needs. ReturnsService::of makes a
 * SessionReturnsService the first time it is asked for a session and hands back the kept one after
 * that.
 */
#include "ReturnsService.h"

#include "core/ApiClient.h"
#include "core/ApiError.h"
#include "core/MutationBus.h"
#include "core/Session.h"
#include "offline/OfflineServices.h"
#include "offline/QueueOrSend.h"

#include <QJsonArray>
#include <QPointer>
#include <QUrl>

namespace tavel::selling {

namespace {

// Free coroutines over what they need alone, so that nothing of the service is touched after a
// suspension.

QCoro::Task<std::optional<LookedUpSale>> fetchLookup(core::ApiClient *api, QString invoice) {
    // The invoice is trimmed and percent-encoded so characters such as '/' or spaces stay inside
    // the single path segment.
    const QString path = QStringLiteral("/api/v1/sales/lookup/") +
                         QString::fromUtf8(QUrl::toPercentEncoding(invoice.trimmed()));
    QJsonValue answer;
    try {
        answer = co_await api->get(path);
    } catch (const core::ApiError &error) {
        // Not found becomes "no sale"; any other API error is rethrown to the caller.
        if (error.isNotFound())
            co_return std::nullopt;
        throw;
    }
    const QJsonObject object = answer.toObject();
    // An answer without success true and a data object also counts as no sale.
    if (object.value(u"success") != QJsonValue(true) || !object.value(u"data").isObject())
        co_return std::nullopt;
    co_return LookedUpSale::fromJson(object.value(u"data").toObject());
}

QCoro::Task<QJsonValue> sendReturn(offline::QueueOrSend *sender, QPointer<core::MutationBus> bus,
                                   QJsonObject payload) {
    QJsonValue answer = co_await sender->submitReturn(std::move(payload));
    // The mutation is announced only after submitReturn completes without throwing; the QPointer
    // skips a bus that no longer exists.
    if (bus)
        bus->emitMutation(QStringLiteral("return"));
    co_return answer;
}

QCoro::Task<QJsonValue> noQueue() {
    // Without offline services (a bare session) a return cannot be sent durably.
    throw core::ClientError(QString());
    co_return QJsonValue();
}

QCoro::Task<QList<ReturnRow>> fetchHistory(core::ApiClient *api, ReturnFilter filter) {
    core::QueryParams params;
    // Empty filters and a limit of 0 or less are left out of the query.
    if (!filter.status.isEmpty())
        params.append({QStringLiteral("status"), filter.status});
    if (!filter.reason.isEmpty())
        params.append({QStringLiteral("reason"), filter.reason});
    if (filter.limit > 0)
        params.append({QStringLiteral("limit"), QString::number(filter.limit)});
    const QJsonValue answer =
        co_await api->get(QStringLiteral("/api/v1/returns"), std::move(params));
    QList<ReturnRow> rows;
    // A missing "returns" array gives an empty list, and entries that are not objects are skipped.
    for (const QJsonValue &row : answer.toObject().value(u"returns").toArray())
        if (row.isObject())
            rows.append(ReturnRow::fromJson(row.toObject()));
    co_return rows;
}

/// The returns screen's calls over the session's API client and offline services.
class SessionReturnsService final : public ReturnsService {
public:
    explicit SessionReturnsService(core::Session &session)
        : m_session(session) {}

    QCoro::Task<std::optional<LookedUpSale>> lookup(QString invoice) override {
        return fetchLookup(&m_session.api(), std::move(invoice));
    }

    QCoro::Task<QJsonValue> submitReturn(QJsonObject payload) override {
        // Looked up at each return: the offline services are kept by the session as this is.
        offline::OfflineServices *offline = offline::OfflineServices::of(&m_session);
        if (!offline)
            return noQueue();
        return sendReturn(&offline->sender(), QPointer<core::MutationBus>(m_session.mutations()),
                          std::move(payload));
    }

    QCoro::Task<QList<ReturnRow>> history(ReturnFilter filter) override {
        return fetchHistory(&m_session.api(), std::move(filter));
    }

private:
    core::Session &m_session;
};

} // namespace

ReturnsService *ReturnsService::of(core::Session *session) {
    if (!session)
        return nullptr;
    // Later calls return the service kept by the session, so each session gets one instance.
    if (auto *kept = session->service<ReturnsService>())
        return kept;
    auto service = std::make_unique<SessionReturnsService>(*session);
    ReturnsService *made = service.get();
    session->addService(std::move(service));
    return made;
}

} // namespace tavel::selling
