/*
 * Implements the payments calls over the API client: listing customers, fetching one customer,
 * posting a payment, and reading receivables and payables. Each public method forwards to a free
 * coroutine that holds only the client pointer. The calls handle failure differently: the customer
 * list turns every error into an empty list, the single customer turns not-found into nullopt, and
 * the outstanding reads raise when the bytes cannot be parsed.
 */
#include "PaymentsApi.h"

#include "Logging.h"
#include "core/ApiClient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

namespace tavel::selling {

namespace {

// The calls are free coroutines taking the client by pointer, so that nothing of the handle is
// touched after a suspension.

QCoro::Task<QList<CustomerRecord>> fetchCustomers(core::ApiClient *api) {
    QList<CustomerRecord> customers;
    try {
        core::RequestOptions options;
        // A 404 for the list is not reported by the client; any failure still ends in an empty
        // list.
        options.silent404 = true;
        const QJsonValue answer =
            co_await api->get(QStringLiteral("/api/v1/customers"), {}, std::move(options));
        // Entries of the data array that are not objects are skipped.
        for (const QJsonValue &customer : answer.toObject().value(QLatin1String("data")).toArray())
            if (customer.isObject())
                customers.append(CustomerRecord::fromJson(customer.toObject()));
    } catch (const std::exception &error) {
        // The caller carries on with no customers; the reason is only worth a log line.
        qCWarning(lcSelling) << "Failed to load customers:" << error.what();
        // Cleared so that a failure after some records were appended still returns an empty list.
        customers.clear();
    } catch (...) {
        qCWarning(lcSelling) << "Failed to load customers";
        customers.clear();
    }
    co_return customers;
}

QCoro::Task<std::optional<CustomerRecord>> fetchCustomer(core::ApiClient *api, QString id) {
    // The id is percent-encoded so that an id containing "/" stays one path segment.
    const QString path =
        QStringLiteral("/api/v1/customers/") + QString::fromUtf8(QUrl::toPercentEncoding(id));
    try {
        const QJsonValue answer = co_await api->get(path);
        const QJsonValue data = answer.toObject().value(QLatin1String("data"));
        // An answer whose data member is not an object also ends in nullopt.
        if (data.isObject())
            co_return CustomerRecord::fromJson(data.toObject());
    } catch (const core::ApiError &error) {
        // Only not-found becomes nullopt. Other API errors, and exceptions of any other type,
        // reach the caller.
        if (!error.isNotFound())
            throw;
    }
    co_return std::nullopt;
}

QCoro::Task<QJsonValue> postPayment(core::ApiClient *api, PaymentRequest request) {
    const QJsonValue answer =
        co_await api->post(QStringLiteral("/api/v1/payments"), QJsonValue(request.toJson()));
    // Only the answer's data member is returned; it is undefined when the answer has none.
    co_return answer.toObject().value(QLatin1String("data"));
}

template <typename Answer, typename Read>
QCoro::Task<Answer> fetchOutstanding(core::ApiClient *api, QString path, Read read) {
    // Read as bytes: the aging summary's order is only in the text.
    const core::RawAnswer raw = co_await api->getBytes(path);
    // read gets the raw bytes and returns nullopt when they do not parse, which fails the task
    // with a ClientError.
    std::optional<Answer> answer = read(raw.bytes);
    if (!answer)
        throw core::ClientError(QStringLiteral("The server sent an answer that could not be read"));
    co_return std::move(*answer);
}

} // namespace

QCoro::Task<QList<CustomerRecord>> PaymentsApi::listCustomers() const {
    return fetchCustomers(m_api);
}

QCoro::Task<std::optional<CustomerRecord>> PaymentsApi::customer(QString id) const {
    return fetchCustomer(m_api, std::move(id));
}

QCoro::Task<QJsonValue> PaymentsApi::recordPayment(PaymentRequest request) const {
    return postPayment(m_api, std::move(request));
}

QCoro::Task<ReceivablesAnswer> PaymentsApi::receivables() const {
    return fetchOutstanding<ReceivablesAnswer>(
        m_api, QStringLiteral("/api/v1/payments/receivables"), &readReceivables);
}

QCoro::Task<PayablesAnswer> PaymentsApi::payables() const {
    return fetchOutstanding<PayablesAnswer>(m_api, QStringLiteral("/api/v1/payments/payables"),
                                            &readPayables);
}

} // namespace tavel::selling
