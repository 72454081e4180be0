#pragma once

#include "core/Money.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tavel::admin {

/// One bank statement entry as the back end lists it.
struct BankTransaction {
    QString id;
    QString date;
    QString description;
    QString reference;
    core::Money credit;
    core::Money debit;
    std::optional<core::Money> balance;
    QString matchStatus;

    static BankTransaction fromJson(const QJsonObject &json);

    bool isUnmatched() const { return matchStatus == u"unmatched"; }
};

/// The reconciliation figures of the chosen account (or all).
struct BankSummary {
    int total = 0;
    int matched = 0;
    int unmatched = 0;
    int excluded = 0;
    core::Money unmatchedCredit;

    static BankSummary fromJson(const QJsonObject &json);
};

/// What an import took in.
struct StatementImport {
    int imported = 0;
    int duplicates = 0;
};

namespace bank {

/// The badge tone of a match state: unmatched error, matched success, manual info, else neutral.
QString statusTone(const QString &status);
/// "₹" and two decimals for an amount above zero; "—" otherwise.
QString shownAmount(core::Money amount);

/// The largest statement file read.
inline constexpr qint64 maxStatementBytes = 2 * 1024 * 1024;

/// A statement file's text, or why it cannot be read. A byte-order mark decides the encoding
/// (banks give out .txt files in UTF-16); without one the bytes are UTF-8, or UTF-16 when every
/// other byte is zero, or else Windows' Western code page, which older bank exports use.
struct StatementText {
    QString text;
    QString error;
};
StatementText decodeStatement(const QByteArray &bytes);
/// Reads and decodes a chosen file, within the size limit.
StatementText readStatement(const QString &path);

} // namespace bank
} // namespace tavel::admin
