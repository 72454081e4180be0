#pragma once

#include <QCoroTask>
#include <QJsonValue>
#include <QObject>

#include <chrono>
#include <exception>
#include <memory>

namespace tavel::offline {

/// How one post ended, kept apart from whoever waits for it. A waiter that gives up at its time
/// limit, or goes away with its owner, stops listening; the late outcome then lands here unread,
/// and the post touches nothing else. Sends are never cancelled.
class SendOutcome : public QObject {
    Q_OBJECT
public:
    bool done = false;
    QJsonValue answer;
    /// Empty when the post succeeded.
    std::exception_ptr error;

signals:
    void finished();
};

/// Runs `send` to its end, whoever still listens, and records how it ended in `outcome`.
QCoro::Task<> watch(std::shared_ptr<SendOutcome> outcome, QCoro::Task<QJsonValue> send);

/// Waits until `outcome` is in or `limit` has passed; false in the second case.
QCoro::Task<bool> finishedWithin(std::shared_ptr<SendOutcome> outcome,
                                 std::chrono::milliseconds limit);

} // namespace tavel::offline
