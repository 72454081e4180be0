#pragma once

#include "BankRecord.h"
#include "core/RowModel.h"
#include "core/Session.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavel::admin {

/// The bank reconciliation screen: the accounts (and adding one by hand), the entries of the
/// chosen account and status with their summary, statement import, automatic matching and the
/// exclusion of an entry.
///
/// The view calls open() when it appears, sets `account` and `status` from its filters, hands a
/// chosen file to importFile(), and calls reconcile() and askExclude(row) from the buttons. An
/// answer overtaken by a newer load is dropped, so the screen always shows its current filters.
/// "Auto-Reconcile (n)" counts the unmatched entries of what is shown, and matches exactly those.
class BankController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        tavel::core::Session *session READ session WRITE setSession NOTIFY sessionChanged REQUIRED)
    Q_PROPERTY(QStringList accounts READ accounts NOTIFY accountsChanged)
    /// [{value, label}]: "All accounts" and then each account.
    Q_PROPERTY(QVariantList accountOptions READ accountOptions NOTIFY accountsChanged)
    Q_PROPERTY(QVariantList statusOptions READ statusOptions CONSTANT)
    Q_PROPERTY(QString account READ account WRITE setAccount NOTIFY filtersChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY filtersChanged)
    /// The entries (a RowModel). Columns: id, date, description, reference, credit, debit,
    /// balance, status, statusTone, excludable.
    Q_PROPERTY(QObject *transactions READ transactionsObject CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage CONSTANT)
    Q_PROPERTY(bool hasSummary READ hasSummary NOTIFY summaryChanged)
    Q_PROPERTY(QString total READ total NOTIFY summaryChanged)
    Q_PROPERTY(QString matched READ matched NOTIFY summaryChanged)
    Q_PROPERTY(QString unmatched READ unmatched NOTIFY summaryChanged)
    Q_PROPERTY(QString excluded READ excluded NOTIFY summaryChanged)
    Q_PROPERTY(QString unmatchedCredit READ unmatchedCredit NOTIFY summaryChanged)
    Q_PROPERTY(bool canManage READ canManage NOTIFY canManageChanged)
    Q_PROPERTY(bool importing READ importing NOTIFY busyChanged)
    Q_PROPERTY(bool reconciling READ reconciling NOTIFY busyChanged)
    Q_PROPERTY(QString importLabel READ importLabel NOTIFY busyChanged)
    /// Where the statement chooser opens: the Downloads folder, where a bank's statement lands.
    Q_PROPERTY(QUrl statementFolder READ statementFolder CONSTANT)
    Q_PROPERTY(QString reconcileText READ reconcileText NOTIFY reconcileChanged)
    Q_PROPERTY(bool canReconcile READ canReconcile NOTIFY reconcileChanged)
    Q_PROPERTY(bool excludeOpen READ excludeOpen NOTIFY excludeChanged)
    Q_PROPERTY(QString excludeDescription READ excludeDescription NOTIFY excludeChanged)
    Q_PROPERTY(bool excluding READ excluding NOTIFY excludeChanged)
    Q_PROPERTY(bool addAccountOpen READ addAccountOpen NOTIFY addAccountChanged)
    Q_PROPERTY(bool addingAccount READ addingAccount NOTIFY addAccountChanged)

public:
    explicit BankController(QObject *parent = nullptr);
    ~BankController() override;

    core::Session *session() const { return m_session; }
    void setSession(core::Session *session);

    QStringList accounts() const { return m_accounts; }
    QVariantList accountOptions() const;
    QVariantList statusOptions() const;
    QString account() const { return m_account; }
    void setAccount(const QString &account);
    QString status() const { return m_status; }
    void setStatus(const QString &status);

    core::RowModel<BankTransaction> *transactions() { return &m_rows; }
    QObject *transactionsObject() { return &m_rows; }
    bool loading() const { return m_rows.loading(); }
    QString emptyMessage() const { return m_rows.emptyMessage(); }

    bool hasSummary() const { return m_summary.has_value(); }
    const std::optional<BankSummary> &summary() const { return m_summary; }
    QString total() const { return figure(&BankSummary::total); }
    QString matched() const { return figure(&BankSummary::matched); }
    QString unmatched() const { return figure(&BankSummary::unmatched); }
    QString excluded() const { return figure(&BankSummary::excluded); }
    QString unmatchedCredit() const;

    bool canManage() const;
    bool importing() const { return m_importing; }
    bool reconciling() const { return m_reconciling; }
    QString importLabel() const;
    static QUrl statementFolder();
    QString reconcileText() const;
    bool canReconcile() const;

    bool excludeOpen() const { return m_excluding_.has_value(); }
    QString excludeDescription() const;
    bool excluding() const { return m_excludeBusy; }
    bool addAccountOpen() const { return m_addAccountOpen; }
    bool addingAccount() const { return m_addingAccount; }

    /// Loads the accounts (choosing the first when none is chosen), the entries and the summary.
    Q_INVOKABLE void open();
    /// Imports the chosen file (a local file URL) under the chosen account.
    Q_INVOKABLE void importFile(const QUrl &file);
    /// Sends a statement's text; what importFile does once the file is read.
    void importText(const QString &text);
    Q_INVOKABLE void reconcile();
    Q_INVOKABLE void askExclude(int row);
    Q_INVOKABLE void cancelExclude();
    Q_INVOKABLE void confirmExclude();
    /// The "Add Account" dialog: a new shop's first account, or one more, entered by hand.
    Q_INVOKABLE void openAddAccount();
    Q_INVOKABLE void cancelAddAccount();
    /// Sends the form when it holds what an account needs (else a warning says what is missing);
    /// once added, the dialog closes, the account list reloads and the new account is chosen.
    Q_INVOKABLE void saveAccount(const QString &name, const QString &bank, const QString &lastFour,
                                 const QString &openingBalance);

signals:
    void sessionChanged();
    void accountsChanged();
    void filtersChanged();
    void loadingChanged();
    void summaryChanged();
    void canManageChanged();
    void busyChanged();
    void reconcileChanged();
    void excludeChanged();
    void addAccountChanged();
    /// A toast to show: kind is "success", "error", "warning" or "info".
    void notify(const QString &message, const QString &kind);

private:
    QString figure(int BankSummary::*field) const;
    void loadAccounts();
    void reload();

    QPointer<core::Session> m_session;
    QMetaObject::Connection m_permissionsWatch;
    QStringList m_accounts;
    QString m_account;
    QString m_status;
    core::RowModel<BankTransaction> m_rows;
    std::optional<BankSummary> m_summary;
    core::LoadSequence m_summaryLoads;
    bool m_importing = false;
    bool m_reconciling = false;
    std::optional<BankTransaction> m_excluding_;
    bool m_excludeBusy = false;
    bool m_addAccountOpen = false;
    bool m_addingAccount = false;
};

} // namespace tavel::admin
