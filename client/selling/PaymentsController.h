#pragma once

#include "OutstandingModel.h"
#include "PaymentForm.h"
#include "PaymentsService.h"
#include "core/Session.h"
#include "selling/records/OutstandingRows.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace tavel::selling {

/// The payments screen: the open receivables and payables with their aging, and the payment
/// dialog that records a payment against one of them.
///
/// The view calls load() when it opens, setTab() on a tab button, openPayment() on a row's
/// "Record Payment", closePayment() on Cancel, Escape, the close button or a click outside, and
/// submitPayment() on the dialog's "Record Payment". Toasts arrive through notify().
///
/// Each tab keeps its own rows; a tab whose load fails keeps its previous rows. Loads that are
/// overtaken by a newer load of the same tab are dropped. One payment is sent at a time.
///
/// The calls go through the PaymentsService the session keeps (PaymentsService::of), so a test
/// puts a fake in the session before it sets it here.
class PaymentsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        tavel::core::Session *session READ session WRITE setSession NOTIFY sessionChanged REQUIRED)

    /// "receivables" (the default) or "payables".
    Q_PROPERTY(QString tab READ tab NOTIFY tabChanged)
    /// [{key, label}]: the two tabs in order.
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    /// Whether the current tab is loading; true from the start until the first load ends.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    /// The current tab's rows (an OutstandingModel; plain QObject for the views' tools).
    Q_PROPERTY(QObject *rows READ rowsObject NOTIFY tabChanged)
    /// "₹" and the sum of the current tab's balances with two decimals.
    Q_PROPERTY(QString totalOutstanding READ totalOutstanding NOTIFY totalsChanged)
    /// The current tab's aging tiles as lines of at most four [{value, label}], in the order the
    /// back end sent them; no lines when the tab has no summary or its values sum to 0.
    Q_PROPERTY(QVariantList agingLines READ agingLines NOTIFY totalsChanged)

    /// The current tab's column headings and texts.
    Q_PROPERTY(QString numberHeader READ numberHeader NOTIFY tabChanged)
    Q_PROPERTY(QString partyHeader READ partyHeader NOTIFY tabChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY tabChanged)
    /// The colour role of the "Due" column: "error" for receivables, "warning" for payables.
    Q_PROPERTY(QString dueTone READ dueTone NOTIFY tabChanged)

    /// The payment dialog.
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY dialogChanged)
    /// "₹" and the target's balance with two decimals.
    Q_PROPERTY(QString balanceDue READ balanceDue NOTIFY dialogChanged)
    /// "Balance Due: " and the balance, as the dialog shows it.
    Q_PROPERTY(QString balanceDueText READ balanceDueText NOTIFY dialogChanged)
    Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY formChanged)
    Q_PROPERTY(QString paymentMode READ paymentMode WRITE setPaymentMode NOTIFY formChanged)
    Q_PROPERTY(
        QString referenceNumber READ referenceNumber WRITE setReferenceNumber NOTIFY formChanged)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY formChanged)
    /// [{value, label}]: the six payment modes.
    Q_PROPERTY(QVariantList paymentModes READ paymentModes CONSTANT)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    /// The dialog's confirm button: "Record Payment", or "Saving…" while saving.
    Q_PROPERTY(QString submitText READ submitText NOTIFY savingChanged)

public:
    /// The aging tiles on one line.
    static constexpr int tilesPerLine = 4;

    explicit PaymentsController(QObject *parent = nullptr);
    ~PaymentsController() override;

    core::Session *session() const { return m_session; }
    void setSession(core::Session *session);

    /// The clock that dates payments; the system clock unless a test sets another.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    QString tab() const { return m_tab; }
    static QVariantList tabs();
    bool loading() const;
    OutstandingModel *rows() const;
    QObject *rowsObject() const { return rows(); }
    OutstandingModel *receivableRows() const { return m_receivableModel; }
    OutstandingModel *payableRows() const { return m_payableModel; }
    QString totalOutstanding() const;
    QVariantList agingLines() const;
    QString numberHeader() const;
    QString partyHeader() const;
    QString emptyMessage() const;
    QString dueTone() const;

    bool dialogOpen() const { return m_dialogOpen; }
    QString dialogTitle() const;
    QString balanceDue() const;
    QString balanceDueText() const { return QStringLiteral("Balance Due: ") + balanceDue(); }
    const PaymentTarget &target() const { return m_target; }
    QString amountText() const { return m_form.amountText; }
    void setAmountText(const QString &text);
    QString paymentMode() const { return m_form.paymentMode; }
    void setPaymentMode(const QString &mode);
    QString referenceNumber() const { return m_form.referenceNumber; }
    void setReferenceNumber(const QString &text);
    QString notes() const { return m_form.notes; }
    void setNotes(const QString &text);
    static QVariantList paymentModes();
    bool saving() const { return m_saving; }
    QString submitText() const;

    /// Loads the current tab.
    Q_INVOKABLE void load();
    /// Shows `tab` ("receivables" or "payables") and loads it anew; other values are ignored.
    Q_INVOKABLE void setTab(const QString &tab);
    /// Opens the payment dialog for row `row` of the current tab, with the form reset. Ignored
    /// for a row that offers no "Record Payment".
    Q_INVOKABLE void openPayment(int row);
    /// Closes the dialog without sending.
    Q_INVOKABLE void closePayment();
    /// Checks the amount and sends the payment; on success closes the dialog and reloads the tab.
    Q_INVOKABLE void submitPayment();

signals:
    void sessionChanged();
    void tabChanged();
    void loadingChanged();
    void totalsChanged();
    void dialogChanged();
    void formChanged();
    void savingChanged();
    /// A toast to show: kind is "success", "error", "warning" or "info".
    void notify(const QString &message, const QString &kind);

private:
    bool onReceivables() const { return m_tab == u"receivables"; }
    const std::optional<AgingSummary> &currentAging() const {
        return onReceivables() ? m_receivableAging : m_payableAging;
    }
    void loadTab(bool receivables);
    void applyReceivables(ReceivablesAnswer answer);
    void applyPayables(PayablesAnswer answer);
    void updateRecordingAllowed();
    void setSaving(bool saving);

    QPointer<core::Session> m_session;
    QPointer<PaymentsService> m_service;
    QMetaObject::Connection m_permissionsConnection;
    std::function<QDateTime()> m_clock;

    QString m_tab = QStringLiteral("receivables");
    bool m_recordingAllowed = false;
    std::optional<AgingSummary> m_receivableAging;
    std::optional<AgingSummary> m_payableAging;
    QList<ReceivableRow> m_receivableRecords;
    QList<PayableRow> m_payableRecords;
    OutstandingModel *m_receivableModel;
    OutstandingModel *m_payableModel;

    bool m_dialogOpen = false;
    PaymentTarget m_target;
    PaymentForm m_form;
    bool m_saving = false;
};

} // namespace tavel::selling
