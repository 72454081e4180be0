#pragma once

#include "ReturnRecords.h"
#include "ReturnSlip.h"
#include "core/RowModel.h"
#include "core/Session.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavel::selling {

class ReturnsService;

/// The returns screen: a sale found by its invoice number, one of its lines taken back (how many
/// units, why, in what condition), reviewed, confirmed and sent through queue-or-send; and the
/// history of past returns.
///
/// Process tab: the view sets `invoiceText` and calls search(), chooseLine(row) on a line,
/// sets the form's fields, calls reviewReturn() ("Review Return"), clear() ("Clear"), and in the
/// confirmation dialog processReturn() ("Process Return") or closeDialog() ("Back"). History tab:
/// the view sets `statusFilter` and `reasonFilter` and calls loadHistory() ("Refresh"). setTab()
/// switches; the history loads each time its tab is shown, and leaving the process tab drops
/// what was entered there. Toasts arrive through notify().
///
/// What the dialog shows is what is sent: the review fixes the return, and "Process Return"
/// sends exactly that with a fresh idempotency key. One return is sent at a time.
class ReturnsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        tavel::core::Session *session READ session WRITE setSession NOTIFY sessionChanged REQUIRED)

    /// "process" (the default) or "history"; `tabs` is [{key, label}] in order.
    Q_PROPERTY(QString tab READ tab NOTIFY tabChanged)
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)

    // --- process tab
    Q_PROPERTY(QString invoiceText READ invoiceText WRITE setInvoiceText NOTIFY formChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    Q_PROPERTY(bool hasSale READ hasSale NOTIFY saleChanged)
    /// "Invoice #{number}".
    Q_PROPERTY(QString saleTitle READ saleTitle NOTIFY saleChanged)
    /// The sale's date and time (system locale), then " | " and the customer when there is one.
    Q_PROPERTY(QString saleDetail READ saleDetail NOTIFY saleChanged)
    /// "Total: ₹…".
    Q_PROPERTY(QString saleTotal READ saleTotal NOTIFY saleChanged)
    /// The sale's lines (a RowModel). Columns: id, name, detail, price, returnable, canReturn,
    /// chosen.
    Q_PROPERTY(QObject *lines READ linesObject CONSTANT)
    Q_PROPERTY(bool hasLine READ hasLine NOTIFY lineChanged)
    Q_PROPERTY(QString lineName READ lineName NOTIFY lineChanged)
    /// "Max returnable: {n}".
    Q_PROPERTY(QString maxReturnable READ maxReturnable NOTIFY lineChanged)
    Q_PROPERTY(QString quantityText READ quantityText WRITE setQuantityText NOTIFY formChanged)
    Q_PROPERTY(QString reason READ reason WRITE setReason NOTIFY formChanged)
    Q_PROPERTY(QString condition READ condition WRITE setCondition NOTIFY formChanged)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY formChanged)
    Q_PROPERTY(QVariantList reasonOptions READ reasonOptions CONSTANT)
    Q_PROPERTY(QVariantList conditionOptions READ conditionOptions CONSTANT)
    /// "+{n} units" for a restockable return, else "No restock"; its tone ("success" or
    /// "neutral").
    Q_PROPERTY(QString stockImpact READ stockImpact NOTIFY formChanged)
    Q_PROPERTY(QString stockImpactTone READ stockImpactTone NOTIFY formChanged)
    /// The refund of the typed quantity ("₹…"), or "—" while the quantity is not a whole number.
    Q_PROPERTY(QString refundEstimate READ refundEstimate NOTIFY formChanged)
    /// "incl. GST", or "excl. GST" when the line does not say its GST.
    Q_PROPERTY(QString refundNote READ refundNote NOTIFY formChanged)

    /// After a return the back end recorded: its slip may be saved as a PDF.
    Q_PROPERTY(bool slipReady READ slipReady NOTIFY slipChanged)
    /// "Return {number} recorded: refund ₹…".
    Q_PROPERTY(QString slipText READ slipText NOTIFY slipChanged)

    // --- confirmation dialog
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY dialogChanged)
    /// [{label, value}]: Invoice, Product, Quantity, Condition.
    Q_PROPERTY(QVariantList confirmFacts READ confirmFacts NOTIFY dialogChanged)
    Q_PROPERTY(QString confirmRefund READ confirmRefund NOTIFY dialogChanged)
    Q_PROPERTY(QString confirmRefundNote READ confirmRefundNote NOTIFY dialogChanged)
    Q_PROPERTY(QString confirmStock READ confirmStock NOTIFY dialogChanged)
    Q_PROPERTY(bool confirmRestocks READ confirmRestocks NOTIFY dialogChanged)
    Q_PROPERTY(bool processing READ processing NOTIFY processingChanged)

    // --- history tab
    /// The past returns (a RowModel). Columns: id, number, date, product, sku, quantity, reason,
    /// condition, refund, status, statusTone.
    Q_PROPERTY(QObject *history READ historyObject CONSTANT)
    Q_PROPERTY(bool historyLoading READ historyLoading NOTIFY historyLoadingChanged)
    Q_PROPERTY(int historyCount READ historyCount NOTIFY historyCountChanged)
    Q_PROPERTY(QString statusFilter READ statusFilter WRITE setStatusFilter NOTIFY filtersChanged)
    Q_PROPERTY(QString reasonFilter READ reasonFilter WRITE setReasonFilter NOTIFY filtersChanged)
    /// [{value, label}], "All …" first with the empty value.
    Q_PROPERTY(QVariantList statusOptions READ statusOptions CONSTANT)
    Q_PROPERTY(QVariantList reasonFilterOptions READ reasonFilterOptions CONSTANT)

