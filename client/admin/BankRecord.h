#pragma once

#include "core/Money.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QList>

#include <optional>
#include <utility>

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
    int duplicates = 0;       ///< entries already kept from an earlier import
    int skipped = 0;          ///< rows that are no transaction (totals, balances, notes)
    QList<int> unreadable;    ///< lines that look like transactions but could not be read
};

/// A bank account entered by hand, as its form holds it.
struct BankAccountForm {
    QString name;
    QString bank;
    QString lastFour;
    QString openingBalance;

    /// Why the form cannot be sent; empty when it can.
    QString problem() const;
    /// The request: `name`, and `bank`, `last_four` and `opening_balance` (rupees) when given.
    QJsonObject body() const;
};

namespace bank {

/// The badge tone of a match state: unmatched error, matched success, manual info, else neutral.
QString statusTone(const QString &status);
/// "₹" and two decimals for an amount above zero; "—" otherwise.
QString shownAmount(core::Money amount);

/// The toast after an import: what was taken in, what was already there, and the lines the
/// back end could not read, by number (the first ten); a warning when there are such lines.
std::pair<QString, QString> importMessage(const StatementImport &result);

/// The largest statement file read.
inline constexpr qint64 maxStatementBytes = 2 * 1024 * 1024;

/// A statement file's text, or why it cannot be read. A byte-order mark decides the encoding
/// (banks give out .txt files in UTF-16); without one the bytes are UTF-8, or UTF-16 when every
/// other byte is zero, or else Windows' Western code page, which older bank exports use. An
/// Excel workbook (the binary .xls or .xlsx, not the text some banks name .xls) is refused with
/// what to do instead.
struct StatementText {
    QString text;
    QString error;
};
StatementText decodeStatement(const QByteArray &bytes);
/// Reads and decodes a chosen file, within the size limit.
StatementText readStatement(const QString &path);

} // namespace bank
} // namespace tavel::admin
