#pragma once

#include "ApiError.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>
#include <type_traits>

namespace tavel::core {

/// Why a task failed, in the terms screens act on.
struct Failure {
    QString message;
    int status = 0;              ///< HTTP status; 0 without an answer or for client failures
    std::optional<QString> code; ///< the back end's `code`, or "NETWORK_ERROR"
    QString errorType;           ///< ApiError kinds; empty for failures that are not ApiErrors
    bool apiError = false;       ///< the failure was an ApiError
    bool queued = false;         ///< the operation was queued for later ("OFFLINE_QUEUED")
};

/// The end of a task: its value, or why it failed.
template <typename T> struct Outcome {
    std::optional<T> value;
    std::optional<Failure> failure;
    bool ok() const { return !failure.has_value(); }
};

template <> struct Outcome<void> {
    std::optional<Failure> failure;
    bool ok() const { return !failure.has_value(); }
};

/// The message of the queued signal.
inline const QString offlineQueuedMessage = QStringLiteral("OFFLINE_QUEUED");

namespace detail {

inline Failure failureOf(const ApiError &error) {
    return {error.message(), error.status(), error.code(), error.errorType(), true, false};
}

inline Failure failureOf(const std::exception &error) {
    const QString message = QString::fromUtf8(error.what());
    return {message, 0, std::nullopt, {}, false, message == offlineQueuedMessage};
}

template <typename T, typename Owner, typename Callback>
QCoro::Task<> guard(QCoro::Task<T> task, QPointer<Owner> owner, Callback callback) {
    Outcome<T> outcome;
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            outcome.value = co_await std::move(task);
    } catch (const ApiError &error) {
        outcome.failure = failureOf(error);
    } catch (const ClientError &error) {
        outcome.failure = Failure{error.message(), 0, std::nullopt, {}, false, false};
    } catch (const std::exception &error) {
        outcome.failure = failureOf(error);
    } catch (...) {
        outcome.failure =
            Failure{QStringLiteral("Unknown error"), 0, std::nullopt, {}, false, false};
    }
    // The owner (a screen's controller) may have gone while the task ran: then nobody hears.
    if (owner)
        callback(std::move(outcome));
}

} // namespace detail

/// Runs a service task for a controller: every failure is caught into the outcome, and
/// `callback(Outcome<T>)` runs only while `owner` still exists. Controllers never co_await
/// themselves; they hand each task here.
template <typename T, typename Owner, typename Callback>
void runGuarded(QCoro::Task<T> task, Owner *owner, Callback callback) {
    detail::guard<T, Owner, Callback>(std::move(task), QPointer<Owner>(owner), std::move(callback));
}

} // namespace tavel::core
