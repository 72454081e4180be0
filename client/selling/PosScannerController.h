#pragma once

#include "products/ProductRecord.h"
#include "products/ScanLookup.h"
#include "products/ScannerListener.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tavel::products {
class ProductListModel;
}

namespace tavel::selling {

class PosService;

/// The barcode scanner at the counter: the look-up of scanned codes (the screen's product list
/// first, then the back end), its status, the "Auto" checkout, and the guard that listens during
/// checkout instead.
///
/// The guard withholds the Enter that ends a scanner burst and reports the burst, so that a
/// scan can never confirm a sale with a barcode as the amount.
class PosScannerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the point of sale")
    /// "Ready", "Looking up..." or "Not found".
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    /// "success" when ready, "warning" while looking up, "error" after a miss.
    Q_PROPERTY(QString tone READ tone NOTIFY statusChanged)
    Q_PROPERTY(bool autoCheckout READ autoCheckout WRITE setAutoCheckout NOTIFY autoCheckoutChanged)
public:
    /// Looks in `products` (which must outlive this) before it asks the service.
    explicit PosScannerController(const products::ProductListModel *products,
                                  QObject *parent = nullptr);
    ~PosScannerController() override;

    void setService(PosService *service);

    products::ScanLookup &lookup() { return m_lookup; }
    QString status() const;
    QString tone() const;
    bool autoCheckout() const { return m_auto; }
    void setAutoCheckout(bool on);

    /// Scans are looked up only while this is on.
    void setLookupEnabled(bool enabled) { m_lookup.setEnabled(enabled); }
    /// The guard listens while this is on.
    void setGuardEnabled(bool enabled) { m_guard.setEnabled(enabled); }
    /// Forgets what the guard heard so far.
    void resetGuard() { m_guard.reset(); }

    /// A scanned product went into the cart: with "Auto" on the sale is to be completed.
    void scannedIntoCart() { m_autoWanted = m_autoWanted || m_auto; }
    /// Whether a completion is waiting; taking it clears it.
    bool autoCheckoutWanted() const { return m_autoWanted; }
    void takeAutoCheckout() { m_autoWanted = false; }

signals:
    void statusChanged();
    void autoCheckoutChanged();
    void found(const tavel::products::ProductRecord &product);
    void notFound(const QString &code);
    /// The guard heard a burst (its characters may have landed in a focused field).
    void guardScanned(const QString &code);

private:
    QPointer<PosService> m_service;
    products::ScanLookup m_lookup;
    products::ScannerListener m_guard;
    bool m_auto = false;
    bool m_autoWanted = false;
};

} // namespace tavel::selling
