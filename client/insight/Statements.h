#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

namespace tavel::insight {

/// One line of an accounting statement, whichever statement it came from.
struct AccountLine {
    QString accountCode;
    QString accountName;
    QString accountType;
    double debitTotal = 0;
    double creditTotal = 0;
    double balance = 0;
};

struct TrialBalance {
    QString fromDate;
    QString toDate;
    QList<AccountLine> accounts;
    double totalDebits = 0;
    double totalCredits = 0;
};

struct ProfitAndLoss {
    QString fromDate;
    QString toDate;
    QList<AccountLine> revenue;
    double revenueTotal = 0;
    /// Cost of goods sold, then operating, then financial expenses.
    QList<AccountLine> expenses;
    double expensesTotal = 0;
    /// As the back end worked it out; never recomputed from the totals.
    double netProfit = 0;
};

struct BalanceSheet {
    QString asOfDate;
    QList<AccountLine> assets;
    QList<AccountLine> liabilities;
    QList<AccountLine> equity;
    double assetsTotal = 0;
    double liabilitiesTotal = 0;
    double equityTotal = 0;
    /// Only when the back end said so.
    bool balanced = false;
};

/// The statements read from an answer: its `data` when it has one, else the answer itself.
/// Every number is read with toNumber and is 0 when missing or not a number.
TrialBalance trialBalanceOf(const QJsonValue &answer);
ProfitAndLoss profitAndLossOf(const QJsonValue &answer);
BalanceSheet balanceSheetOf(const QJsonValue &answer);

/// "current_asset" → "Current Asset": each word with a capital first letter.
QString titleWords(const QString &text);

} // namespace tavel::insight
