/*
 * Drives the update dialog from the session's store. refresh decides whether the dialog shows,
 * from the store's modal flag, a valid offer, the sale state and whether the user asked for it.
 * updateNow starts the install and tags the run with m_run, so progress and failures from an
 * earlier run, or from one begun before a reset, are dropped. The store's signals and the
 * session's sale signal are rewired whenever the session changes.
 */
#include "UpdateDialogController.h"

#include "core/Guarded.h"

#include <QRegularExpression>

#include <cmath>

namespace tavel::updates {

UpdateDialogController::UpdateDialogController(QObject *parent)
    : QObject(parent) {}

// Disconnects everything from the old session and its store before connecting the new ones, then
// emits and refreshes, so the view and m_shown match the new session at once.
void UpdateDialogController::setSession(core::Session *session) {
    if (m_session == session)
        return;
    if (m_session) {
        disconnect(m_session, nullptr, this, nullptr);
        disconnect(m_session->store(), nullptr, this, nullptr);
    }
    m_session = session;
    if (session) {
        core::AppStore *store = session->store();
        connect(store, &core::AppStore::showUpdateModalChanged, this,
                &UpdateDialogController::refresh);
        connect(store, &core::AppStore::updateInfoChanged, this, [this] {
            emit offerChanged();
            refresh();
        });
        connect(session, &core::Session::saleOpenChanged, this,
                &UpdateDialogController::refresh);
    }
    emit sessionChanged();
    emit offerChanged();
    refresh();
}

void UpdateDialogController::refresh() {
    const core::AppStore *store = m_session ? m_session->store() : nullptr;
    // A store flag without a valid, non-null offer shows nothing.
    const bool wanted = store && store->showUpdateModal() && store->updateInfo().isValid() &&
                        !store->updateInfo().isNull();
    // Once the store stops asking, an earlier request from the pill no longer lets the dialog open
    // during a sale.
    if (!wanted)
        m_askedByUser = false;
    // An open dialog stays open; only its opening waits for the sale to end.
    const bool shown = wanted && (m_shown || m_askedByUser || !m_session->saleOpen());
    if (shown == m_shown)
        return;
    m_shown = shown;
    // Each new showing starts in the available phase, with any error or progress from before
    // cleared.
    if (shown)
        reset();
    emit shownChanged();
}

void UpdateDialogController::reset() {
    m_phase = QStringLiteral("available");
    m_received = 0;
    m_total.reset();
    m_error.clear();
    ++m_run; // an earlier run's progress no longer reaches this dialog
    emit stateChanged();
}

QString UpdateDialogController::subtitle() const {
    const QString version = m_session ? m_session->store()->updateInfo().toMap().value(
                                            QStringLiteral("version")).toString()
                                      : QString();
    return tr("Version %1 is ready to install").arg(version);
}

QStringList UpdateDialogController::notes() const {
    if (!m_session)
        return {};
    return bulletsOf(
        m_session->store()->updateInfo().toMap().value(QStringLiteral("notes")).toString());
}

QStringList UpdateDialogController::bulletsOf(const QString &notes) {
    // Strips one leading marker and the spaces after it: "  - Faster sync" becomes "Faster sync",
    // and a line without a marker is only trimmed.
    static const QRegularExpression mark(QStringLiteral("^\\s*[-•*]\\s*"));
    QStringList bullets;
    for (QString line : notes.split(QLatin1Char('\n'))) {
        line = line.remove(mark).trimmed();
        if (!line.isEmpty())
            bullets << line;
    }
    return bullets;
}

QString UpdateDialogController::sizeText(qint64 bytes) {
    // Rounds to whole KB, so 1536 bytes gives 2 KB; from 1048576 bytes on, MB is shown with one
    // decimal, so 3355443 bytes gives 3.2 MB.
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(std::llround(double(bytes) / 1024.0));
    return QStringLiteral("%1 MB").arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

std::optional<int> UpdateDialogController::percentOf(qint64 received,
                                                     std::optional<qint64> total) {
    // There is no percentage without a positive total; 250 of 1000 gives 25, and the result is
    // capped from above, so 150 of 100 gives 100.
    if (!total || *total <= 0)
        return std::nullopt;
    return int(std::min<long long>(100, std::llround(double(received) * 100.0 / double(*total))));
}

QString UpdateDialogController::progressLabel() const {
    if (const auto p = percentOf(m_received, m_total))
        return QStringLiteral("%1%").arg(*p);
    return sizeText(m_received);
}

int UpdateDialogController::percent() const {
    return percentOf(m_received, m_total).value_or(0);
}

QString UpdateDialogController::sizeLine() const {
    if (!m_total)
        return {};
    return sizeText(m_received) + QStringLiteral(" / ") + sizeText(*m_total);
}

void UpdateDialogController::openFromPill() {
    if (!m_session)
        return;
    m_askedByUser = true;
    // When the flag is already set, refresh is called here so the pill's request takes effect;
    // otherwise setting the flag reaches refresh through showUpdateModalChanged.
    if (m_session->store()->showUpdateModal())
        refresh();
    else
        m_session->store()->setShowUpdateModal(true);
}

void UpdateDialogController::close() {
    if (m_session)
        m_session->store()->setShowUpdateModal(false);
}

void UpdateDialogController::later() {
    if (closable())
        close();
}

void UpdateDialogController::escapePressed() {
    // Escape closes only in the available phase, whereas Later and the backdrop also close after
    // an error.
    if (m_phase == u"available")
        close();
}

void UpdateDialogController::backdropClicked() {
    if (closable())
        close();
}

void UpdateDialogController::updateNow() {
    // Ignored while downloading or installing, so a second click cannot start another install.
    if (!m_session || !closable())
        return;
    m_phase = QStringLiteral("downloading");
    m_received = 0;
    m_total.reset();
    m_error.clear();
    const int run = ++m_run;
    emit stateChanged();

    QPointer<UpdateDialogController> self(this);
    auto progress = [self, run](qint64 received, std::optional<qint64> total) {
        if (!self || self->m_run != run)
            return;
        self->m_received = received;
        self->m_total = total;
        // Reaching the known total switches the phase to installing, which makes the dialog no
        // longer closable.
        if (total && received >= *total)
            self->m_phase = QStringLiteral("installing");
        emit self->stateChanged();
    };
    core::runGuarded(m_session->updates().install(std::move(progress)), this,
                     [this, run](core::Outcome<void> outcome) {
                         // A success needs no handling here, and a result from a run that has
                         // since been replaced is dropped.
                         if (run != m_run || outcome.ok())
                             return; // the program ends once the installer has started
                         QString message = outcome.failure->message.trimmed();
                         // Qt's generic text and an empty message are replaced with readable ones
                         // before the "Update failed." prefix is added.
                         if (message == u"Unknown error")
                             message = tr("Unknown error during update.");
                         else if (message.isEmpty())
                             message = tr("Please check your connection and try again.");
                         m_phase = QStringLiteral("error");
                         m_error = tr("Update failed.") + QLatin1Char(' ') + message;
                         emit stateChanged();
                     });
}

} // namespace tavel::updates
