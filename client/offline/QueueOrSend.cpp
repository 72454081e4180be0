#include "QueueOrSend.h"

#include "Connectivity.h"
#include "OfflineQueued.h"
#include "QueueStore.h"

#include "core/ApiClient.h"

#include <QLoggingCategory>
#include <QUuid>

Q_DECLARE_LOGGING_CATEGORY(lcSync)

namespace tavel::offline {
namespace {

QString whatIsLost(const QString &action) {
    if (action == u"return")
        return QStringLiteral("this return");
    if (action == u"purchase")
        return QStringLiteral("this purchase");
    if (action == u"adjustment")
        return QStringLiteral("this stock adjustment");
    return QStringLiteral("this sale");
}

} // namespace

QString newIdempotencyKey() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

std::optional<Operation> Operation::forAction(const QString &action) {
    if (action == u"sale")
        return Operation{action, QStringLiteral("/api/v1/sales"), true};
    if (action == u"return")
        return Operation{action, QStringLiteral("/api/v1/returns"), false};
    if (action == u"purchase")
        return Operation{action, QStringLiteral("/api/v1/purchases"), true};
    if (action == u"adjustment")
        return Operation{action, QStringLiteral("/api/v1/adjustments"), false};
    return std::nullopt;
}

QueueOrSend::QueueOrSend(core::ApiClient &api, QueueStore &queue, Connectivity &connectivity)
    : m_api(api)
    , m_queue(queue)
    , m_connectivity(connectivity) {}

QString QueueOrSend::enqueue(const Operation &operation, const QJsonObject &payload) {
    QString id;
    try {
        id = m_queue.enqueue(operation.action, payload);
    } catch (const QueueError &error) {
        qCWarning(lcSync) << "Queuing a" << operation.action << "failed:" << error.message();
        if (m_queueListener)
            m_queueListener(false);
        // The storage's own words mean nothing at the counter; what matters is that nothing
        // was kept.
        throw QueueError(QStringLiteral("Offline storage is unavailable: %1 cannot be saved for "
                                        "later")
                             .arg(whatIsLost(operation.action)));
    }
    if (m_queueListener)
        m_queueListener(true);
    return id;
}

QCoro::Task<QJsonValue> QueueOrSend::submit(Operation operation, QJsonObject payload,
                                            SubmitOptions options) {
    if (!options.skipQueue && !m_connectivity.isOnline())
        throw OfflineQueued(enqueue(operation, payload));

    QJsonValue answer;
    bool unanswered = false;
    try {
        answer = co_await m_api.post(operation.path, payload);
    } catch (const core::ApiError &error) {
        // Status 0: no answer at all. Anything else is the back end's word and goes to the caller.
        if (error.status() != 0 || options.skipQueue)
            throw;
        unanswered = true;
    }
    if (unanswered) {
        m_connectivity.reportUnreachable();
        throw OfflineQueued(enqueue(operation, payload));
    }
    co_return operation.answerData ? answer.toObject().value(u"data") : answer;
}

QCoro::Task<bool> QueueOrSend::hasToken() {
    const std::optional<QString> token = co_await m_api.tokens().token();
    co_return token.has_value();
}

QCoro::Task<QJsonValue> QueueOrSend::submitSale(QJsonObject payload, SubmitOptions options) {
    return submit(*Operation::forAction(QStringLiteral("sale")), std::move(payload), options);
}

QCoro::Task<QJsonValue> QueueOrSend::submitReturn(QJsonObject payload, SubmitOptions options) {
    return submit(*Operation::forAction(QStringLiteral("return")), std::move(payload), options);
}

QCoro::Task<QJsonValue> QueueOrSend::submitPurchase(QJsonObject payload, SubmitOptions options) {
    return submit(*Operation::forAction(QStringLiteral("purchase")), std::move(payload), options);
}

QCoro::Task<QJsonValue> QueueOrSend::submitAdjustment(QJsonObject payload, SubmitOptions options) {
    return submit(*Operation::forAction(QStringLiteral("adjustment")), std::move(payload), options);
}

} // namespace tavel::offline
