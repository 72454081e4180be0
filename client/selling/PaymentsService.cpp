/*
 * Provides the PaymentsService a session holds. of() returns the one already stored in the
 * session, or makes a SessionPaymentsService over the session's API client, gives the session
 * ownership of it, and returns a plain pointer to it. The real service passes each call unchanged
 * to a PaymentsApi.
 */
#include "PaymentsService.h"

#include "PaymentsApi.h"
#include "core/Session.h"

namespace tavel::selling {

namespace {

/// The payments screen's calls over the session's API client.
class SessionPaymentsService final : public PaymentsService {
public:
    explicit SessionPaymentsService(core::Session &session)
        : m_api(session.api()) {}

    QCoro::Task<ReceivablesAnswer> receivables() override { return m_api.receivables(); }
    QCoro::Task<PayablesAnswer> payables() override { return m_api.payables(); }
    QCoro::Task<QJsonValue> recordPayment(PaymentRequest request) override {
        return m_api.recordPayment(std::move(request));
    }

private:
    PaymentsApi m_api;
};

} // namespace

PaymentsService *PaymentsService::of(core::Session *session) {
    if (!session)
        return nullptr;
    if (auto *kept = session->service<PaymentsService>())
        return kept;
    auto service = std::make_unique<SessionPaymentsService>(*session);
    // The pointer is taken before the unique_ptr moves into the session, which owns the service
    // from then on.
    PaymentsService *made = service.get();
    session->addService(std::move(service));
    return made;
}

} // namespace tavel::selling