public:
    explicit ReturnsController(QObject *parent = nullptr);
    ~ReturnsController() override;

    core::Session *session() const { return m_session; }
    void setSession(core::Session *session);

    QString tab() const { return m_tab; }
    static QVariantList tabs();

    QString invoiceText() const { return m_invoiceText; }
    void setInvoiceText(const QString &text);
    bool searching() const { return m_lookups.isLoading(); }
    bool hasSale() const { return m_sale.has_value(); }
    const std::optional<LookedUpSale> &sale() const { return m_sale; }
    QString saleTitle() const;
    QString saleDetail() const;
    QString saleTotal() const;
    core::RowModel<ReturnableLine> *lines() { return &m_lines; }
    QObject *linesObject() { return &m_lines; }
    int chosenLine() const { return m_chosen; }
    bool hasLine() const { return line() != nullptr; }
    QString lineName() const;
    QString maxReturnable() const;
    QString quantityText() const { return m_form.quantityText; }
    void setQuantityText(const QString &text);
    QString reason() const { return m_form.reason; }
    void setReason(const QString &reason);
    QString condition() const { return m_form.condition; }
    void setCondition(const QString &condition);
    QString notes() const { return m_form.notes; }
    void setNotes(const QString &notes);
    static QVariantList reasonOptions() { return selling::reasonOptions(); }
    static QVariantList conditionOptions() { return selling::conditionOptions(); }
    QString stockImpact() const;
    QString stockImpactTone() const;
    QString refundEstimate() const;
    QString refundNote() const;

    bool slipReady() const { return m_slip.has_value(); }
    QString slipText() const;
    const std::optional<ReturnSlip> &slip() const { return m_slip; }

    bool dialogOpen() const { return m_dialogOpen; }
    /// The return under review; none while the dialog is closed.
    const std::optional<ReviewedReturn> &reviewed() const { return m_reviewed; }
    QVariantList confirmFacts() const;
    QString confirmRefund() const;
    QString confirmRefundNote() const;
    QString confirmStock() const;
    bool confirmRestocks() const { return m_reviewed && m_reviewed->condition == u"restockable"; }
    bool processing() const { return m_processing; }

    core::RowModel<ReturnRow> *history() { return &m_history; }
    QObject *historyObject() { return &m_history; }
    bool historyLoading() const { return m_history.loading(); }
    int historyCount() const { return m_history.count(); }
    QString statusFilter() const { return m_filter.status; }
    void setStatusFilter(const QString &status);
    QString reasonFilter() const { return m_filter.reason; }
    void setReasonFilter(const QString &reason);
    static QVariantList statusOptions();
    static QVariantList reasonFilterOptions();

    /// Shows `tab` ("process" or "history"); the history loads afresh. Ignored while a return is
    /// being sent.
    Q_INVOKABLE void setTab(const QString &tab);
    /// Looks the invoice up.
    Q_INVOKABLE void search();
    /// Chooses line `row` of the sale; a line with nothing to return cannot be chosen.
    Q_INVOKABLE void chooseLine(int row);
    /// Checks the return and opens the confirmation dialog.
    Q_INVOKABLE void reviewReturn();
    /// Closes the dialog without sending.
    Q_INVOKABLE void closeDialog();
    /// Sends the reviewed return.
    Q_INVOKABLE void processReturn();
    /// Empties the process tab.
    Q_INVOKABLE void clear();
    /// Saves the last return's slip into Downloads.
    Q_INVOKABLE void saveSlip();
    /// Loads the history with the filters.
    Q_INVOKABLE void loadHistory();

signals:
    void sessionChanged();
    void tabChanged();
    void searchingChanged();
    void saleChanged();
    void lineChanged();
    void formChanged();
    void dialogChanged();
    void processingChanged();
    void slipChanged();
    void historyLoadingChanged();
    void historyCountChanged();
    void filtersChanged();
    /// A toast to show: kind is "success", "error", "warning" or "info".
    void notify(const QString &message, const QString &kind);

private:
    ReturnsService *service() const;
    const ReturnableLine *line() const;
    void setSale(std::optional<LookedUpSale> sale);
    void setChosen(int row);
    void setProcessing(bool processing);
    void setSlip(std::optional<ReturnSlip> slip);
    std::optional<int> typedUnits() const;

    QPointer<core::Session> m_session;
    QString m_tab = QStringLiteral("process");

    QString m_invoiceText;
    core::LoadSequence m_lookups;
    std::optional<LookedUpSale> m_sale;
    core::RowModel<ReturnableLine> m_lines;
    int m_chosen = -1;
    ReturnForm m_form;
    bool m_dialogOpen = false;
    std::optional<ReviewedReturn> m_reviewed;
    bool m_processing = false;
    std::optional<ReturnSlip> m_slip;

    core::RowModel<ReturnRow> m_history;
    ReturnFilter m_filter;
};

} // namespace tavel::selling
