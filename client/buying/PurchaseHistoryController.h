#pragma once

#include "PurchaseRecord.h"
#include "core/RowModel.h"
#include "core/Session.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavel::buying {

/// The purchase history: the purchases of a period searched in memory, four cards that describe
/// the purchases shown, and the details dialog. Made by PurchasesController for its "Purchase
/// History" tab, and dropped with the tab.
///
/// A whole date typed into `from` or `to` loads the new period; an answer overtaken by a newer
/// load is dropped. A failed load keeps the rows shown.
class PurchaseHistoryController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by PurchasesController")
    /// The purchases that pass the search (a RowModel). Columns: id, number, date, supplier,
    /// invoice, items, subtotal, gst, total, status, statusTone.
    Q_PROPERTY(QObject *purchases READ purchasesObject CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString from READ from WRITE setFrom NOTIFY rangeChanged)
    Q_PROPERTY(QString to READ to WRITE setTo NOTIFY rangeChanged)
    Q_PROPERTY(QString totalPurchases READ totalPurchases NOTIFY cardsChanged)
    Q_PROPERTY(QString totalSpent READ totalSpent NOTIFY cardsChanged)
    Q_PROPERTY(QString gstPaid READ gstPaid NOTIFY cardsChanged)
    Q_PROPERTY(QString avgPurchase READ avgPurchase NOTIFY cardsChanged)
    Q_PROPERTY(QString cardsNote READ cardsNote NOTIFY cardsChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY emptyMessageChanged)
    Q_PROPERTY(bool historyEmpty READ historyEmpty NOTIFY historyEmptyChanged)

    Q_PROPERTY(bool detailsOpen READ detailsOpen NOTIFY detailsChanged)
    Q_PROPERTY(bool detailsLoading READ detailsLoading NOTIFY detailsChanged)
    /// The purchase shown: number, date, supplier, invoice ("" for none), status, payment,
    /// subtotal, gst, discount ("" when 0), total, notes ("" for none), items [{name, sku, qty,
    /// unitCost, gst, rate, total, stock, ledger}].
    Q_PROPERTY(QVariantMap details READ details NOTIFY detailsChanged)

public:
    explicit PurchaseHistoryController(core::Session *session, QObject *parent = nullptr);
    ~PurchaseHistoryController() override;

    core::RowModel<PurchaseRecord> *purchases() { return &m_purchases; }
    QObject *purchasesObject() { return &m_purchases; }
    bool loading() const { return m_purchases.loading(); }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    QString from() const { return m_from; }
    void setFrom(const QString &from);
    QString to() const { return m_to; }
    void setTo(const QString &to);
    QString totalPurchases() const { return m_cards.count; }
    QString totalSpent() const { return m_cards.spent; }
    QString gstPaid() const { return m_cards.gst; }
    QString avgPurchase() const { return m_cards.average; }
    QString cardsNote() const { return m_cards.note; }
    QString emptyMessage() const { return m_purchases.emptyMessage(); }
    bool historyEmpty() const;

    bool detailsOpen() const { return m_detailsOpen; }
    bool detailsLoading() const { return m_detailLoads.isLoading(); }
    QVariantMap details() const { return m_details; }

    /// Loads the period's purchases (when the tab opens, on a new period and on "Refresh").
    Q_INVOKABLE void load();
    /// Opens the details dialog on row `row` and loads that purchase.
    Q_INVOKABLE void view(int row);
    Q_INVOKABLE void closeDetails();

signals:
    void loadingChanged();
    void searchTextChanged();
    void rangeChanged();
    void cardsChanged();
    void emptyMessageChanged();
    void historyEmptyChanged();
    void detailsChanged();
    void notify(const QString &message, const QString &kind);

private:
    void showRows();

    QPointer<core::Session> m_session;
    core::RowModel<PurchaseRecord> m_purchases;
    core::LoadSequence m_detailLoads;
    QList<PurchaseRecord> m_listed;
    std::optional<qint64> m_periodTotal;
    bool m_listLoaded = false;
    QString m_searchText;
    QString m_from;
    QString m_to;
    PurchaseCards m_cards;
    bool m_detailsOpen = false;
    QVariantMap m_details;
};

/// The details dialog's texts of a purchase.
QVariantMap detailsOf(const PurchaseRecord &purchase);

} // namespace tavel::buying
