#include "SalesService.h"

#include "core/ApiClient.h"
#include "core/ApiError.h"
#include "core/Session.h"
#include "documents/FileSaver.h"

#include <QUrl>

namespace tavel::selling {

namespace {

// Free coroutines over the client alone, so that nothing of the service is touched after a
// suspension.

QCoro::Task<SalesPage> fetchSales(core::ApiClient *api, QString from, QString to) {
    core::QueryParams params;
    params.append({QStringLiteral("from"), from});
    params.append({QStringLiteral("to"), to});
    params.append({QStringLiteral("limit"), QString::number(SalesService::listLimit)});
    const QJsonValue answer = co_await api->get(QStringLiteral("/api/v1/sales"), std::move(params));
    co_return SalesPage::fromAnswer(answer);
}

QCoro::Task<std::optional<SalesSummary>> fetchSummary(core::ApiClient *api, QString from,
                                                      QString to) {
    core::QueryParams params;
    if (!from.isEmpty())
        params.append({QStringLiteral("from"), from});
    if (!to.isEmpty())
        params.append({QStringLiteral("to"), to});
    const QJsonValue answer =
        co_await api->get(QStringLiteral("/api/v1/reports/summary"), std::move(params));
    co_return SalesSummary::fromAnswer(answer);
}

QCoro::Task<QString> fetchReceipt(core::ApiClient *api, QString saleId, QString invoiceNumber) {
    const core::RawAnswer answer =
        co_await api->getBytes(QStringLiteral("/api/v1/receipts/%1/pdf")
                                   .arg(QString::fromUtf8(QUrl::toPercentEncoding(saleId))));
    // A proxy's or a server's error page may come back with a success status: it is not a
    // receipt, and saved as one it would only puzzle the cashier later.
    if (!answer.bytes.startsWith("%PDF-"))
        throw core::ClientError(
            QStringLiteral("Failed to download receipt: the server did not send a PDF"));
    co_return documents::FileSaver().save(answer.bytes,
                                          QStringLiteral("receipt_%1.pdf").arg(invoiceNumber));
}

/// The sales history's calls over the session's API client.
class SessionSalesService final : public SalesService {
public:
    explicit SessionSalesService(core::Session &session)
        : m_api(session.api()) {}

    QCoro::Task<SalesPage> listSales(QString from, QString to) override {
        return fetchSales(&m_api, std::move(from), std::move(to));
    }
    QCoro::Task<std::optional<SalesSummary>> summary(QString from, QString to) override {
        return fetchSummary(&m_api, std::move(from), std::move(to));
    }
    QCoro::Task<QString> downloadReceipt(QString saleId, QString invoiceNumber) override {
        return fetchReceipt(&m_api, std::move(saleId), std::move(invoiceNumber));
    }

private:
    core::ApiClient &m_api;
};

} // namespace

SalesService *SalesService::of(core::Session *session) {
    if (!session)
        return nullptr;
    if (auto *kept = session->service<SalesService>())
        return kept;
    auto service = std::make_unique<SessionSalesService>(*session);
    SalesService *made = service.get();
    session->addService(std::move(service));
    return made;
}

} // namespace tavel::selling
