#pragma once

#include "selling/records/OutstandingRows.h"
#include "selling/records/PaymentRequest.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QObject>

namespace tavel::core {
class Session;
}

namespace tavel::selling {

/// What the payments screen asks of the back end. The session keeps one (see of()); the real
/// one goes through the session's API client (PaymentsApi), and a test keeps a fake in its
/// session instead.
class PaymentsService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// The open receivables with their aging; failures are raised.
    virtual QCoro::Task<ReceivablesAnswer> receivables() = 0;
    /// The open payables with their aging; failures are raised.
    virtual QCoro::Task<PayablesAnswer> payables() = 0;
    /// Records a payment: the back end's `data`; failures are raised (ApiError).
    virtual QCoro::Task<QJsonValue> recordPayment(PaymentRequest request) = 0;

    /// The service the session keeps: a test's fake when it added one (Session::addService),
    /// else the real one, made and kept by the session on first use. Null without a session.
    static PaymentsService *of(core::Session *session);
};

} // namespace tavel::selling
