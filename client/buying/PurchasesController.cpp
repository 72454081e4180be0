/*
 * Switches the purchases screen between a new-purchase form and the history. Each switch makes a
 * fresh controller for the chosen tab and retires the previous one. Work in progress is guarded on
 * tab changes through m_pendingTab and the discard question. It is guarded on route changes
 * through a leave guard registered with the current session's router.
 */
#include "PurchasesController.h"

namespace tavel::buying {

PurchasesController::PurchasesController(QObject *parent)
    : QObject(parent) {}

PurchasesController::~PurchasesController() {
    // The guard is registered for this object, so it is removed before the object goes.
    if (m_session)
        m_session->router()->clearLeaveGuard(this);
}

QString PurchasesController::discardTitle() {
    return tr("Discard this purchase?");
}

QString PurchasesController::discardText() {
    return tr("The items entered on the new purchase will be lost.");
}

bool PurchasesController::holdsWork() const {
    // A form that is still sending counts as work even when it has no lines.
    return m_newPurchase && (m_newPurchase->hasLines() || m_newPurchase->sending());
}

void PurchasesController::setSession(core::Session *session) {
    if (m_session == session)
        return;
    if (m_session)
        m_session->router()->clearLeaveGuard(this);
    m_session = session;
    emit sessionChanged();
    if (m_session)
        m_session->router()->setLeaveGuard(
            this, {[this] { return holdsWork(); }, discardTitle(), discardText()});
    // The tab is made once there is a session to load through.
    show(m_tab.isEmpty() ? QStringLiteral("new") : m_tab);
}

void PurchasesController::chooseTab(const QString &tab) {
    // Choosing the tab already shown, or any name other than "new" or "history", does nothing.
    if (tab == m_tab || (tab != u"new" && tab != u"history"))
        return;
    if (holdsWork()) {
        m_pendingTab = tab;
        emit discardChanged();
        return;
    }
    show(tab);
}

void PurchasesController::confirmDiscard() {
    if (m_pendingTab.isEmpty())
        return;
    // A purchase being sent is the session's to finish; only the form goes.
    const QString tab = m_pendingTab;
    m_pendingTab.clear();
    emit discardChanged();
    show(tab);
}

void PurchasesController::keepEditing() {
    if (m_pendingTab.isEmpty())
        return;
    m_pendingTab.clear();
    emit discardChanged();
}

void PurchasesController::show(const QString &tab) {
    m_tab = tab;
    // Moving into m_retired* destroys the controller that was retired at the switch before.
    if (m_newPurchase)
        m_retiredForm = std::move(m_newPurchase);
    if (m_history)
        m_retiredHistory = std::move(m_history);
    if (tab == u"new") {
        m_newPurchase = std::make_unique<NewPurchaseController>(m_session);
        connect(m_newPurchase.get(), &NewPurchaseController::notify, this,
                &PurchasesController::notify);
    } else {
        m_history = std::make_unique<PurchaseHistoryController>(m_session);
        connect(m_history.get(), &PurchaseHistoryController::notify, this,
                &PurchasesController::notify);
    }
    emit tabChanged();
    if (m_newPurchase)
        m_newPurchase->load();
    if (m_history)
        m_history->load();
}

} // namespace tavel::buying
