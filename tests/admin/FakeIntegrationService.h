#pragma once

// An integration service that answers at once from what the test set, and records the calls.

#include "admin/IntegrationService.h"
#include "core/ApiError.h"

#include <QCoroTask>
#include <QStringList>

namespace tavel::testing {

class FakeIntegrationService : public admin::IntegrationService {
    Q_OBJECT
public:
    QList<admin::IntegrationRecord> records;
    /// Calls made, as "list", "create NAME SOURCE", "rotate ID", "pause ID"...
    QStringList calls;
    /// The next call of this kind fails with this message ("list", "create", "rotate", "action").
    QString failing;
    int keys = 0;

    QCoro::Task<QList<admin::IntegrationRecord>> list() override {
        calls << QStringLiteral("list");
        const bool fails = take(QStringLiteral("list"));
        return answer(fails, records);
    }
    QCoro::Task<admin::IssuedKey> create(QString name, QString source) override {
        calls << QStringLiteral("create %1 %2").arg(name, source);
        if (take(QStringLiteral("create")))
            return answer(true, admin::IssuedKey{});
        admin::IntegrationRecord r;
        r.id = QString::number(100 + records.size());
        r.name = name;
        r.source = source;
        r.status = QStringLiteral("ACTIVE");
        records.append(r);
        admin::IssuedKey key{newKey(), std::nullopt, r};
        if (!r.isCompanion() && withSecret)
            key.webhookSecret = QStringLiteral("whsec_test");
        return answer(false, key);
    }
    QCoro::Task<admin::IssuedKey> rotateKey(QString id) override {
        calls << QStringLiteral("rotate ") + id;
        return answer(take(QStringLiteral("rotate")), admin::IssuedKey{newKey(), std::nullopt, {}});
    }
    QCoro::Task<> pause(QString id) override { return act(QStringLiteral("pause "), id); }
    QCoro::Task<> resume(QString id) override { return act(QStringLiteral("resume "), id); }
    QCoro::Task<> revoke(QString id) override { return act(QStringLiteral("revoke "), id); }

    bool withSecret = true;

private:
    bool take(const QString &kind) {
        if (failing != kind)
            return false;
        failing.clear();
        return true;
    }
    QString newKey() { return QStringLiteral("tvk_key%1").arg(++keys); }

    template <typename T> static QCoro::Task<T> answer(bool fails, T value) {
        if (fails)
            throw core::ApiError(QStringLiteral("Server said no"), 500, std::nullopt);
        co_return value;
    }
    QCoro::Task<> act(QString kind, QString id) {
        calls << kind + id;
        if (take(QStringLiteral("action")))
            throw core::ApiError(QString(), 500, std::nullopt);
        co_return;
    }
};

} // namespace tavel::testing
