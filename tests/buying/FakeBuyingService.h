#pragma once

// A buying service whose every call waits for its own gate, which the test opens with an answer
// or a failure, in any order.

#include "buying/BuyingService.h"
#include "core/ApiError.h"
#include "offline/OfflineQueued.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QJsonObject>

#include <memory>

namespace tavel::testing {

/// Answers a call when the test says so.
class BuyingGate : public QObject {
    Q_OBJECT
public:
    /// Answers with the value set before (or the default one).
    void pass() { emit opened(0, {}); }
    /// Reports the operation queued for later (OfflineQueued).
    void queue() { emit opened(-1, {}); }
    /// Fails with an ApiError of `status` and `message`.
    void fail(int status, const QString &message = {}) { emit opened(status, message); }
signals:
    void opened(int status, const QString &message);
};

class FakeBuyingService : public buying::BuyingService {
    Q_OBJECT
public:
    struct Call {
        QString kind;
        QString id;
        QJsonObject body;
        std::shared_ptr<BuyingGate> gate;
    };

    /// Calls the test left waiting fail, so none of them outlives the service.
    ~FakeBuyingService() override {
        for (const Call &call : std::as_const(m_calls))
            call.gate->fail(599);
    }

    QList<buying::SupplierRecord> suppliers;
    QList<products::ProductRecord> catalogue;
    std::optional<buying::SupplierRecord> saved;
    buying::PurchasePage page;

    QCoro::Task<QList<buying::SupplierRecord>> listSuppliers() override {
        return wait(open(QStringLiteral("suppliers")), suppliers);
    }
    QCoro::Task<std::optional<buying::SupplierRecord>> createSupplier(QJsonObject body) override {
        return wait(open(QStringLiteral("create"), {}, body), saved);
    }
    QCoro::Task<std::optional<buying::SupplierRecord>> updateSupplier(QString id,
                                                                      QJsonObject body) override {
        return wait(open(QStringLiteral("update"), id, body), saved);
    }
    QCoro::Task<QList<products::ProductRecord>> listProducts() override {
        return wait(open(QStringLiteral("products")), catalogue);
    }
    QCoro::Task<QJsonValue> submitPurchase(QJsonObject payload) override {
        return wait(open(QStringLiteral("purchase"), {}, payload), QJsonValue(QJsonObject()));
    }
    QCoro::Task<buying::PurchasePage> listPurchases(QString from, QString to) override {
        return wait(open(QStringLiteral("history"), from + QLatin1Char('/') + to), page);
    }
    QCoro::Task<buying::PurchaseRecord> purchase(QString id) override {
        return wait(open(QStringLiteral("details"), id),
                    page.rows.isEmpty() ? buying::PurchaseRecord() : page.rows.first());
    }

    /// The calls of `kind` so far, oldest first.
    QList<Call> calls(const QString &kind) const {
        QList<Call> found;
        for (const Call &call : m_calls)
            if (call.kind == kind)
                found << call;
        return found;
    }
    /// The newest call of `kind`'s gate.
    BuyingGate &last(const QString &kind) const { return *calls(kind).last().gate; }

private:
    std::shared_ptr<BuyingGate> open(const QString &kind, const QString &id = {},
                                     const QJsonObject &body = {}) {
        auto gate = std::make_shared<BuyingGate>();
        m_calls.append({kind, id, body, gate});
        return gate;
    }
    template <typename T> static QCoro::Task<T> wait(std::shared_ptr<BuyingGate> gate, T value) {
        const auto [status, message] = co_await qCoro(gate.get(), &BuyingGate::opened);
        if (status < 0)
            throw offline::OfflineQueued(QStringLiteral("record-1"));
        if (status != 0)
            throw core::ApiError(message, status, std::nullopt);
        co_return value;
    }

    QList<Call> m_calls;
};

} // namespace tavel::testing
