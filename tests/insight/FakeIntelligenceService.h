#pragma once

// An intelligence service whose every call waits for its own gate, which the test opens with an
// answer or a failure, in any order.

#include "FakeInsightService.h"
#include "insight/IntelligenceService.h"

namespace tavel::testing {

class FakeIntelligenceService : public insight::IntelligenceService {
    Q_OBJECT
public:
    struct Call {
        QString kind; // "profit", "inventory", "reorder", "demand", "summary", "ask", "history"
        QString argument; // the question, or "<limit>,<offset>", or "<from>..<to>"
        std::shared_ptr<InsightGate> gate;
    };

    /// Calls the test left waiting fail, so none of them outlives the service.
    ~FakeIntelligenceService() override {
        for (const Call &call : std::as_const(m_calls))
            call.gate->fail(599);
    }

    QCoro::Task<QJsonValue> analysis(QString tab, QString from, QString to) override {
        return wait(open(tab, from + QStringLiteral("..") + to));
    }
    QCoro::Task<QJsonValue> reportsSummary(QString from, QString to) override {
        return wait(open(QStringLiteral("summary"), from + QStringLiteral("..") + to));
    }
    QCoro::Task<QJsonValue> ask(QString question) override {
        return wait(open(QStringLiteral("ask"), question));
    }
    QCoro::Task<QJsonValue> history(int limit, int offset) override {
        return wait(open(QStringLiteral("history"), QStringLiteral("%1,%2").arg(limit).arg(offset)));
    }

    QList<Call> calls(const QString &kind) const {
        QList<Call> found;
        for (const Call &call : m_calls)
            if (call.kind == kind)
                found << call;
        return found;
    }
    InsightGate &last(const QString &kind) const { return *calls(kind).last().gate; }

private:
    std::shared_ptr<InsightGate> open(const QString &kind, const QString &argument) {
        auto gate = std::make_shared<InsightGate>();
        m_calls.append({kind, argument, gate});
        return gate;
    }
    static QCoro::Task<QJsonValue> wait(std::shared_ptr<InsightGate> gate) {
        const auto [failed, status, value, bytes] =
            co_await qCoro(gate.get(), &InsightGate::opened);
        if (failed)
            throw core::ApiError(value.toString(), status, std::nullopt);
        co_return value;
    }

    QList<Call> m_calls;
};

} // namespace tavel::testing
