/*
 * Runs the payments screen. There are two OutstandingModel instances, one per tab, and each is
 * filled by its own load through the session's PaymentsService. Each load also keeps the raw
 * records and the aging summary beside its model, so a model row index also picks the matching
 * record for the payment dialog. setSession chooses the service and routes permission changes to
 * updateRecordingAllowed, which refreshes both models because their rows read m_recordingAllowed
 * through a callback. Headings, totals and aging tiles read whichever tab m_tab names. The dialog
 * holds a PaymentTarget and a PaymentForm; submitPayment turns them into a request, sends it
 * guarded, and on success closes the dialog and reloads.
 */
#include "PaymentsController.h"

#include "core/Guarded.h"
#include "core/Session.h"
#include "ui/Format.h"

#include <QLocale>
#include <QRegularExpression>

namespace tavel::selling {

namespace {

// The permission that updateRecordingAllowed looks for before rows offer "Record Payment" and
// openPayment accepts a row.
const QString recordPermission = QStringLiteral("sales:create");

/// "bank_transfer" → "Bank Transfer": each word with its first letter capitalised.
QString labelOf(const QString &key) {
    // Splitting on runs of underscores or whitespace with SkipEmptyParts leaves only non-empty
    // words, so word[0] is always in range. For example, "bank__transfer " splits into ["bank",
    // "transfer"]. Only the first letter is raised; the rest of each word is kept as given.
    QStringList words =
        key.split(QRegularExpression(QStringLiteral("[_\\s]+")), Qt::SkipEmptyParts);
    for (QString &word : words)
        word[0] = word[0].toUpper();
    return words.join(u' ');
}

// One tab for the view: the raw key, such as "payables", and its label, "Payables".
QVariantMap tabEntry(const QString &key) {
    return {{QStringLiteral("key"), key}, {QStringLiteral("label"), labelOf(key)}};
}

} // namespace

// The models get a callback that reads m_recordingAllowed when it is called, not a copy of its
// value, so a later permission change shows up once refreshAll runs.
PaymentsController::PaymentsController(QObject *parent)
    : QObject(parent)
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
    , m_receivableModel(makeOutstandingModel([this] { return m_recordingAllowed; }, this))
    , m_payableModel(makeOutstandingModel([this] { return m_recordingAllowed; }, this)) {
    // The screen opens on receivables, loading.
    m_receivableModel->setLoading(true);
    // Each model's loadingChanged is passed on only while that model is the current tab, so the
    // loading property follows the tab on screen and a load ending on the hidden tab stays silent.
    for (OutstandingModel *model : {m_receivableModel, m_payableModel})
        connect(model, &core::RowModelBase::loadingChanged, this, [this, model] {
            if (model == rows())
                emit loadingChanged();
        });
}

PaymentsController::~PaymentsController() = default;

void PaymentsController::setSession(core::Session *session) {
    if (m_session == session)
        return;
    // The old connection is dropped first, so permission changes from a replaced session no longer
    // reach this controller.
    disconnect(m_permissionsConnection);
    m_session = session;
    // With a null session the service is null, which makes loadTab and submitPayment do nothing.
    m_service = PaymentsService::of(session);
    if (m_session)
        m_permissionsConnection =
            connect(m_session->permissions(), &core::CurrentPermissions::changed, this,
                    &PaymentsController::updateRecordingAllowed);
    // This runs after every session change, including clearing the session, which withdraws the
    // permission.
    updateRecordingAllowed();
    emit sessionChanged();
}

void PaymentsController::updateRecordingAllowed() {
    const bool allowed = m_session && m_session->permissions()->hasPermission(recordPermission);
    // If nothing changed, the models are not refreshed.
    if (allowed == m_recordingAllowed)
        return;
    m_recordingAllowed = allowed;
    // Both models are refreshed, not just the visible one, so the hidden tab's rows also re-read
    // the callback.
    m_receivableModel->refreshAll();
    m_payableModel->refreshAll();
}

QVariantList PaymentsController::tabs() {
    return {tabEntry(QStringLiteral("receivables")), tabEntry(QStringLiteral("payables"))};
}

bool PaymentsController::loading() const {
    return rows()->loading();
}

OutstandingModel *PaymentsController::rows() const {
    return onReceivables() ? m_receivableModel : m_payableModel;
}

QString PaymentsController::totalOutstanding() const {
    return ui::format::money(totalBalance(*rows()));
}

QVariantList PaymentsController::agingLines() const {
    const std::optional<AgingSummary> &aging = currentAging();
    if (!aging)
        return {};
    // The values are summed first, so a summary whose values sum to exactly 0 gives no tiles at
    // all.
    double sum = 0;
    for (const AgingEntry &entry : *aging)
        sum += entry.value;
    if (sum == 0)
        return {};
    QVariantList lines;
    QVariantList line;
    // Tiles are grouped into lines of tilesPerLine. With six entries this gives one line of four
    // and one of two. FloatingPointShortest writes the shortest form of each value, so 1250.5
    // becomes "1250.5". The label is the key with " days" added.
    for (const AgingEntry &entry : *aging) {
        line.append(QVariantMap{{QStringLiteral("key"), entry.key},
                                {QStringLiteral("value"),
                                 QString::number(entry.value, 'f', QLocale::FloatingPointShortest)},
                                {QStringLiteral("label"), entry.key + QStringLiteral(" days")}});
        if (line.size() == tilesPerLine) {
            lines.append(QVariant(line));
            line.clear();
        }
    }
    // Keeps the last, partly filled line.
    if (!line.isEmpty())
        lines.append(QVariant(line));
    return lines;
}

QString PaymentsController::numberHeader() const {
    return onReceivables() ? QStringLiteral("Invoice #") : QStringLiteral("Purchase #");
}

QString PaymentsController::partyHeader() const {
    return onReceivables() ? QStringLiteral("Customer") : QStringLiteral("Supplier");
}

QString PaymentsController::emptyMessage() const {
    return onReceivables() ? QStringLiteral("No outstanding receivables")
                           : QStringLiteral("No outstanding payables");
}

QString PaymentsController::dueTone() const {
    return onReceivables() ? QStringLiteral("error") : QStringLiteral("warning");
}

QString PaymentsController::dialogTitle() const {
    return QStringLiteral("Record Payment — ") + m_target.name;
}

QString PaymentsController::balanceDue() const {
    return ui::format::money(m_target.balance);
}

void PaymentsController::setAmountText(const QString &text) {
    if (m_form.amountText == text)
        return;
    m_form.amountText = text;
    emit formChanged();
}

void PaymentsController::setPaymentMode(const QString &mode) {
    // Modes that isPaymentMode rejects are dropped, so the form only ever holds a known mode.
    if (m_form.paymentMode == mode || !isPaymentMode(mode))
        return;
    m_form.paymentMode = mode;
    emit formChanged();
}

void PaymentsController::setReferenceNumber(const QString &text) {
    if (m_form.referenceNumber == text)
        return;
    m_form.referenceNumber = text;
    emit formChanged();
}

void PaymentsController::setNotes(const QString &text) {
    if (m_form.notes == text)
        return;
    m_form.notes = text;
    emit formChanged();
}

QVariantList PaymentsController::paymentModes() {
    return paymentModeOptions();
}

QString PaymentsController::submitText() const {
    return m_saving ? QStringLiteral("Saving…") : QStringLiteral("Record Payment");
}

void PaymentsController::setSaving(bool saving) {
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit savingChanged();
}

void PaymentsController::load() {
    loadTab(onReceivables());
}

void PaymentsController::setTab(const QString &tab) {
    if (tab != u"receivables" && tab != u"payables")
        return;
    // A real switch emits the tab, totals and loading signals, because every tab-dependent
    // property now reads the other model and the other aging summary.
    if (tab != m_tab) {
        m_tab = tab;
        emit tabChanged();
        emit totalsChanged();
        emit loadingChanged();
    }
    // This runs even when the tab did not change, so clicking the current tab reloads it.
    load();
}

void PaymentsController::loadTab(bool receivables) {
    // Without a service (no session), nothing loads and the models keep their rows.
    if (!m_service)
        return;
    // Each tab keeps its rows when its load fails; a newer load of a tab drops an older answer.
    const auto failed = [this](const core::Failure &) {
        // A failure only raises a toast; the tab's model and records are left as they were.
        emit notify(QStringLiteral("Failed to load data"), QStringLiteral("error"));
    };
    if (receivables) {
        // The answer goes to applyReceivables only when the outcome is ok. The controller is
        // passed as the context for the callback.
        m_receivableModel->loads().start(m_service->receivables(), this,
                                         [this, failed](core::Outcome<ReceivablesAnswer> outcome) {
                                             if (outcome.ok())
                                                 applyReceivables(std::move(*outcome.value));
                                             else
                                                 failed(*outcome.failure);
                                         });
    } else {
        m_payableModel->loads().start(m_service->payables(), this,
                                      [this, failed](core::Outcome<PayablesAnswer> outcome) {
                                          if (outcome.ok())
                                              applyPayables(std::move(*outcome.value));
                                          else
                                              failed(*outcome.failure);
                                      });
    }
}

// The records are stored in the same order as the display lines built from them, so row i of the
// model is record i, which openPayment depends on.
void PaymentsController::applyReceivables(ReceivablesAnswer answer) {
    QList<OutstandingLine> lines;
    lines.reserve(answer.rows.size());
    for (const ReceivableRow &row : answer.rows)
        lines.append(OutstandingLine::of(row));
    m_receivableRecords = std::move(answer.rows);
    m_receivableAging = std::move(answer.aging);
    // The records and aging are stored before the model is reset, so anything reacting to the
    // reset already finds the matching records.
    m_receivableModel->reset(std::move(lines));
    // totalsChanged fires only when this tab is shown, since the totals and aging getters read the
    // current tab.
    if (onReceivables())
        emit totalsChanged();
}

// Mirrors applyReceivables for the payables model, records and aging.
void PaymentsController::applyPayables(PayablesAnswer answer) {
    QList<OutstandingLine> lines;
    lines.reserve(answer.rows.size());
    for (const PayableRow &row : answer.rows)
        lines.append(OutstandingLine::of(row));
    m_payableRecords = std::move(answer.rows);
    m_payableAging = std::move(answer.aging);
    m_payableModel->reset(std::move(lines));
    if (!onReceivables())
        emit totalsChanged();
}

void PaymentsController::openPayment(int row) {
    // The row is refused without the permission, when it is outside the current model, or when
    // canRecord rejects its line.
    if (!m_recordingAllowed || row < 0 || row >= rows()->count() || !canRecord(rows()->at(row)))
        return;
    // The target comes from the raw record at the same index as the model row.
    m_target = onReceivables() ? PaymentTarget::of(m_receivableRecords.at(row))
                               : PaymentTarget::of(m_payableRecords.at(row));
    // The form is reset for each opening, so nothing typed for a previous row carries over.
    m_form = PaymentForm::openedFor(m_target);
    m_dialogOpen = true;
    emit formChanged();
    emit dialogChanged();
}

void PaymentsController::closePayment() {
    // Closing keeps the form and target; the next openPayment resets them.
    if (!m_dialogOpen)
        return;
    m_dialogOpen = false;
    emit dialogChanged();
}

void PaymentsController::submitPayment() {
    // A second submit while one is saving is ignored, so only one payment is in flight.
    if (!m_service || !m_dialogOpen || m_saving)
        return;
    // The clock dates the request, so a test can fix the time. A nullopt from requestFor means the
    // amount was not acceptable, and nothing is sent.
    const std::optional<PaymentRequest> request = m_form.requestFor(m_target, m_clock());
    if (!request) {
        emit notify(QStringLiteral("Enter a valid amount"), QStringLiteral("error"));
        return;
    }
    setSaving(true);
    core::runGuarded(
        m_service->recordPayment(*request), this, [this](core::Outcome<QJsonValue> outcome) {
            // Saving is cleared before the outcome is checked, so the button comes back after both
            // success and failure.
            setSaving(false);
            if (!outcome.ok()) {
                // Shows the failure's own message when messageOr finds one, otherwise "Failed to
                // record payment".
                emit notify(
                    core::messageOr(*outcome.failure, QStringLiteral("Failed to record payment")),
                    QStringLiteral("error"));
                return;
            }
            emit notify(QStringLiteral("Payment recorded"), QStringLiteral("success"));
            closePayment();
            // Reloads whichever tab is current now, so the paid row's balance updates.
            load();
        });
}

} // namespace tavel::selling
