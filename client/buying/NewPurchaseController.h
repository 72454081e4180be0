#pragma once

#include "PurchaseDraft.h"
#include "SupplierRecord.h"
#include "core/RowModel.h"
#include "core/Session.h"
#include "products/ProductRecord.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavel::buying {

/// The new-purchase form: the supplier (chosen from the list, or typed while the list holds
/// none), the product search, the lines, the summary, the quick-add dialog, the review dialog
/// and the confirmation through queue-or-send. Made by PurchasesController for its "New
/// Purchase" tab, and dropped with the tab.
///
/// The supplier list decides the supplier mode only once it has loaded. While it loads, or when
/// it failed (other than with a not-found answer, which means no suppliers), the review is
/// refused with what is wrong, and `supplierProblem` offers the reload; the form never falls
/// back to a typed name because of a failure.
///
/// A line's quantity field may be emptied or hold 0 while the user types: the line stays with
/// its cost, the review refuses it, and only its cross removes it.
class NewPurchaseController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by PurchasesController")

    Q_PROPERTY(bool supplierListMode READ supplierListMode NOTIFY suppliersChanged)
    /// [{value: id, label: name}] in list order.
    Q_PROPERTY(QVariantList supplierOptions READ supplierOptions NOTIFY suppliersChanged)
    /// Why the supplier list cannot be used ("" when it can): loading, or what failed.
    Q_PROPERTY(QString supplierProblem READ supplierProblem NOTIFY suppliersChanged)
    /// The supplier list failed: the view offers "Reload".
    Q_PROPERTY(bool suppliersFailed READ suppliersFailed NOTIFY suppliersChanged)
    /// What failed in loading the products ("" when they loaded or are loading).
    Q_PROPERTY(QString productsProblem READ productsProblem NOTIFY productsChanged)
    Q_PROPERTY(QString supplierId READ supplierId WRITE setSupplierId NOTIFY formChanged)
    Q_PROPERTY(QString supplierName READ supplierName WRITE setSupplierName NOTIFY formChanged)
    Q_PROPERTY(QString invoiceNumber READ invoiceNumber WRITE setInvoiceNumber NOTIFY formChanged)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY formChanged)
    Q_PROPERTY(QString discountText READ discountText WRITE setDiscountText NOTIFY formChanged)

    Q_PROPERTY(
        QString productSearch READ productSearch WRITE setProductSearch NOTIFY productSearchChanged)
    /// The search's results (a RowModel). Columns: id, name, sku ("SKU: …").
    Q_PROPERTY(QObject *results READ resultsObject CONSTANT)
    /// The lines (a RowModel). Columns: lineId, name, detail, quantityText, costText, amount,
    /// quantityMissing.
    Q_PROPERTY(QObject *lines READ linesObject CONSTANT)
    Q_PROPERTY(QString itemsHeading READ itemsHeading NOTIFY linesChanged)
    Q_PROPERTY(bool hasLines READ hasLines NOTIFY linesChanged)
    Q_PROPERTY(QString subtotal READ subtotal NOTIFY totalsChanged)
    Q_PROPERTY(QString gst READ gst NOTIFY totalsChanged)
    Q_PROPERTY(QString total READ total NOTIFY totalsChanged)

    Q_PROPERTY(bool reviewOpen READ reviewOpen NOTIFY reviewChanged)
    /// The review's figures: supplier, invoice ("" for none), lines [{name, amount}], gross
    /// (subtotal + GST), discount ("" when 0), total and the stock sentence.
    Q_PROPERTY(QVariantMap review READ review NOTIFY reviewChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)

    Q_PROPERTY(bool quickAddOpen READ quickAddOpen NOTIFY quickAddChanged)
    Q_PROPERTY(QString quickName READ quickName WRITE setQuickName NOTIFY quickAddChanged)
    Q_PROPERTY(QString quickGstin READ quickGstin WRITE setQuickGstin NOTIFY quickAddChanged)
    Q_PROPERTY(QString quickPhone READ quickPhone WRITE setQuickPhone NOTIFY quickAddChanged)
    Q_PROPERTY(bool quickSaving READ quickSaving NOTIFY quickAddChanged)

