#pragma once

#include <QCoroTask>
#include <QJsonValue>
#include <QObject>
#include <QString>

namespace tavel::core {
class Session;
}

namespace tavel::insight {

/// What the intelligence screen and the business assistant ask of the back end. The session
/// keeps one (see of()); a test keeps a fake in its session instead. Failures are raised
/// (core::ApiError).
class IntelligenceService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// The whole answer of analysis `tab` ("profit", "inventory", "reorder", "demand") for the
    /// days `from` to `to` (the demand trend has no period).
    virtual QCoro::Task<QJsonValue> analysis(QString tab, QString from, QString to) = 0;
    /// The whole answer of the reports summary of the period.
    virtual QCoro::Task<QJsonValue> reportsSummary(QString from, QString to) = 0;
    /// The assistant's whole answer to a question.
    virtual QCoro::Task<QJsonValue> ask(QString question) = 0;
    /// The whole answer listing the stored exchanges, newest first.
    virtual QCoro::Task<QJsonValue> history(int limit, int offset) = 0;

    /// The service the session keeps: a test's fake when it added one, else the real one, made
    /// and kept by the session on first use. Null without a session.
    static IntelligenceService *of(core::Session *session);
};

} // namespace tavel::insight
