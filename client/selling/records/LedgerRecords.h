#pragma once

#include "core/Money.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tavel::selling {

/// One line of a party's statement of account. Amounts arrive as numbers or numeric texts; an
/// absent or unreadable one is 0.
struct LedgerEntry {
    QString id;
    /// A date or date-time text, as received.
    QString entryDate;
    QString referenceType;
    QString description;
    core::Money debit;
    core::Money credit;
    /// The party's balance after this entry; positive when the party owes the shop.
    core::Money runningBalance;

    static LedgerEntry fromJson(const QJsonObject &json);
};

/// The statement answer: its entries in the order received, and how many entries the period
/// holds in all when the back end says so (`pagination.total`).
struct LedgerStatement {
    QList<LedgerEntry> entries;
    std::optional<qint64> total;

    /// nullopt when the answer is not a JSON object.
    static std::optional<LedgerStatement> fromJson(const QJsonValue &answer);
};

/// The all-time figures of a party's ledger (the summary answer's `data`).
struct LedgerSummary {
    core::Money totalDebit;
    core::Money totalCredit;
    core::Money closingBalance;
    qint64 entryCount = 0;

    /// nullopt when the answer has no `data` object.
    static std::optional<LedgerSummary> fromJson(const QJsonValue &answer);
};

/// The body of POST /api/v1/party-ledger/opening-balance.
struct OpeningBalanceRequest {
    QString partyType;
    QString partyId;
    /// Positive when the party owes the shop, negative when the shop owes the party; 0 allowed.
    core::Money balance;
    /// YYYY-MM-DD.
    QString asOfDate;

    QJsonObject toJson() const;

    friend bool operator==(const OpeningBalanceRequest &, const OpeningBalanceRequest &) = default;
};

} // namespace tavel::selling
