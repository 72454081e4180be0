/*
 * Implements the party ledger service over the session's API client and hands out one instance per
 * session. Each method builds its path with the ledger's address rules and delegates to a free
 * coroutine that holds only the client pointer; the summary's path is the statement path plus
 * "/summary". of() returns the service the session already keeps, and otherwise creates the real
 * one and gives the session ownership of it.
 */
#include "PartyLedgerService.h"

#include "PartyLedger.h"
#include "PaymentsApi.h"
#include "core/ApiClient.h"
#include "core/Session.h"

namespace tavel::selling {

namespace {

// Free coroutines over the client, so that nothing of the service is touched after a suspension.

QCoro::Task<LedgerStatement> fetchStatement(core::ApiClient *api, QString path, QString from,
                                            QString to, int limit) {
    // A bound is sent only when it is non-empty, so an empty one leaves the period open on that
    // side. The limit is always sent.
    core::QueryParams params;
    if (!from.isEmpty())
        params.append({QStringLiteral("from"), from});
    if (!to.isEmpty())
        params.append({QStringLiteral("to"), to});
    params.append({QStringLiteral("limit"), limit});
    const QJsonValue answer = co_await api->get(path, std::move(params));
    std::optional<LedgerStatement> statement = LedgerStatement::fromJson(answer);
    // An answer that does not parse as a statement fails the task. For the summary, an unreadable
    // answer becomes nullopt instead.
    if (!statement)
        throw core::ClientError(QStringLiteral("The server sent an answer that could not be read"));
    co_return std::move(*statement);
}

QCoro::Task<std::optional<LedgerSummary>> fetchSummary(core::ApiClient *api, QString path) {
    const QJsonValue answer = co_await api->get(path);
    co_return LedgerSummary::fromJson(answer);
}

QCoro::Task<> postOpeningBalance(core::ApiClient *api, OpeningBalanceRequest request) {
    co_await api->post(QStringLiteral("/api/v1/party-ledger/opening-balance"),
                       QJsonValue(request.toJson()));
}

class SessionPartyLedgerService final : public PartyLedgerService {
public:
    explicit SessionPartyLedgerService(core::Session &session)
        : m_api(&session.api()) {}

    QCoro::Task<LedgerStatement> statement(QString partyType, QString partyId, QString from,
                                           QString to, int limit) override {
        return fetchStatement(m_api, ledger::statementPath(partyType, partyId), std::move(from),
                              std::move(to), limit);
    }
    QCoro::Task<std::optional<LedgerSummary>> summary(QString partyType,
                                                      QString partyId) override {
        return fetchSummary(m_api,
                            ledger::statementPath(partyType, partyId) + QStringLiteral("/summary"));
    }
    QCoro::Task<> setOpeningBalance(OpeningBalanceRequest request) override {
        return postOpeningBalance(m_api, std::move(request));
    }
    QCoro::Task<std::optional<CustomerRecord>> customer(QString id) override {
        // The customer look-up reuses PaymentsApi, which turns a not-found answer into nullopt.
        return PaymentsApi(*m_api).customer(std::move(id));
    }

private:
    core::ApiClient *m_api;
};

} // namespace

PartyLedgerService *PartyLedgerService::of(core::Session *session) {
    if (!session)
        return nullptr;
    // A service already added to the session, such as a test's fake, takes precedence over making
    // the real one.
    if (auto *kept = session->service<PartyLedgerService>())
        return kept;
    auto service = std::make_unique<SessionPartyLedgerService>(*session);
    // The raw pointer is taken before ownership moves to the session, which then keeps the service
    // for later calls.
    PartyLedgerService *made = service.get();
    session->addService(std::move(service));
    return made;
}

} // namespace tavel::selling