public:
    explicit NewPurchaseController(core::Session *session, QObject *parent = nullptr);
    ~NewPurchaseController() override;

    bool supplierListMode() const;
    QVariantList supplierOptions() const;
    QString supplierProblem() const;
    bool suppliersFailed() const { return m_suppliersState == ListState::Failed; }
    QString productsProblem() const { return m_productsProblem; }
    QString supplierId() const { return m_supplierId; }
    void setSupplierId(const QString &id);
    QString supplierName() const { return m_supplierName; }
    void setSupplierName(const QString &name);
    QString invoiceNumber() const { return m_invoiceNumber; }
    void setInvoiceNumber(const QString &number);
    QString notes() const { return m_notes; }
    void setNotes(const QString &notes);
    QString discountText() const { return m_discountText; }
    void setDiscountText(const QString &text);
    QString productSearch() const { return m_productSearch; }
    void setProductSearch(const QString &text);

    core::RowModel<products::ProductRecord> *results() { return &m_results; }
    QObject *resultsObject() { return &m_results; }
    core::RowModel<PurchaseLine> *lines() { return &m_lines; }
    QObject *linesObject() { return &m_lines; }
    QString itemsHeading() const;
    bool hasLines() const { return !m_lines.isEmpty(); }
    PurchaseTotals totals() const;
    QString subtotal() const { return totals().subtotal.shown(); }
    QString gst() const { return totals().gst.shown(); }
    QString total() const { return totals().total.shown(); }
    const QList<SupplierRecord> &supplierList() const { return m_suppliers; }

    bool reviewOpen() const { return m_reviewOpen; }
    QVariantMap review() const;
    bool sending() const { return m_sending; }

    bool quickAddOpen() const { return m_quickAddOpen; }
    QString quickName() const { return m_quickName; }
    void setQuickName(const QString &v);
    QString quickGstin() const { return m_quickGstin; }
    void setQuickGstin(const QString &v);
    QString quickPhone() const { return m_quickPhone; }
    void setQuickPhone(const QString &v);
    bool quickSaving() const { return m_quickSaving; }

    /// Loads the supplier list and the products (when the tab opens, and on "Reload").
    Q_INVOKABLE void load();
    /// Adds the product of result row `row`: one more of it when it has a line, else a new line.
    Q_INVOKABLE void addResult(int row);
    Q_INVOKABLE void setQuantity(int row, const QString &text);
    Q_INVOKABLE void setCost(int row, const QString &text);
    Q_INVOKABLE void removeLine(int row);
    /// "Review Purchase": a warning, or the review dialog.
    Q_INVOKABLE void openReview();
    Q_INVOKABLE void closeReview();
    /// "Confirm Purchase": sends the purchase with a new idempotency key.
    Q_INVOKABLE void confirm();
    /// "Clear": the supplier, invoice number, lines, notes and discount (not the lists).
    Q_INVOKABLE void clear();
    Q_INVOKABLE void openQuickAdd();
    Q_INVOKABLE void closeQuickAdd();
    Q_INVOKABLE void saveQuickAdd();

signals:
    void suppliersChanged();
    void productsChanged();
    void formChanged();
    void productSearchChanged();
    void linesChanged();
    void totalsChanged();
    void reviewChanged();
    void sendingChanged();
    void quickAddChanged();
    /// A toast to show: kind is "success", "error", "warning" or "info".
    void notify(const QString &message, const QString &kind);

private:
    enum class ListState { Loading, Loaded, Failed };

    void loadSuppliers();
    void loadProducts();
    void searchProducts();
    void linesEdited();
    SupplierChoice supplierChoice() const;
    void setSending(bool sending);
    void setReviewOpen(bool open);

    QPointer<core::Session> m_session;
    core::LoadSequence m_supplierLoads;
    core::LoadSequence m_productLoads;
    ListState m_suppliersState = ListState::Loading;
    QString m_suppliersError;
    QString m_productsProblem;
    QList<SupplierRecord> m_suppliers;
    QList<products::ProductRecord> m_products;
    /// Per product, its lower-cased name and SKU, made when the list arrives.
    QList<std::pair<QString, QString>> m_productTexts;

    QString m_supplierId;
    QString m_supplierName;
    QString m_invoiceNumber;
    QString m_notes;
    QString m_discountText;
    QString m_productSearch;
    core::RowModel<products::ProductRecord> m_results;
    core::RowModel<PurchaseLine> m_lines;

    bool m_reviewOpen = false;
    bool m_sending = false;
    bool m_quickAddOpen = false;
    QString m_quickName;
    QString m_quickGstin;
    QString m_quickPhone;
    bool m_quickSaving = false;
};

} // namespace tavel::buying
