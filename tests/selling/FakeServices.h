#pragma once

// Fakes of the selling area's services, for controller tests without a back end: lists answer
// at once with what the test put in; a sale or a payment waits until the test answers it, so a
// test sees the screen while the call is in flight.

#include "core/ApiError.h"
#include "offline/OfflineQueued.h"
#include "selling/PaymentsService.h"
#include "selling/PosService.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QJsonObject>

namespace tavel::testing {

/// How a held call ends.
struct Answer {
    enum Kind { Taken, Queued, Refused };
    Kind kind = Taken;
    /// Taken: what the call returns (the back end's `data`).
    QJsonObject data;
    /// Refused: the back end's message, which may be empty, its status and its code.
    QString message;
    int status = 500;
    std::optional<QString> code = std::nullopt;
};

/// Ends the calls waiting on it, each with the answer given.
class Gate : public QObject {
    Q_OBJECT
public:
    void answer(const tavel::testing::Answer &answer) {
        emit opened(answer);
        // The waiting coroutines resume from the event loop.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

signals:
    void opened(tavel::testing::Answer answer);
};

inline QCoro::Task<QJsonValue> heldCall(Gate *gate) {
    const Answer answer = co_await qCoro(gate, &Gate::opened);
    switch (answer.kind) {
    case Answer::Queued:
        throw offline::OfflineQueued(QStringLiteral("record-1"));
    case Answer::Refused:
        throw core::ApiError(answer.message, answer.status, answer.code);
    case Answer::Taken:
        break;
    }
    co_return answer.data;
}

template <typename T> QCoro::Task<T> answered(T value) {
    co_return value;
}

inline QCoro::Task<QList<products::ProductRecord>> productList(QList<products::ProductRecord> list,
                                                               int failure) {
    if (failure != 0)
        throw core::ApiError(QStringLiteral("Request failed"), failure, std::nullopt);
    co_return list;
}

/// The point of sale's back end. The scanner's look-up finds nothing beyond the screen's list.
class FakePosService final : public selling::PosService {
public:
    QList<products::ProductRecord> products;
    /// The status the product list fails with; 0 answers `products`.
    int productsFailure = 0;
    QList<selling::CustomerRecord> customers;
    int productLoads = 0;
    /// The sales sent, in order.
    QList<QJsonObject> sales;
    /// Answers the sales waiting.
    Gate saleAnswers;

    QCoro::Task<QList<products::ProductRecord>> listProducts() override {
        ++productLoads;
        return productList(products, productsFailure);
    }
    QCoro::Task<std::optional<products::ProductRecord>> findByBarcode(QString) override {
        return answered(std::optional<products::ProductRecord>());
    }
    QCoro::Task<QList<selling::CustomerRecord>> listCustomers() override {
        return answered(customers);
    }
    QCoro::Task<QJsonValue> submitSale(QJsonObject payload) override {
        sales.append(payload);
        return heldCall(&saleAnswers);
    }
};

/// The payments screen's back end.
class FakePaymentsService final : public selling::PaymentsService {
public:
    selling::ReceivablesAnswer receivableRows;
    selling::PayablesAnswer payableRows;
    int receivableLoads = 0;
    /// The payments sent, in order.
    QList<selling::PaymentRequest> payments;
    /// Answers the payments waiting.
    Gate paymentAnswers;

    QCoro::Task<selling::ReceivablesAnswer> receivables() override {
        ++receivableLoads;
        return answered(receivableRows);
    }
    QCoro::Task<selling::PayablesAnswer> payables() override { return answered(payableRows); }
    QCoro::Task<QJsonValue> recordPayment(selling::PaymentRequest request) override {
        payments.append(request);
        return heldCall(&paymentAnswers);
    }
};

} // namespace tavel::testing
