#pragma once

#include "PosCheckout.h"
#include "core/Session.h"
#include "documents/ReceiptDialogController.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace tavel::selling {

class PosCartController;
class PosCustomerController;
class PosService;

/// The checkout of the counter's cart: the dialog with the amount received, its figures and
/// status panel, and the sale sent with the money received through the service's queue-or-send.
/// A sale the back end took is shown in the receipt dialog this controller owns, or, when the
/// counter prints at once, its receipt is printed without the dialog.
///
/// While a sale is in flight the dialog stays open (it shows the outcome, and a refused sale is
/// tried again there) and its cart does not change; a sold cart stays behind its receipt and is
/// never sold again.
class PosCheckoutController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the point of sale")
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY dialogOpenChanged)
    Q_PROPERTY(QString receivedText READ receivedText WRITE setReceivedText NOTIFY figuresChanged)
    /// The quick-amount buttons: [{value, label}].
    Q_PROPERTY(QVariantList quickAmounts READ quickAmounts NOTIFY figuresChanged)
    Q_PROPERTY(QString change READ change NOTIFY figuresChanged)
    Q_PROPERTY(QString due READ due NOTIFY figuresChanged)
    /// "paid", "partial" or "pending".
    Q_PROPERTY(QString status READ status NOTIFY figuresChanged)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY figuresChanged)
    /// The status panel: "Change to return", "Amount due" or "Fully paid", its figure, and the
    /// badge. Tones are "success", "warning" or "error".
    Q_PROPERTY(QString statusHeadline READ statusHeadline NOTIFY figuresChanged)
    Q_PROPERTY(QString statusFigure READ statusFigure NOTIFY figuresChanged)
    Q_PROPERTY(QString statusTone READ statusTone NOTIFY figuresChanged)
    Q_PROPERTY(QString statusBadge READ statusBadge NOTIFY figuresChanged)
    Q_PROPERTY(QString statusBadgeTone READ statusBadgeTone NOTIFY figuresChanged)
    /// The dialog's payment buttons, in their own order: [{value, label, icon}].
    Q_PROPERTY(QVariantList methods READ methods CONSTANT)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    /// The back end's question when the sale would take goods from a batch past its expiry
    /// ("Batch B7 of Rice expired on 2026-12-01. Confirm to sell it anyway."); empty otherwise.
    Q_PROPERTY(QString expiredQuestion READ expiredQuestion NOTIFY expiredQuestionChanged)
    /// The receipt of the last sale the back end took.
    Q_PROPERTY(tavel::documents::ReceiptDialogController *receipt READ receipt CONSTANT)
public:
    /// The cart and the customer are those sold; both must outlive this.
    PosCheckoutController(PosCartController &cart, PosCustomerController &customer,
                          QObject *parent = nullptr);
    ~PosCheckoutController() override;

    /// The session whose mutation signal hears of each sale, and whose settings the receipt
    /// follows.
    void setSession(core::Session *session);
    void setService(PosService *service);
    /// The clock of sale records; tests replace it.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    bool dialogOpen() const { return m_dialogOpen; }
    QString receivedText() const { return m_receivedText; }
    void setReceivedText(const QString &text);
    pos::CheckoutFigures figures() const;
    QVariantList quickAmounts() const;
    QString change() const { return figures().change.text(); }
    QString due() const { return figures().due.text(); }
    QString status() const { return figures().status; }
    QString confirmText() const { return pos::confirmText(figures()); }
    pos::StatusPanel statusPanel() const { return pos::statusPanel(figures()); }
    QString statusHeadline() const { return statusPanel().headline; }
    QString statusFigure() const { return statusPanel().figure; }
    QString statusTone() const { return statusPanel().tone; }
    QString statusBadge() const { return statusPanel().badge; }
    QString statusBadgeTone() const { return statusPanel().badgeTone; }
    static QVariantList methods();
    bool saving() const { return m_saving; }
    QString expiredQuestion() const { return m_expiredQuestion; }
    /// The cart on screen was sold (it stays behind the receipt until the reset).
    bool sold() const { return m_sold; }
    /// While a sale is in flight, or after it went through until the reset, the cart is that
    /// sale's and does not change.
    bool locksCart() const { return m_saving || m_sold; }
    documents::ReceiptDialogController *receipt() { return &m_receipt; }
    bool receiptOpen() const { return m_receipt.isOpen(); }

    /// Opens the dialog with the whole total as the amount received; refused with a toast for
    /// an empty or sold cart and for a walk-in without name or phone.
    Q_INVOKABLE void open();
    /// Closes the dialog; not while a sale is in flight.
    Q_INVOKABLE void close();
    /// Sends the sale with the amount received.
    Q_INVOKABLE void confirm();
    /// Sends the sale again, with the cashier's consent to sell from the expired batch.
    Q_INVOKABLE void sellExpired();
    /// The cashier does not sell the expired goods: the question goes, the cart stays to be
    /// changed.
    Q_INVOKABLE void keepExpiredBack();
    /// Sends the sale at once as paid in full (the automatic checkout).
    void completePaidInFull();
    /// Takes a scanner burst's characters out of the amount received.
    void removeScanned(const QString &code);
    /// No amount, dialog closed, the sold cart forgotten. Not while a sale is in flight.
    void reset();

signals:
    void dialogOpenChanged();
    void figuresChanged();
    void savingChanged();
    void expiredQuestionChanged();
    /// locksCart() changed.
    void lockChanged();
    /// A toast to show: kind is "success", "error", "warning" or "info".
    void notify(const QString &message, const QString &kind);
    /// The back end took a sale (its receipt is open).
    void saleTaken();
    /// A sale went to the queue for the sync engine: the counter starts afresh.
    void saleQueued();
    /// The receipt of a sale the back end took was printed at once, without the receipt dialog:
    /// the counter starts afresh.
    void receiptPrinted();
    /// A sale went to the back end or the queue (tests and tools).
    void saleFinished(bool queued);
    /// The outcome of a sale has been handled, whatever it was.
    void saleSettled();

private:
    void complete(const pos::CheckoutFigures &figures, bool allowExpired = false);
    void setSaving(bool saving);
    void setExpiredQuestion(const QString &question);
    void setDialogOpen(bool open);

    PosCartController &m_cart;
    PosCustomerController &m_customer;
    QPointer<core::Session> m_session;
    QPointer<PosService> m_service;
    bool m_dialogOpen = false;
    QString m_receivedText;
    bool m_saving = false;
    bool m_sold = false;
    QString m_expiredQuestion;
    /// The figures of the sale the expiry question is about.
    pos::CheckoutFigures m_expiredFigures;
    documents::ReceiptDialogController m_receipt;
    std::function<QDateTime()> m_clock;
};

} // namespace tavel::selling
