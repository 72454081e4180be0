#pragma once

#include "BankRecord.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>

namespace tavel::core {
class Session;
}

namespace tavel::admin {

/// What the bank reconciliation screen asks of the back end. The session keeps one (see of());
/// a test keeps a fake instead. Failures are raised (ApiError).
class BankService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<QStringList> accounts() = 0;
    /// The entries of `account` (all when empty) in `status` (all when empty), at most
    /// listLimit.
    virtual QCoro::Task<QList<BankTransaction>> transactions(QString account, QString status) = 0;
    virtual QCoro::Task<BankSummary> summary(QString account) = 0;
    /// Sends a statement's text for `account`.
    virtual QCoro::Task<StatementImport> importStatement(QString account, QString text) = 0;
    /// Matches the unmatched entries of `account` (all when empty): how many were matched.
    virtual QCoro::Task<int> reconcile(QString account) = 0;
    virtual QCoro::Task<> exclude(QString id) = 0;
    /// Adds an account entered by hand (BankAccountForm::body()).
    virtual QCoro::Task<> addAccount(QJsonObject body) = 0;

    static constexpr int listLimit = 200;

    static BankService *of(core::Session *session);
};

} // namespace tavel::admin
