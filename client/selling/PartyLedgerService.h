#pragma once

#include "selling/records/CustomerRecord.h"
#include "selling/records/LedgerRecords.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

namespace tavel::core {
class Session;
}

namespace tavel::selling {

/// What the party ledger asks of the back end. The session keeps one (see of()); the real one
/// goes through the session's API client, and a test keeps a fake in its session instead.
class PartyLedgerService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// The entries of the period (`from`, `to`: YYYY-MM-DD, each left out when empty), at most
    /// `limit` of them. Failures are raised.
    virtual QCoro::Task<LedgerStatement> statement(QString partyType, QString partyId,
                                                   QString from, QString to, int limit) = 0;
    /// The all-time figures; nullopt when the answer carries none. Failures are raised.
    virtual QCoro::Task<std::optional<LedgerSummary>> summary(QString partyType,
                                                              QString partyId) = 0;
    /// Sets the party's opening balance. Failures are raised.
    virtual QCoro::Task<> setOpeningBalance(OpeningBalanceRequest request) = 0;
    /// The customer's record; nullopt when the back end does not know it. Failures are raised.
    virtual QCoro::Task<std::optional<CustomerRecord>> customer(QString id) = 0;

    /// The service the session keeps: a test's fake when it added one, else the real one, made
    /// and kept by the session on first use. Null without a session.
    static PartyLedgerService *of(core::Session *session);
};

} // namespace tavel::selling
