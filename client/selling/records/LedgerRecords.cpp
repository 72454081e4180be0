/*
 * Reads the party-ledger answers from JSON and writes the opening-balance request body. Every
 * amount goes through amount(), which turns what the core number reader gives into Money by
 * rupees. Counts are read as doubles and kept only when finite and within range.
 */
#include "LedgerRecords.h"

#include "core/JsonRead.h"

#include <QJsonArray>

#include <cmath>

namespace tavel::selling {

namespace {

core::Money amount(const QJsonObject &json, const char *key) {
    return core::Money::fromRupees(core::json::number(json.value(QLatin1String(key))));
}

} // namespace

LedgerEntry LedgerEntry::fromJson(const QJsonObject &json) {
    LedgerEntry entry;
    entry.id = core::json::text(json.value(u"id"));
    entry.entryDate = core::json::text(json.value(u"entry_date"));
    entry.referenceType = core::json::text(json.value(u"reference_type"));
    entry.description = core::json::text(json.value(u"description"));
    entry.debit = amount(json, "debit");
    entry.credit = amount(json, "credit");
    entry.runningBalance = amount(json, "running_balance");
    return entry;
}

std::optional<LedgerStatement> LedgerStatement::fromJson(const QJsonValue &answer) {
    if (!answer.isObject())
        return std::nullopt;
    const QJsonObject object = answer.toObject();
    LedgerStatement statement;
    // Elements of `data` that are not objects are skipped; a missing or non-array `data` gives no
    // entries, not a failure.
    for (const QJsonValue &entry : object.value(u"data").toArray())
        if (entry.isObject())
            statement.entries.append(LedgerEntry::fromJson(entry.toObject()));
    // The NaN fallback leaves total unset when `pagination.total` is missing; 42 gives 42, while
    // -1, 1e15 or a non-number leave it unset.
    const double total = core::json::number(
        object.value(u"pagination").toObject().value(u"total"), std::nan(""));
    if (std::isfinite(total) && total >= 0 && total < 1e15)
        statement.total = qint64(total);
    return statement;
}

std::optional<LedgerSummary> LedgerSummary::fromJson(const QJsonValue &answer) {
    // On a non-object answer toObject() gives an empty object, so `data` is undefined and the
    // check below returns nullopt.
    const QJsonValue data = answer.toObject().value(u"data");
    if (!data.isObject())
        return std::nullopt;
    const QJsonObject json = data.toObject();
    LedgerSummary summary;
    summary.totalDebit = amount(json, "total_debit");
    summary.totalCredit = amount(json, "total_credit");
    summary.closingBalance = amount(json, "closing_balance");
    const double count = core::json::number(json.value(u"entry_count"));
    // A missing, negative or out-of-range count becomes 0 instead of failing the whole summary;
    // 3.7 is cut to 3.
    summary.entryCount = std::isfinite(count) && count > 0 && count < 1e15 ? qint64(count) : 0;
    return summary;
}

QJsonObject OpeningBalanceRequest::toJson() const {
    // The balance goes out as a plain rupee number, so its sign carries who owes whom.
    return {{QStringLiteral("party_type"), partyType},
            {QStringLiteral("party_id"), partyId},
            {QStringLiteral("balance"), balance.rupees()},
            {QStringLiteral("as_of_date"), asOfDate}};
}

} // namespace tavel::selling
