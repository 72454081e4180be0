/*
 * Turns codes scanned by its listener into a found product or a not-found report, with a status
 * text for the screen. A code is first looked up by barcode in the attached product list and
 * handed to the remote finder only on a miss; without a finder a miss is reported at once. A
 * not-found status falls back to idle when the single-shot timer fires, and each new scan stops
 * that timer.
 */
#include "ScanLookup.h"

#include "ProductListModel.h"
#include "core/Guarded.h"

namespace tavel::products {

ScanLookup::ScanLookup(RemoteFinder remote, QObject *parent)
    : QObject(parent)
    , m_remote(std::move(remote)) {
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(notFoundShown);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] { setStatus(QStringLiteral("idle")); });
    connect(&m_listener, &ScannerListener::scanned, this, &ScanLookup::lookUp);
    connect(&m_listener, &ScannerListener::enabledChanged, this, &ScanLookup::enabledChanged);
}

void ScanLookup::setEnabled(bool enabled) {
    m_listener.setEnabled(enabled);
}

void ScanLookup::setStatus(const QString &status) {
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void ScanLookup::lookUp(const QString &code) {
    m_idleTimer.stop();
    setStatus(QStringLiteral("scanning"));
    if (m_products) {
        if (auto product = m_products->findByBarcode(code)) {
            report(code, product);
            return;
        }
    }
    if (!m_remote) {
        report(code, std::nullopt);
        return;
    }
    core::runGuarded(m_remote(code), this,
                     [this, code](core::Outcome<std::optional<ProductRecord>> outcome) {
                         // A failed remote lookup is reported as not found, the same as a miss.
                         report(code, outcome.ok() ? *outcome.value : std::nullopt);
                     });
}

void ScanLookup::report(const QString &code, const std::optional<ProductRecord> &product) {
    if (product) {
        setStatus(QStringLiteral("idle"));
        emit found(*product);
        return;
    }
    setStatus(QStringLiteral("not-found"));
    m_idleTimer.start();
    emit notFound(code);
}

} // namespace tavel::products
