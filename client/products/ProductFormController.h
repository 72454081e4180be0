#pragma once

#include "ProductForm.h"
#include "ProductRecord.h"
#include "ScannerListener.h"
#include "core/Session.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

namespace tavel::products {

/// The product form: a dialog that creates a product, in full (inventory) or quickly at the
/// counter (after a scan of an unknown code).
///
/// Each opening starts from the blank record with the prefilled barcode of that moment; 120 ms
/// later it asks for the focus in the name field (a barcode was prefilled) or the barcode field.
/// While open it runs its own scanner listener: a scan replaces the barcode and, 50 ms later,
/// asks for the focus in the name field. The caller closes the form after created().
class ProductFormController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavel::core::Session *session READ session WRITE setSession NOTIFY sessionChanged)
    /// "full" or "quick".
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(bool open READ isOpen WRITE setOpen NOTIFY openChanged)
    Q_PROPERTY(QString prefilledBarcode READ prefilledBarcode WRITE setPrefilledBarcode NOTIFY
                   prefilledBarcodeChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

    Q_PROPERTY(QString sku READ sku WRITE setSku NOTIFY recordChanged)
    Q_PROPERTY(QString barcode READ barcode WRITE setBarcode NOTIFY recordChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY recordChanged)
    Q_PROPERTY(QString unit READ unit WRITE setUnit NOTIFY recordChanged)
    Q_PROPERTY(QString hsnCode READ hsnCode WRITE setHsnCode NOTIFY recordChanged)
    Q_PROPERTY(QString costPrice READ costPrice WRITE setCostPrice NOTIFY recordChanged)
    Q_PROPERTY(QString sellingPrice READ sellingPrice WRITE setSellingPrice NOTIFY recordChanged)
    Q_PROPERTY(QString gstRate READ gstRate WRITE setGstRate NOTIFY recordChanged)
    /// Setting it turns the credit claim off: a changed stock figure needs a fresh decision.
    Q_PROPERTY(QString initialStock READ initialStock WRITE setInitialStock NOTIFY recordChanged)
    Q_PROPERTY(bool claimItc READ claimItc WRITE setClaimItc NOTIFY recordChanged)
    Q_PROPERTY(QString openingStockDate READ openingStockDate WRITE setOpeningStockDate NOTIFY
                   recordChanged)
    /// The purchase date field's warning while the claim is on and its text is not a whole date
    /// (YYYY-MM-DD) up to today; empty otherwise.
    Q_PROPERTY(QString openingStockDateError READ openingStockDateError NOTIFY recordChanged)
    Q_PROPERTY(QString openingInvoiceNo READ openingInvoiceNo WRITE setOpeningInvoiceNo NOTIFY
                   recordChanged)

    Q_PROPERTY(QString title READ title NOTIFY modeChanged)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY modeChanged)
    Q_PROPERTY(QString initialStockLabel READ initialStockLabel NOTIFY modeChanged)
    Q_PROPERTY(QString initialStockPlaceholder READ initialStockPlaceholder NOTIFY modeChanged)
    Q_PROPERTY(bool quick READ quick NOTIFY modeChanged)
    Q_PROPERTY(bool creditShown READ creditShown NOTIFY recordChanged)
    Q_PROPERTY(QString creditAmount READ creditAmount NOTIFY recordChanged)
    /// The latest purchase date allowed: today on the UTC calendar.
    Q_PROPERTY(QString maxDate READ maxDate NOTIFY recordChanged)
    Q_PROPERTY(QVariantList gstSlabs READ gstSlabs CONSTANT)
    Q_PROPERTY(QVariantList units READ units CONSTANT)
public:
    static constexpr std::chrono::milliseconds focusAfterOpening{120};
    static constexpr std::chrono::milliseconds focusAfterScan{50};

    explicit ProductFormController(QObject *parent = nullptr);
    ~ProductFormController() override;

    core::Session *session() const { return m_session; }
    void setSession(core::Session *session);
    QString mode() const;
    void setMode(const QString &mode);
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    QString prefilledBarcode() const { return m_prefilledBarcode; }
    void setPrefilledBarcode(const QString &barcode);
    bool saving() const { return m_saving; }

    const ProductFormRecord &record() const { return m_record; }
    QString sku() const { return m_record.sku; }
    void setSku(const QString &text) { update(&ProductFormRecord::sku, text); }
    QString barcode() const { return m_record.barcode; }
    void setBarcode(const QString &text) { update(&ProductFormRecord::barcode, text); }
    QString name() const { return m_record.name; }
    void setName(const QString &text) { update(&ProductFormRecord::name, text); }
    QString unit() const { return m_record.unit; }
    void setUnit(const QString &text) { update(&ProductFormRecord::unit, text); }
    QString hsnCode() const { return m_record.hsnCode; }
    void setHsnCode(const QString &text) { update(&ProductFormRecord::hsnCode, text); }
    QString costPrice() const { return m_record.costPrice; }
    void setCostPrice(const QString &text) { update(&ProductFormRecord::costPrice, text); }
    QString sellingPrice() const { return m_record.sellingPrice; }
    void setSellingPrice(const QString &text) { update(&ProductFormRecord::sellingPrice, text); }
    QString gstRate() const { return m_record.gstRate; }
    void setGstRate(const QString &text) { update(&ProductFormRecord::gstRate, text); }
    QString initialStock() const { return m_record.initialStock; }
    void setInitialStock(const QString &text);
    bool claimItc() const { return m_record.claimItc; }
    void setClaimItc(bool claim);
    QString openingStockDate() const { return m_record.openingStockDate; }
    void setOpeningStockDate(const QString &date);
    QString openingStockDateError() const;
    QString openingInvoiceNo() const { return m_record.openingInvoiceNo; }
    void setOpeningInvoiceNo(const QString &text) {
        update(&ProductFormRecord::openingInvoiceNo, text);
    }

    QString title() const;
    QString confirmText() const;
    QString initialStockLabel() const;
    QString initialStockPlaceholder() const;
    bool quick() const { return m_mode == ProductFormMode::Quick; }
    bool creditShown() const;
    QString creditAmount() const;
    QString maxDate() const;
    QVariantList gstSlabs() const { return productform::gstSlabs(); }
    QVariantList units() const { return productform::units(); }

    /// Today on the UTC calendar; tests replace it.
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }

    /// Checks the record and sends it; the answer arrives as created() or a toast.
    Q_INVOKABLE void submit();

signals:
    void sessionChanged();
    void modeChanged();
    void openChanged();
    void prefilledBarcodeChanged();
    void savingChanged();
    void recordChanged();
    /// Which field should take the focus: "name" or "barcode".
    void focusRequested(const QString &field);
    /// A toast to show: kind is "success", "error", "warning" or "info".
    void notify(const QString &message, const QString &kind);
    /// The product the back end created; `product` is the record as a map for views.
    void created(const QVariantMap &product);
    void productCreated(const tavel::products::ProductRecord &product);

private:
    void update(QString ProductFormRecord::*field, const QString &text);
    void setSaving(bool saving);
    void requestFocus(const QString &field, std::chrono::milliseconds after);

    QPointer<core::Session> m_session;
    ProductFormMode m_mode = ProductFormMode::Full;
    bool m_open = false;
    bool m_saving = false;
    QString m_prefilledBarcode;
    ProductFormRecord m_record;
    ScannerListener m_scanner;
    QTimer m_focusTimer;
    QString m_focusField;
    std::function<QDate()> m_today;
};

} // namespace tavel::products
