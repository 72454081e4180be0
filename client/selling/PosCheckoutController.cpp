/*
 * Runs the checkout dialog over a PosCartController and a PosCustomerController. open() checks the
 * cart and customer and prefills the amount received with the total, and confirm() or
 * completePaidInFull() pass figures to complete(), which builds the sale body and submits it
 * through the PosService. While a submission is out, m_saving blocks open(), close(), confirm(),
 * reset() and sellExpired(). The answer sells the cart (m_sold, receipt, toast, mutation), queues
 * it, raises an expired-batch question that keeps its figures in m_expiredFigures for
 * sellExpired(), or reports the failure. saleSettled ends every path.
 */
#include "PosCheckoutController.h"

#include "PosCartController.h"
#include "PosCustomerController.h"
#include "PosService.h"
#include "core/Guarded.h"
#include "core/RowModel.h"
#include "offline/QueueOrSend.h"
#include "stock/CounterWarehouse.h"

namespace tavel::selling {

namespace {

// One payment choice as {value, label, icon}; the UTF-8 decoding keeps the emoji icons intact.
QVariantMap method(const char *value, const char *label, const char *icon) {
    return {{QStringLiteral("value"), QString::fromUtf8(value)},
            {QStringLiteral("label"), QString::fromUtf8(label)},
            {QStringLiteral("icon"), QString::fromUtf8(icon)}};
}

} // namespace

PosCheckoutController::PosCheckoutController(PosCartController &cart,
                                             PosCustomerController &customer, QObject *parent)
    : QObject(parent)
    , m_cart(cart)
    , m_customer(customer)
    , m_receipt(this)
    , m_clock([] { return QDateTime::currentDateTime(); }) {
    m_receipt.setScreenName(QStringLiteral("pos"));
    // The figures are recomputed from the cart total on every read, so a total change must
    // re-announce them.
    connect(&m_cart, &PosCartController::totalsChanged, this,
            &PosCheckoutController::figuresChanged);
    // Listeners of lockChanged also hear each change of the saving state.
    connect(this, &PosCheckoutController::savingChanged, this, &PosCheckoutController::lockChanged);
}

PosCheckoutController::~PosCheckoutController() = default;

void PosCheckoutController::setSession(core::Session *session) {
    m_session = session;
    // The receipt helper gets the same session as this controller.
    m_receipt.setSession(session);
}

void PosCheckoutController::setService(PosService *service) {
    m_service = service;
}

QVariantList PosCheckoutController::methods() {
    return {method("cash", "Cash", "💵"), method("upi", "Upi", "📱"), method("card", "Card", "💳"),
            method("credit", "Credit", "📒")};
}

void PosCheckoutController::setReceivedText(const QString &text) {
    // Setting the same text again emits nothing.
    if (m_receivedText == text)
        return;
    m_receivedText = text;
    emit figuresChanged();
}

pos::CheckoutFigures PosCheckoutController::figures() const {
    // Example: a total of 500.00 with "600" received gives change 100.00, due 0 and the status
    // "paid".
    return pos::checkoutFigures(m_cart.totals().total, m_receivedText);
}

QVariantList PosCheckoutController::quickAmounts() const {
    return pos::quickAmounts(m_cart.totals().total);
}

void PosCheckoutController::setDialogOpen(bool open) {
    if (m_dialogOpen == open)
        return;
    m_dialogOpen = open;
    emit dialogOpenChanged();
}

void PosCheckoutController::open() {
    if (m_saving)
        return;
    // A sold cart is treated like an empty one until reset() clears m_sold.
    if (m_cart.isEmpty() || m_sold) {
        emit notify(QStringLiteral("Add at least one item to complete sale"),
                    QStringLiteral("warning"));
        return;
    }
    if (const auto problem = m_customer.checkForCheckout()) {
        emit notify(*problem, QStringLiteral("error"));
        return;
    }
    // Prefilling the total means confirming without typing takes the sale as paid in full.
    setReceivedText(m_cart.totals().total.text());
    setDialogOpen(true);
}

void PosCheckoutController::close() {
    // The dialog is where the outcome of a sale in flight is shown (and where it is tried again
    // after a failure): it stays until the sale is settled.
    if (m_saving)
        return;
    setExpiredQuestion({});
    setDialogOpen(false);
}

void PosCheckoutController::sellExpired() {
    // Only acts on a pending question; it re-sends the figures held from the refused attempt, now
    // allowing expired batches.
    if (m_saving || m_expiredQuestion.isEmpty())
        return;
    setExpiredQuestion({});
    complete(m_expiredFigures, true);
}

void PosCheckoutController::keepExpiredBack() {
    // Dismissing only clears the question; the line stays in the cart.
    setExpiredQuestion({});
}

void PosCheckoutController::setExpiredQuestion(const QString &question) {
    if (m_expiredQuestion == question)
        return;
    m_expiredQuestion = question;
    emit expiredQuestionChanged();
}

void PosCheckoutController::confirm() {
    if (m_saving || !m_dialogOpen)
        return;
    complete(figures());
}

void PosCheckoutController::completePaidInFull() {
    complete(pos::paidInFull(m_cart.totals().total));
}

void PosCheckoutController::removeScanned(const QString &code) {
    // Removes the last occurrence of `code` from the received text; for example "500ABC" with code
    // "ABC" becomes "500".
    const qsizetype at = m_receivedText.lastIndexOf(code);
    if (at >= 0)
        setReceivedText(m_receivedText.left(at) + m_receivedText.mid(at + code.size()));
}

void PosCheckoutController::reset() {
    // A cart being sold stays as it is until the back end or the queue has it.
    if (m_saving)
        return;
    // Clearing m_sold unlocks the cart for the next sale.
    if (m_sold) {
        m_sold = false;
        emit lockChanged();
    }
    setReceivedText({});
    setDialogOpen(false);
}

void PosCheckoutController::setSaving(bool saving) {
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit savingChanged();
}

void PosCheckoutController::complete(const pos::CheckoutFigures &figures, bool allowExpired) {
    // Without a service nothing is marked as saving, so the dialog stays usable.
    if (!m_service) {
        emit notify(QStringLiteral("Failed to complete sale"), QStringLiteral("error"));
        return;
    }
    setSaving(true);
    const CartTotals sums = m_cart.totals();
    const QString method = m_cart.paymentMethod();
    const QJsonObject customer = m_customer.saleCustomer();
    // Copies taken now let the answer build the receipt from exactly what was sent, even if the
    // cart changes meanwhile.
    const QList<CartLine> lines = m_cart.cart().lines();
    pos::CounterSale counter{{}, allowExpired};
    // The warehouse is looked up only when there is a current user and a counter warehouse;
    // otherwise it stays empty.
    if (m_session && m_session->store()->currentUser())
        if (const stock::CounterWarehouse *place = stock::CounterWarehouse::of(m_session))
            counter.warehouseId = place->idFor(m_session->store()->currentUser()->tenantId);
    const QJsonObject payload = pos::salePayload(offline::newIdempotencyKey(), customer, lines,
                                                 method, figures, sums.discount, counter);
    // The service's queue-or-send holds the sale until its fate is known, whether or not this
    // controller is still there to hear it.
    core::runGuarded(m_service->submitSale(payload), this,
                     [this, figures, sums, method, customer, chosen = m_customer.chosen(),
                      lines](core::Outcome<QJsonValue> outcome) {
                         // Saving is cleared first, so the close() on success is not refused by
                         // its own m_saving check.
                         setSaving(false);
                         if (!outcome.ok()) {
                             if (outcome.failure->queued) {
                                 emit notify(QStringLiteral("Sale queued for sync when online"),
                                             QStringLiteral("info"));
                                 emit saleQueued();
                                 // saleFinished(true) marks a queued sale; a sale the back end
                                 // took ends with saleFinished(false).
                                 emit saleFinished(true);
                             } else if (outcome.failure->code == u"BATCH_EXPIRED") {
                                 // Asked in the dialog: sell it anyway, or take it out of the cart.
                                 m_expiredFigures = figures;
                                 // The dialog is reopened with the same amount, so sellExpired()
                                 // re-sends the figures the cashier confirmed.
                                 setReceivedText(figures.received.text());
                                 setDialogOpen(true);
                                 setExpiredQuestion(outcome.failure->message);
                             } else {
                                 emit notify(
                                     core::messageOr(*outcome.failure,
                                                     QStringLiteral("Failed to complete sale")),
                                     QStringLiteral("error"));
                             }
                             emit saleSettled();
                             return;
                         }
                         const documents::SaleRecord record =
                             pos::counterSaleRecord(outcome.value->toObject(), customer, chosen,
                                                    lines, sums, method, figures.status, m_clock());
                         // The money received went with the sale: nothing more to send.
                         m_sold = true;
                         emit lockChanged();
                         close();
                         // This counter may print every receipt at once instead of showing it.
                         const bool printed = m_receipt.deliver(record);
                         const auto [message, kind] = pos::completedToast(figures);
                         emit notify(message, kind);
                         // Other screens holding sales data are told through the session that a
                         // sale changed.
                         if (m_session)
                             m_session->mutations()->emitMutation(QStringLiteral("sale"));
                         emit saleTaken();
                         emit saleFinished(false);
                         if (printed)
                             emit receiptPrinted();
                         // saleSettled comes last, after every other signal of this outcome.
                         emit saleSettled();
                     });
}

} // namespace tavel::selling
