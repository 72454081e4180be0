#pragma once

// A bank service that answers at once from what the test set, and records the calls.

#include "admin/BankService.h"
#include "core/ApiError.h"

#include <QCoroTask>
#include <QStringList>

namespace tavel::testing {

class FakeBankService : public admin::BankService {
    Q_OBJECT
public:
    QStringList names;
    QList<admin::BankTransaction> rows;
    admin::BankSummary figures;
    admin::StatementImport imported;
    int matched = 0;
    /// Calls made, as "transactions ACCOUNT|STATUS", "summary ACCOUNT", "import ACCOUNT",
    /// "reconcile ACCOUNT", "exclude ID", "add NAME".
    QStringList calls;
    QString failing;

    QCoro::Task<QStringList> accounts() override { return answer(QStringLiteral("accounts"), names); }
    QCoro::Task<QList<admin::BankTransaction>> transactions(QString account, QString status) override {
        calls << QStringLiteral("transactions %1|%2").arg(account, status);
        return answer(QStringLiteral("transactions"), rows);
    }
    QCoro::Task<admin::BankSummary> summary(QString account) override {
        calls << QStringLiteral("summary ") + account;
        return answer(QStringLiteral("summary"), figures);
    }
    QCoro::Task<admin::StatementImport> importStatement(QString account, QString text) override {
        calls << QStringLiteral("import ") + account;
        sentText = text;
        return answer(QStringLiteral("import"), imported);
    }
    QCoro::Task<int> reconcile(QString account) override {
        calls << QStringLiteral("reconcile ") + account;
        return answer(QStringLiteral("reconcile"), matched);
    }
    QCoro::Task<> exclude(QString id) override {
        calls << QStringLiteral("exclude ") + id;
        return done(failing == u"exclude");
    }

    QCoro::Task<> addAccount(QJsonObject body) override {
        calls << QStringLiteral("add ") + body.value(QStringLiteral("name")).toString();
        sentAccount = body;
        const bool fails = failing == u"add";
        if (!fails)
            names << body.value(QStringLiteral("name")).toString();
        return done(fails);
    }

    QString sentText;
    QJsonObject sentAccount;

private:
    template <typename T> QCoro::Task<T> answer(QString kind, T value) {
        const bool fails = failing == kind;
        return reply(fails, std::move(value));
    }
    template <typename T> static QCoro::Task<T> reply(bool fails, T value) {
        if (fails)
            throw core::ApiError(QString(), 500, std::nullopt);
        co_return value;
    }
    static QCoro::Task<> done(bool fails) {
        if (fails)
            throw core::ApiError(QString(), 500, std::nullopt);
        co_return;
    }
};

} // namespace tavel::testing
