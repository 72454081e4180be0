/*
 * Turns route parameters, a period and the opening-balance panel into requests to the session's
 * ledger service, and exposes the answers as properties for the view. load() marks the screen
 * opened, starts loadFigures() and looks up a customer's name; loadFigures() asks for the
 * statement and the summary together through bothOf() and runs the pair through the entries
 * model's load sequence, while refresh() repeats only the figures. Every setter compares with the
 * stored value and emits only on a real change. After the first load, a change of party or a
 * complete date starts a new load. The opening-balance save is guarded by m_saving and refreshes
 * the figures when it succeeds, and the PDF is drawn from the entries, total and summary as held.
 */
#include "PartyLedgerController.h"

#include "PartyLedger.h"
#include "core/Guarded.h"
#include "documents/FileSaver.h"
#include "ui/Format.h"

#include <QFileInfo>
#include <QUrl>

#include <exception>

namespace tavel::selling {

namespace {

// The pair that bothOf() yields: the period's statement (its entries and the back end's total) and
// the all-time summary, which may be absent.
struct Figures {
    LedgerStatement statement;
    std::optional<LedgerSummary> summary;
};

/// Waits for both answers, which are already on their way, and fails when either failed. The
/// second is awaited even when the first failed, so that neither is left running unheard.
QCoro::Task<Figures> bothOf(QCoro::Task<LedgerStatement> statement,
                            QCoro::Task<std::optional<LedgerSummary>> summary) {
    Figures figures;
    // Only the first failure is kept: when both requests fail, the statement's error is the one
    // rethrown.
    std::exception_ptr failure;
    try {
        figures.statement = co_await std::move(statement);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        figures.summary = co_await std::move(summary);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    // Rethrown only after both awaits have finished, so the outcome fails when either request
    // failed.
    if (failure)
        std::rethrow_exception(failure);
    co_return figures;
}

// An empty text counts, so clearing a date field reloads without that bound. Otherwise only a full
// ten-character ISO date such as "2026-03-05" counts; "2026-3-5" and a half-typed "2026-03" do
// not.
bool isDayOrEmpty(const QString &text) {
    return text.isEmpty() ||
           (text.size() == 10 && QDate::fromString(text, Qt::ISODate).isValid());
}

// Route segments arrive percent-encoded. The text is taken as UTF-8 bytes and decoded, so "a%2Fb"
// becomes "a/b".
QString decoded(const QString &segment) {
    return QUrl::fromPercentEncoding(segment.toUtf8());
}

} // namespace

// Each column name maps to a lambda that renders one entry's cell with the ledger rules, so the
// view reads ready-made text.
PartyLedgerController::PartyLedgerController(QObject *parent)
    : QObject(parent)
    , m_entries({
          {"id", [](const LedgerEntry &e) { return e.id; }},
          {"date", [](const LedgerEntry &e) { return ledger::entryDateText(e.entryDate); }},
          {"type", [](const LedgerEntry &e) { return ledger::entryTypeLabel(e.referenceType); }},
          {"description", [](const LedgerEntry &e) { return e.description; }},
          {"debit", [](const LedgerEntry &e) { return ledger::amountOrDash(e.debit); }},
          {"credit", [](const LedgerEntry &e) { return ledger::amountOrDash(e.credit); }},
          {"balance",
           [](const LedgerEntry &e) { return ledger::absoluteText(e.runningBalance); }},
          {"balanceTone",
           [](const LedgerEntry &e) { return ledger::balanceTone(e.runningBalance); }},
          {"balanceSuffix",
           [](const LedgerEntry &e) { return ledger::creditSuffix(e.runningBalance); }},
      }) {
    const ui::format::DateRange range = ui::format::defaultDateRange();
    m_from = range.from;
    m_to = range.to;
    // The opening balance's as-of date starts at the first day of the default period.
    m_asOfDate = range.from;
    m_entries.setEmptyMessage(QStringLiteral("No transactions in this period"));
    m_entries.setLoading(true);
    // The model's loading flag is relayed as this object's loadingChanged, which backs the loading
    // property.
    connect(&m_entries, &core::RowModelBase::loadingChanged, this,
            &PartyLedgerController::loadingChanged);
}

PartyLedgerController::~PartyLedgerController() = default;

void PartyLedgerController::setSession(core::Session *session) {
    if (m_session == session)
        return;
    m_session = session;
    // The service is looked up again for every new session. A null session gives a null service,
    // which makes load(), refresh() and saveOpeningBalance() return at once.
    m_service = PartyLedgerService::of(session);
    emit sessionChanged();
}

void PartyLedgerController::setPartyType(const QString &type) {
    // An empty type means "customer", the same as the initial m_partyType. Any other decoded text
    // is kept as it stands and reads as a supplier.
    const QString kind = type.isEmpty() ? QStringLiteral("customer") : decoded(type);
    if (kind == m_partyType)
        return;
    m_partyType = kind;
    // The name belonged to the previous party; clearing it puts the kind back in the title until a
    // new look-up answers.
    m_partyName.clear();
    emit partyChanged();
    emit titleChanged();
    // Before the first load() this only records the kind. Unlike setPartyId(), it leaves the old
    // figures on screen until the new answer arrives.
    if (m_opened)
        load();
}

void PartyLedgerController::setPartyId(const QString &id) {
    const QString party = decoded(id);
    if (party == m_partyId)
        return;
    m_partyId = party;
    m_partyName.clear();
    emit partyChanged();
    emit titleChanged();
    // Another party's figures are not this one's: they go at once.
    m_total.reset();
    m_summary.reset();
    m_entries.clear();
    // Lets the cards, heading and cut-off note re-read the emptied state before the new load
    // answers.
    emit statementChanged();
    if (m_opened)
        load();
}

QString PartyLedgerController::title() const {
    return ledger::title(m_partyType, m_partyName);
}

QString PartyLedgerController::subtitle() const {
    return ledger::subtitle(m_partyType);
}

QVariantList PartyLedgerController::cards() const {
    QVariantList list;
    // Each Card becomes a map with the keys the view reads; with no summary the ledger rules fill
    // zero figures.
    for (const ledger::Card &card : ledger::cards(m_partyType, m_summary))
        list.append(QVariantMap{{QStringLiteral("title"), card.title},
                                {QStringLiteral("value"), card.value},
                                {QStringLiteral("caption"), card.caption},
                                {QStringLiteral("tone"), card.tone}});
    return list;
}

QString PartyLedgerController::entriesHeading() const {
    return ledger::entriesHeading(m_entries.count(), m_total);
}

QString PartyLedgerController::cutOffNote() const {
    return ledger::cutOffNote(m_entries.count(), m_total, m_summary);
}

void PartyLedgerController::setFrom(const QString &day) {
    if (day == m_from)
        return;
    m_from = day;
    // Emitted even for a half-typed date so that the field's binding stays current, although no
    // load follows.
    emit periodChanged();
    // A date half typed is no period yet.
    if (m_opened && isDayOrEmpty(day))
        load();
}

void PartyLedgerController::setTo(const QString &day) {
    if (day == m_to)
        return;
    m_to = day;
    emit periodChanged();
    if (m_opened && isDayOrEmpty(day))
        load();
}

QString PartyLedgerController::panelHint() const {
    return ledger::openingBalanceHint(m_partyType);
}

void PartyLedgerController::setBalanceText(const QString &text) {
    if (text == m_balanceText)
        return;
    // Panel edits stay local; nothing is sent until saveOpeningBalance().
    m_balanceText = text;
    emit panelChanged();
}

void PartyLedgerController::setAsOfDate(const QString &day) {
    if (day == m_asOfDate)
        return;
    m_asOfDate = day;
    emit panelChanged();
}

QString PartyLedgerController::saveText() const {
    return m_saving ? QStringLiteral("Saving…") : QStringLiteral("Save");
}

void PartyLedgerController::setSaving(bool saving) {
    if (saving == m_saving)
        return;
    m_saving = saving;
    // This one signal backs both the saving and the saveText properties.
    emit savingChanged();
}

void PartyLedgerController::load() {
    // Set before the checks: a party id that arrives later still loads through setPartyId(). A
    // session set later does not load by itself.
    m_opened = true;
    if (m_partyId.isEmpty() || !m_service)
        return;
    loadFigures();
    lookUpName();
}

void PartyLedgerController::refresh() {
    // Unlike load(), it neither marks the screen opened nor repeats the name look-up.
    if (m_partyId.isEmpty() || !m_service)
        return;
    loadFigures();
}

void PartyLedgerController::loadFigures() {
    // Both requests are started here, before bothOf() awaits them, so they run side by side.
    // Starting through the model's load sequence ties the answer to the model's loading flag.
    m_entries.loads().start(
        bothOf(m_service->statement(m_partyType, m_partyId, m_from, m_to, ledger::entryLimit),
               m_service->summary(m_partyType, m_partyId)),
        this, [this](core::Outcome<Figures> outcome) {
            // The previous entries, total and summary stay as they were; only a toast reports the
            // failure.
            if (!outcome.ok()) {
                emit notify(QStringLiteral("Failed to load party ledger"),
                            QStringLiteral("error"));
                return;
            }
            // Total and summary are stored before reset(), so anything reacting to the model's
            // change already sees matching figures. statementChanged then updates the cards,
            // heading and note.
            m_total = outcome.value->statement.total;
            m_summary = std::move(outcome.value->summary);
            m_entries.reset(std::move(outcome.value->statement.entries));
            emit statementChanged();
        });
}

void PartyLedgerController::lookUpName() {
    if (ledger::isSupplier(m_partyType)) {
        // Only customers have a name look-up. For a supplier, any look-up still running for an
        // earlier party is dropped, so it cannot set the title.
        m_names.drop();
        return;
    }
    m_names.start(m_service->customer(m_partyId), this,
                  [this](core::Outcome<std::optional<CustomerRecord>> outcome) {
                      // A failed or empty look-up leaves the kind in the title.
                      if (!outcome.ok() || !*outcome.value || (*outcome.value)->name.isEmpty())
                          return;
                      m_partyName = (*outcome.value)->name;
                      emit titleChanged();
                  });
}

void PartyLedgerController::togglePanel() {
    m_panelOpen = !m_panelOpen;
    emit panelChanged();
}

// The typed balance is kept; only a successful save clears it.
void PartyLedgerController::closePanel() {
    if (!m_panelOpen)
        return;
    m_panelOpen = false;
    emit panelChanged();
}

void PartyLedgerController::saveOpeningBalance() {
    // An empty or blank text is ignored without a message, and m_saving stops a second request
    // while one is running.
    if (m_partyId.isEmpty() || m_balanceText.trimmed().isEmpty() || !m_service || m_saving)
        return;
    const std::optional<core::Money> balance = ledger::readBalance(m_balanceText);
    if (!balance) {
        emit notify(QStringLiteral("Enter a valid amount"), QStringLiteral("error"));
        return;
    }
    // The request carries the current party, the parsed balance and the as-of date.
    // setSaving(false) runs first in the answer, whether it failed or succeeded.
    setSaving(true);
    core::runGuarded(m_service->setOpeningBalance({m_partyType, m_partyId, *balance, m_asOfDate}),
                     this, [this](core::Outcome<void> outcome) {
                         setSaving(false);
                         if (!outcome.ok()) {
                             emit notify(QStringLiteral("Failed to save opening balance"),
                                         QStringLiteral("error"));
                             return;
                         }
                         emit notify(QStringLiteral("Opening balance saved"),
                                     QStringLiteral("success"));
                         // After success the panel closes and its text is cleared. refresh() then
                         // reloads the figures so that the new opening balance shows in the
                         // entries and the summary.
                         m_panelOpen = false;
                         m_balanceText.clear();
                         emit panelChanged();
                         refresh();
                     });
}

void PartyLedgerController::saveStatementPdf() {
    // Without a known name, the file name uses the kind and the id, for example "supplier-42".
    const QString name = m_partyName.isEmpty() ? m_partyType + u'-' + m_partyId : m_partyName;
    const QByteArray pdf = ledger::statementPdf(title(), m_partyType, m_from, m_to,
                                                m_entries.records(), m_total, m_summary)
                               .finish();
    // An empty result from finish() is taken as a failure to draw the PDF.
    if (pdf.isEmpty()) {
        emit notify(QStringLiteral("Failed to save PDF"), QStringLiteral("error"));
        return;
    }
    try {
        // With no directory set, the default saver is used; setDownloadDirectory() replaces it.
        const documents::FileSaver saver = m_downloadDirectory.isEmpty()
                                               ? documents::FileSaver()
                                               : documents::FileSaver(m_downloadDirectory);
        const QString path = saver.save(pdf, ledger::statementFileName(name, m_from, m_to));
        // Only the file-name part of the returned path appears in the toast.
        emit notify(QStringLiteral("Saved %1 to Downloads").arg(QFileInfo(path).fileName()),
                    QStringLiteral("success"));
    } catch (const core::ClientError &error) {
        emit notify(error.message(), QStringLiteral("error"));
    }
}

} // namespace tavel::selling
