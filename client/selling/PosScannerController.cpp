/*
 * Wraps a barcode lookup and a scanner guard and forwards their signals. A code is looked up
 * through the service by barcode; the lookup's status string becomes a label and a tone for the
 * view. The guard's scans leave as guardScanned, apart from found and notFound.
 */
#include "PosScannerController.h"

#include "PosService.h"
#include "products/ProductListModel.h"

namespace tavel::selling {

namespace {

// A task that ends at once without a product, for a lookup made while no service is set.
QCoro::Task<std::optional<products::ProductRecord>> noProduct() {
    co_return std::nullopt;
}

} // namespace

PosScannerController::PosScannerController(const products::ProductListModel *products,
                                           QObject *parent)
    : QObject(parent)
    , m_lookup([this](QString code) {
        // The service is read when each code arrives, not when the lookup is built.
        return m_service ? m_service->findByBarcode(std::move(code)) : noProduct();
    }) {
    m_lookup.setProducts(products);
    connect(&m_lookup, &products::ScanLookup::statusChanged, this,
            &PosScannerController::statusChanged);
    connect(&m_lookup, &products::ScanLookup::found, this, &PosScannerController::found);
    connect(&m_lookup, &products::ScanLookup::notFound, this, &PosScannerController::notFound);
    connect(&m_guard, &products::ScannerListener::scanned, this,
            &PosScannerController::guardScanned);
}

PosScannerController::~PosScannerController() = default;

void PosScannerController::setService(PosService *service) {
    m_service = service;
}

QString PosScannerController::status() const {
    // Any status other than these two reads as ready.
    if (m_lookup.status() == u"scanning")
        return QStringLiteral("Looking up...");
    if (m_lookup.status() == u"not-found")
        return QStringLiteral("Not found");
    return QStringLiteral("Ready");
}

QString PosScannerController::tone() const {
    if (m_lookup.status() == u"scanning")
        return QStringLiteral("warning");
    if (m_lookup.status() == u"not-found")
        return QStringLiteral("error");
    return QStringLiteral("success");
}

void PosScannerController::setAutoCheckout(bool on) {
    if (m_auto == on)
        return;
    // Emits only on a real change.
    m_auto = on;
    emit autoCheckoutChanged();
}

} // namespace tavel::selling
