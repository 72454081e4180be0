#pragma once

#include "ProductRecord.h"
#include "ScannerListener.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

namespace tavel::products {

class ProductListModel;

/// Turns scans into products: first the product list the screen holds (barcodes compared
/// without regard to case, so a listed product needs no back-end call), then the back end.
///
/// Status: "idle", "scanning" while a look-up runs, "not-found" for two seconds after a miss.
/// A back-end failure counts as a miss. Each scan is looked up on its own; results are reported
/// in the order they come.
class ScanLookup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by a screen's controller")
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
public:
    using RemoteFinder = std::function<QCoro::Task<std::optional<ProductRecord>>(QString code)>;
    static constexpr std::chrono::milliseconds notFoundShown{2000};

    explicit ScanLookup(RemoteFinder remote, QObject *parent = nullptr);

    QString status() const { return m_status; }
    bool enabled() const { return m_listener.enabled(); }
    void setEnabled(bool enabled);

    /// The list to look in first; the latest one is used at each scan.
    void setProducts(const ProductListModel *products) { m_products = products; }
    ScannerListener &listener() { return m_listener; }

    /// Looks a code up as if it had been scanned.
    void lookUp(const QString &code);

signals:
    void statusChanged();
    void enabledChanged();
    void found(const tavel::products::ProductRecord &product);
    void notFound(const QString &code);

private:
    void setStatus(const QString &status);
    void report(const QString &code, const std::optional<ProductRecord> &product);

    RemoteFinder m_remote;
    QPointer<const ProductListModel> m_products;
    ScannerListener m_listener;
    QString m_status = QStringLiteral("idle");
    QTimer m_idleTimer;
};

} // namespace tavel::products
