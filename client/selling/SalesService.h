#pragma once

#include "SalesHistory.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace tavel::core {
class Session;
}

namespace tavel::selling {

/// What the sales history asks of the back end. The session keeps one (see of()); the real one
/// goes through the session's API client, and a test keeps a fake in its session instead.
///
/// The tasks must not depend on the service once started.
class SalesService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// The sales of the days `from` to `to` (YYYY-MM-DD, both included), newest first: the first
    /// `limit` and the range's count. Failures are raised (ApiError).
    virtual QCoro::Task<SalesPage> listSales(QString from, QString to) = 0;
    /// The reports summary of the range; none when the answer carries no `data`. Failures are
    /// raised.
    virtual QCoro::Task<std::optional<SalesSummary>> summary(QString from, QString to) = 0;
    /// Fetches the back end's 80 mm receipt PDF of the sale `saleId` and saves it into Downloads
    /// as "receipt_{invoiceNumber}.pdf" (made safe); answers the path written. Failures are
    /// raised: the back end's refusal (ApiError), an answer that is not a PDF or a file that
    /// cannot be written (ClientError).
    virtual QCoro::Task<QString> downloadReceipt(QString saleId, QString invoiceNumber) = 0;

    /// How many sales the list asks for at most.
    static constexpr int listLimit = 200;

    /// The service the session keeps: a test's fake when it added one (Session::addService),
    /// else the real one, made and kept by the session on first use. Null without a session.
    static SalesService *of(core::Session *session);
};

} // namespace tavel::selling
