#pragma once

#include "NewPurchaseController.h"
#include "PurchaseHistoryController.h"
#include "core/Session.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavel::buying {

/// The purchases screen: its two tabs, "New Purchase" (the default) and "Purchase History".
/// Only the chosen tab exists: choosing the other drops the one left with its entries, and
/// leaving a new purchase that has lines first asks (`discardOpen`), so that lines are never
/// lost by a stray click. Leaving the screen for another route asks the same question, through
/// the router's leave guard.
class PurchasesController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        tavel::core::Session *session READ session WRITE setSession NOTIFY sessionChanged REQUIRED)
    /// "new" or "history".
    Q_PROPERTY(QString tab READ tab NOTIFY tabChanged)
    /// The new-purchase tab's controller while it is shown, else null.
    Q_PROPERTY(tavel::buying::NewPurchaseController *newPurchase READ newPurchase NOTIFY tabChanged)
    /// The history tab's controller while it is shown, else null.
    Q_PROPERTY(tavel::buying::PurchaseHistoryController *history READ history NOTIFY tabChanged)
    /// The question before a new purchase with lines is discarded.
    Q_PROPERTY(bool discardOpen READ discardOpen NOTIFY discardChanged)
    Q_PROPERTY(QString discardTitle READ discardTitle CONSTANT)
    Q_PROPERTY(QString discardText READ discardText CONSTANT)

public:
    explicit PurchasesController(QObject *parent = nullptr);
    ~PurchasesController() override;

    core::Session *session() const { return m_session; }
    void setSession(core::Session *session);
    QString tab() const { return m_tab; }
    NewPurchaseController *newPurchase() const { return m_newPurchase.get(); }
    PurchaseHistoryController *history() const { return m_history.get(); }
    bool discardOpen() const { return !m_pendingTab.isEmpty(); }
    static QString discardTitle();
    static QString discardText();

    /// Shows `tab`; asks first when that would drop a new purchase with lines.
    Q_INVOKABLE void chooseTab(const QString &tab);
    /// The answer to the question: drop the lines and show the tab asked for.
    Q_INVOKABLE void confirmDiscard();
    Q_INVOKABLE void keepEditing();

signals:
    void sessionChanged();
    void tabChanged();
    void discardChanged();
    void notify(const QString &message, const QString &kind);

private:
    void show(const QString &tab);
    bool holdsWork() const;

    QPointer<core::Session> m_session;
    QString m_tab;
    QString m_pendingTab;
    std::unique_ptr<NewPurchaseController> m_newPurchase;
    std::unique_ptr<PurchaseHistoryController> m_history;
    // The tab left last, kept until the next switch: the view that showed it lets go of it
    // only after the switch has been announced.
    std::unique_ptr<NewPurchaseController> m_retiredForm;
    std::unique_ptr<PurchaseHistoryController> m_retiredHistory;
};

} // namespace tavel::buying
