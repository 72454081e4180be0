#pragma once

#include "selling/records/CustomerRecord.h"
#include "selling/records/OutstandingRows.h"
#include "selling/records/PaymentRequest.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QList>

#include <optional>

namespace tavel::core {
class ApiClient;
}

namespace tavel::selling {

/// The back-end calls for customers and payments, shared by the payments screen and the point
/// of sale.
///
/// A small handle on the API client: copy it freely. The calls hold only the client, never the
/// handle, so a handle may go (with the screen that made it) while its calls are still running;
/// the client itself must outlive them (it aborts what is still in flight when it goes).
class PaymentsApi {
public:
    explicit PaymentsApi(core::ApiClient &api)
        : m_api(&api) {}

    /// GET /api/v1/customers: the answer's `data` in the order received. Never fails: a 404,
    /// an answer without `data` and every failure give an empty list.
    QCoro::Task<QList<CustomerRecord>> listCustomers() const;

    /// GET /api/v1/customers/{id} (the id percent-encoded): the answer's `data`, or nullopt when
    /// the back end does not know the customer (404) or answers without a record. Other failures
    /// are raised (ApiError).
    QCoro::Task<std::optional<CustomerRecord>> customer(QString id) const;

    /// POST /api/v1/payments: the answer's `data`. Failures are raised (ApiError).
    QCoro::Task<QJsonValue> recordPayment(PaymentRequest request) const;

    /// GET /api/v1/payments/receivables: the rows and the aging summary. Failures are raised
    /// (ApiError; ClientError for a successful answer that is not a JSON object).
    QCoro::Task<ReceivablesAnswer> receivables() const;

    /// GET /api/v1/payments/payables, as receivables().
    QCoro::Task<PayablesAnswer> payables() const;

private:
    core::ApiClient *m_api;
};

} // namespace tavel::selling
