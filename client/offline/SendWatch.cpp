#include "SendWatch.h"

#include <QCoroSignal>

namespace tavel::offline {

QCoro::Task<> watch(std::shared_ptr<SendOutcome> outcome, QCoro::Task<QJsonValue> send) {
    try {
        outcome->answer = co_await std::move(send);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    emit outcome->finished();
}

QCoro::Task<bool> finishedWithin(std::shared_ptr<SendOutcome> outcome,
                                 std::chrono::milliseconds limit) {
    if (outcome->done)
        co_return true;
    const auto finished = co_await qCoro(outcome.get(), &SendOutcome::finished, limit);
    co_return finished.has_value();
}

} // namespace tavel::offline
