#pragma once

#include "ReturnRecords.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>

#include <optional>

namespace tavel::core {
class Session;
}

namespace tavel::selling {

/// What the returns screen asks of the back end. The session keeps one (see of()); the real one
/// goes through the session's API client and, for returns, its offline services, and a test
/// keeps a fake in its session instead.
///
/// The tasks must not depend on the service once started: a return the cashier confirmed is
/// carried on by the session's offline services even when the screen that asked is gone.
class ReturnsService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// The sale with this invoice number (trimmed), or none when the back end knows none (404, or
    /// an answer whose `success` is not true). Other failures are raised.
    virtual QCoro::Task<std::optional<LookedUpSale>> lookup(QString invoice) = 0;
    /// Sends a return through queue-or-send: the back end's answer; OfflineQueued when the queue
    /// holds it for the sync engine; ApiError when the back end refused it. A return that reached
    /// the back end is reported as "return" on the session's data-changed signal, whether or not
    /// the screen is still there to hear the answer.
    virtual QCoro::Task<QJsonValue> submitReturn(QJsonObject payload) = 0;
    /// The past returns, newest first; an answer without `returns` is an empty list. Failures are
    /// raised.
    virtual QCoro::Task<QList<ReturnRow>> history(ReturnFilter filter) = 0;

    /// The service the session keeps: a test's fake when it added one (Session::addService),
    /// else the real one, made and kept by the session on first use. Null without a session.
    static ReturnsService *of(core::Session *session);
};

} // namespace tavel::selling
