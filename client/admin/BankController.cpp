#include "BankController.h"

#include "BankService.h"
#include "core/Permissions.h"

#include <QStandardPaths>
#include <QVariantMap>

namespace tavel::admin {

BankController::BankController(QObject *parent)
    : QObject(parent)
    , m_rows({
          {"id", [](const BankTransaction &t) { return t.id; }},
          {"date", [](const BankTransaction &t) { return t.date; }},
          {"description", [](const BankTransaction &t) { return t.description; }},
          {"reference", [](const BankTransaction &t) { return t.reference; }},
          {"credit", [](const BankTransaction &t) { return bank::shownAmount(t.credit); }},
          {"debit", [](const BankTransaction &t) { return bank::shownAmount(t.debit); }},
          {"balance",
           [](const BankTransaction &t) {
               return t.balance ? t.balance->shown() : QStringLiteral("—");
           }},
          {"status", [](const BankTransaction &t) { return t.matchStatus; }},
          {"statusTone", [](const BankTransaction &t) { return bank::statusTone(t.matchStatus); }},
          {"unmatched", [](const BankTransaction &t) { return t.isUnmatched(); }},
      }) {
    m_rows.setEmptyMessage(QStringLiteral("No transactions found"));
    connect(&m_rows, &core::RowModelBase::loadingChanged, this, &BankController::loadingChanged);
}

BankController::~BankController() = default;

void BankController::setSession(core::Session *session) {
    if (m_session == session)
        return;
    disconnect(m_permissionsWatch);
    m_session = session;
    if (session)
        m_permissionsWatch = connect(session->permissions(), &core::CurrentPermissions::changed,
                                     this, [this] {
                                         emit canManageChanged();
                                         m_rows.refreshAll();
                                     });
    emit sessionChanged();
    emit canManageChanged();
}

bool BankController::canManage() const {
    return m_session && m_session->permissions()->hasPermission(QStringLiteral("settings:modify"));
}

QVariantList BankController::accountOptions() const {
    QVariantList options{QVariantMap{{QStringLiteral("value"), QString()},
                                     {QStringLiteral("label"), QStringLiteral("All accounts")}}};
    for (const QString &name : m_accounts)
        options.append(QVariantMap{{QStringLiteral("value"), name}, {QStringLiteral("label"), name}});
    return options;
}

QVariantList BankController::statusOptions() const {
    QVariantList options;
    const std::pair<const char *, const char *> entries[] = {{"", "All statuses"},
                                                             {"unmatched", "Unmatched"},
                                                             {"matched", "Matched"},
                                                             {"manual", "Manual"},
                                                             {"excluded", "Excluded"}};
    for (const auto &[value, label] : entries)
        options.append(QVariantMap{{QStringLiteral("value"), QString::fromLatin1(value)},
                                   {QStringLiteral("label"), QString::fromLatin1(label)}});
    return options;
}

void BankController::setAccount(const QString &account) {
    if (m_account == account)
        return;
    m_account = account;
    emit filtersChanged();
    reload();
}

void BankController::setStatus(const QString &status) {
    if (m_status == status)
        return;
    m_status = status;
    emit filtersChanged();
    reload();
}

QString BankController::figure(int BankSummary::*field) const {
    return m_summary ? QString::number((*m_summary).*field) : QString();
}

QString BankController::unmatchedCredit() const {
    return m_summary ? m_summary->unmatchedCredit.shown() : QString();
}

QString BankController::importLabel() const {
    return m_importing ? QStringLiteral("Importing…") : QStringLiteral("Import CSV");
}

QString BankController::reconcileText() const {
    if (m_reconciling)
        return QStringLiteral("Reconciling…");
    return QStringLiteral("Auto-Reconcile (%1)").arg(m_summary ? m_summary->unmatched : 0);
}

bool BankController::canReconcile() const {
    return canManage() && !m_reconciling && m_summary && m_summary->unmatched > 0;
}

QString BankController::excludeDescription() const {
    if (!m_excluding_)
        return {};
    const BankTransaction &t = *m_excluding_;
    const QString amount = t.credit.isPositive() ? t.credit.shown() : t.debit.shown();
    return t.date + QStringLiteral(" · ") + amount + QStringLiteral(" · ") + t.description;
}

void BankController::open() {
    loadAccounts();
    reload();
}

void BankController::loadAccounts() {
    BankService *service = BankService::of(m_session);
    if (!service)
        return;
    core::runGuarded(service->accounts(), this, [this](core::Outcome<QStringList> outcome) {
        if (!outcome.ok())
            return; // the list stays as it was
        m_accounts = std::move(*outcome.value);
        emit accountsChanged();
        if (m_account.isEmpty() && !m_accounts.isEmpty())
            setAccount(m_accounts.first());
    });
}

void BankController::reload() {
    BankService *service = BankService::of(m_session);
    if (!service)
        return;
    m_rows.load(service->transactions(m_account, m_status), this, [this](const core::Failure &) {
        emit notify(QStringLiteral("Failed to load transactions"), QStringLiteral("error"));
    });
    m_summaryLoads.start(service->summary(m_account), this, [this](core::Outcome<BankSummary> outcome) {
        if (!outcome.ok())
            return;
        m_summary = *outcome.value;
        emit summaryChanged();
        emit reconcileChanged();
    });
}

QUrl BankController::statementFolder() {
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
}

void BankController::importFile(const QUrl &file) {
    if (m_importing || !canManage())
        return;
    if (file.isEmpty() || m_account.isEmpty()) {
        emit notify(QStringLiteral("Select an account name before importing"), QStringLiteral("error"));
        return;
    }
    const bank::StatementText read = bank::readStatement(file.isLocalFile() ? file.toLocalFile() : file.toString());
    if (!read.error.isEmpty()) {
        emit notify(read.error, QStringLiteral("error"));
        return;
    }
    importText(read.text);
}

void BankController::importText(const QString &text) {
    BankService *service = BankService::of(m_session);
    if (!service || m_importing)
        return;
    if (m_account.isEmpty()) {
        emit notify(QStringLiteral("Select an account name before importing"), QStringLiteral("error"));
        return;
    }
    m_importing = true;
    emit busyChanged();
    core::runGuarded(service->importStatement(m_account, text), this,
                     [this](core::Outcome<StatementImport> outcome) {
                         m_importing = false;
                         emit busyChanged();
                         if (!outcome.ok()) {
                             emit notify(core::messageOr(*outcome.failure, QStringLiteral("Import failed")),
                                         QStringLiteral("error"));
                             return;
                         }
                         const auto [message, kind] = bank::importMessage(*outcome.value);
                         emit notify(message, kind);
                         reload();
                         loadAccounts();
                     });
}

void BankController::reconcile() {
    BankService *service = BankService::of(m_session);
    if (!service || !canReconcile())
        return;
    m_reconciling = true;
    emit busyChanged();
    emit reconcileChanged();
    core::runGuarded(service->reconcile(m_account), this, [this](core::Outcome<int> outcome) {
        m_reconciling = false;
        emit busyChanged();
        emit reconcileChanged();
        if (!outcome.ok()) {
            emit notify(core::messageOr(*outcome.failure, QStringLiteral("Reconciliation failed")),
                        QStringLiteral("error"));
            return;
        }
        emit notify(QStringLiteral("Auto-matched %1 transactions").arg(*outcome.value),
                    QStringLiteral("success"));
        reload();
    });
}

void BankController::askExclude(int row) {
    if (!canManage() || m_excludeBusy || row < 0 || row >= m_rows.count() ||
        !m_rows.at(row).isUnmatched())
        return;
    m_excluding_ = m_rows.at(row);
    emit excludeChanged();
}

void BankController::cancelExclude() {
    if (m_excludeBusy || !m_excluding_)
        return;
    m_excluding_.reset();
    emit excludeChanged();
}

void BankController::confirmExclude() {
    BankService *service = BankService::of(m_session);
    if (!service || m_excludeBusy || !m_excluding_)
        return;
    m_excludeBusy = true;
    emit excludeChanged();
    core::runGuarded(service->exclude(m_excluding_->id), this, [this](core::Outcome<void> outcome) {
        m_excludeBusy = false;
        if (!outcome.ok()) {
            emit excludeChanged();
            emit notify(core::messageOr(*outcome.failure, QStringLiteral("Failed")), QStringLiteral("error"));
            return;
        }
        m_excluding_.reset();
        emit excludeChanged();
        emit notify(QStringLiteral("Transaction excluded"), QStringLiteral("success"));
        reload();
    });
}

void BankController::openAddAccount() {
    if (!canManage() || m_addAccountOpen)
        return;
    m_addAccountOpen = true;
    emit addAccountChanged();
}

void BankController::cancelAddAccount() {
    if (m_addingAccount || !m_addAccountOpen)
        return;
    m_addAccountOpen = false;
    emit addAccountChanged();
}

void BankController::saveAccount(const QString &name, const QString &bank,
                                 const QString &lastFour, const QString &openingBalance) {
    BankService *service = BankService::of(m_session);
    if (!service || m_addingAccount || !m_addAccountOpen)
        return;
    const BankAccountForm form{name, bank, lastFour, openingBalance};
    if (const QString problem = form.problem(); !problem.isEmpty()) {
        emit notify(problem, QStringLiteral("warning"));
        return;
    }
    m_addingAccount = true;
    emit addAccountChanged();
    const QString added = name.trimmed();
    core::runGuarded(service->addAccount(form.body()), this,
                     [this, added](core::Outcome<void> outcome) {
                         m_addingAccount = false;
                         if (!outcome.ok()) {
                             emit addAccountChanged();
                             emit notify(core::messageOr(*outcome.failure,
                                                         QStringLiteral("Failed to add account")),
                                         QStringLiteral("error"));
                             return;
                         }
                         m_addAccountOpen = false;
                         emit addAccountChanged();
                         emit notify(QStringLiteral("Account \"%1\" added").arg(added),
                                     QStringLiteral("success"));
                         setAccount(added);
                         loadAccounts();
                     });
}

} // namespace tavel::admin
