#include "BankService.h"

#include "core/ApiClient.h"
#include "core/ApiError.h"
#include "core/JsonRead.h"
#include "core/Session.h"

#include <QJsonArray>
#include <QUrl>

namespace tavel::admin {

namespace {

QJsonValue dataOf(const QJsonValue &answer) {
    return answer.toObject().value(u"data");
}

QCoro::Task<QStringList> fetchAccounts(core::ApiClient *api) {
    const QJsonValue answer = co_await api->get(QStringLiteral("/api/v1/bank/accounts"));
    QStringList names;
    for (const QJsonValue &v : dataOf(answer).toArray())
        if (const QString name = core::json::text(v); !name.isEmpty())
            names.append(name);
    co_return names;
}

QCoro::Task<QList<BankTransaction>> fetchTransactions(core::ApiClient *api, QString account,
                                                      QString status) {
    core::QueryParams params;
    if (!account.isEmpty())
        params.append({QStringLiteral("account"), account});
    if (!status.isEmpty())
        params.append({QStringLiteral("status"), status});
    params.append({QStringLiteral("limit"), QString::number(BankService::listLimit)});
    const QJsonValue answer =
        co_await api->get(QStringLiteral("/api/v1/bank/transactions"), std::move(params));
    QList<BankTransaction> list;
    for (const QJsonValue &v : dataOf(answer).toArray())
        if (v.isObject())
            list.append(BankTransaction::fromJson(v.toObject()));
    co_return list;
}

QCoro::Task<BankSummary> fetchSummary(core::ApiClient *api, QString account) {
    core::QueryParams params;
    if (!account.isEmpty())
        params.append({QStringLiteral("account"), account});
    const QJsonValue answer =
        co_await api->get(QStringLiteral("/api/v1/bank/summary"), std::move(params));
    if (!dataOf(answer).isObject())
        throw core::ClientError(QString());
    co_return BankSummary::fromJson(dataOf(answer).toObject());
}

/// The account goes into the query as one encoded value, whatever it holds (spaces, "&", "/").
QString withAccount(const char *path, const QString &account) {
    QString where = QLatin1String(path);
    if (!account.isEmpty())
        where += QStringLiteral("?account=") + QString::fromUtf8(QUrl::toPercentEncoding(account));
    return where;
}

QCoro::Task<StatementImport> postImport(core::ApiClient *api, QString where, QString text) {
    const QJsonValue answer = co_await api->post(where, QJsonValue(text));
    const QJsonObject data = dataOf(answer).toObject();
    StatementImport result;
    result.imported = core::json::optionalWhole(data.value(u"imported")).value_or(0);
    result.duplicates = core::json::optionalWhole(data.value(u"duplicates")).value_or(0);
    result.skipped = core::json::optionalWhole(data.value(u"skipped")).value_or(0);
    for (const QJsonValue &line : data.value(u"unreadable_lines").toArray())
        if (const auto n = core::json::optionalWhole(line))
            result.unreadable << int(*n);
    co_return result;
}

QCoro::Task<int> postReconcile(core::ApiClient *api, QString where) {
    const QJsonValue answer = co_await api->post(where);
    co_return core::json::optionalWhole(dataOf(answer).toObject().value(u"matched")).value_or(0);
}

QCoro::Task<> postExclude(core::ApiClient *api, QJsonObject body) {
    co_await api->post(QStringLiteral("/api/v1/bank/exclude"), QJsonValue(body));
}

QCoro::Task<> postAccount(core::ApiClient *api, QJsonObject body) {
    co_await api->post(QStringLiteral("/api/v1/bank/accounts"), QJsonValue(body));
}

class SessionBankService final : public BankService {
public:
    explicit SessionBankService(core::Session &session)
        : m_session(session) {}

    QCoro::Task<QStringList> accounts() override { return fetchAccounts(&m_session.api()); }
    QCoro::Task<QList<BankTransaction>> transactions(QString account, QString status) override {
        return fetchTransactions(&m_session.api(), std::move(account), std::move(status));
    }
    QCoro::Task<BankSummary> summary(QString account) override {
        return fetchSummary(&m_session.api(), std::move(account));
    }
    QCoro::Task<StatementImport> importStatement(QString account, QString text) override {
        return postImport(&m_session.api(), withAccount("/api/v1/bank/import", account),
                          std::move(text));
    }
    QCoro::Task<int> reconcile(QString account) override {
        return postReconcile(&m_session.api(), withAccount("/api/v1/bank/reconcile", account));
    }
    QCoro::Task<> exclude(QString id) override {
        return postExclude(&m_session.api(), QJsonObject{{QStringLiteral("transaction_id"), id}});
    }
    QCoro::Task<> addAccount(QJsonObject body) override {
        return postAccount(&m_session.api(), std::move(body));
    }

private:
    core::Session &m_session;
};

} // namespace

BankService *BankService::of(core::Session *session) {
    if (!session)
        return nullptr;
    if (auto *kept = session->service<BankService>())
        return kept;
    auto service = std::make_unique<SessionBankService>(*session);
    BankService *made = service.get();
    session->addService(std::move(service));
    return made;
}

} // namespace tavel::admin
