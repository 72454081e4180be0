#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>

namespace tavel::core {
class ApiClient;
}

namespace tavel::offline {

class Connectivity;
class QueueStore;

/// A new random UUID version 4 text, e.g. for a payload's `idempotency_key`. One per user
/// confirmation of a stock-changing operation.
QString newIdempotencyKey();

struct SubmitOptions {
    /// Never queue; post whatever the connection state (the sync engine's replays).
    bool skipQueue = false;
};

/// One of the four stock-changing operations.
struct Operation {
    QString action;  // queue action
    QString path;    // POST path
    bool answerData; // the result is the answer's `data` rather than the whole answer

    /// The operation of a queue action: "sale", "return", "purchase" or "adjustment".
    static std::optional<Operation> forAction(const QString &action);
};

/// Queue-or-send: how the screens send the four stock-changing operations.
///
/// Online, the payload is posted as it stands and the result (the answer's `data` for sales and
/// purchases, the whole answer for returns and adjustments) is returned; a refusal or failure of
/// the back end is passed on unchanged and nothing is queued. Offline, or when the post gets no
/// answer at all (the back end cannot be reached, or the answer was lost), the payload is written
/// to the offline queue and the call fails with OfflineQueued; in the second case Connectivity
/// is told, so the interface works offline until a health check succeeds. Queuing after a lost
/// answer is safe because the back end applies each `idempotency_key` once. When the queue cannot
/// be written the operation fails with a QueueError whose message tells the user that it could
/// not be saved for later; it is never reported as queued.
///
/// The queue listener hears of every attempt to queue, so that the figures shown follow the
/// queue at once.
class QueueOrSend {
public:
    /// Called after each attempt to queue an operation: whether it was stored.
    using QueueListener = std::function<void(bool stored)>;

    QueueOrSend(core::ApiClient &api, QueueStore &queue, Connectivity &connectivity);

    void setQueueListener(QueueListener listener) { m_queueListener = std::move(listener); }

    QCoro::Task<QJsonValue> submitSale(QJsonObject payload, SubmitOptions options = {});
    QCoro::Task<QJsonValue> submitReturn(QJsonObject payload, SubmitOptions options = {});
    QCoro::Task<QJsonValue> submitPurchase(QJsonObject payload, SubmitOptions options = {});
    QCoro::Task<QJsonValue> submitAdjustment(QJsonObject payload, SubmitOptions options = {});

    /// The same for any operation.
    QCoro::Task<QJsonValue> submit(Operation operation, QJsonObject payload,
                                   SubmitOptions options = {});

    /// Whether a token is at hand for the posts (after a sign-out, or a 401, there is none).
    QCoro::Task<bool> hasToken();

private:
    /// Writes the operation to the queue and answers the record's id; throws QueueError.
    QString enqueue(const Operation &operation, const QJsonObject &payload);

    core::ApiClient &m_api;
    QueueStore &m_queue;
    Connectivity &m_connectivity;
    QueueListener m_queueListener;
};

} // namespace tavel::offline
