/*
 * Backs the returns screen with two flows that share one controller. On the process tab, an
 * invoice lookup fills m_sale and the m_lines model, a chosen row and the form feed live
 * estimates, reviewReturn freezes them into m_reviewed for the dialog, and processReturn sends
 * that frozen return and keeps the back end's answer as a slip for saving. On the history tab, the
 * filters drive reloads of the m_history model. m_processing locks the tab switch, the dialog and
 * clearing while a return is being sent.
 */
#include "ReturnsController.h"

#include "ReturnsService.h"
#include "documents/FileSaver.h"
#include "offline/QueueOrSend.h"
#include "ui/Format.h"

#include <QFileInfo>
#include <QLocale>

namespace tavel::selling {

namespace {

QVariantMap entry(const QString &key, const QString &label) {
    return {{QStringLiteral("key"), key}, {QStringLiteral("label"), label}};
}

using ui::format::option;

QVariantMap fact(const QString &label, const QString &value) {
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

QString unitsText(int units) {
    return QStringLiteral("%1 units").arg(units);
}

/// A day (YYYY-MM-DD) in the system locale's short date form; the text itself when it is not one.
QString systemDay(const QString &day) {
    // Only the first 10 characters are parsed, so a timestamp with a time part still shows its
    // date; text that is not a date is shown unchanged.
    const QDate date = QDate::fromString(day.left(10), Qt::ISODate);
    return date.isValid() ? QLocale::system().toString(date, QLocale::ShortFormat) : day;
}

} // namespace

// Each model column is computed per row on demand from its record; m_lookups emits
// searchingChanged whenever its loading state flips.
ReturnsController::ReturnsController(QObject *parent)
    : QObject(parent)
    , m_lookups([this](bool) { emit searchingChanged(); })
    , m_lines({
          {"id",
           [](const ReturnableLine &l) {
               return l.id;
           }},
          {"name",
           [](const ReturnableLine &l) {
               return l.productName;
           }},
          {"detail",
           [](const ReturnableLine &l) {
               return QStringLiteral("SKU: %1 | Qty: %2")
                   .arg(l.sku, ui::format::quantity(l.quantity));
           }},
          {"price",
           [](const ReturnableLine &l) {
               return l.unitPrice.shown();
           }},
          {"returnable",
           [](const ReturnableLine &l) {
               return QStringLiteral("Returnable: ") + ui::format::quantity(l.returnableQty);
           }},
          {"canReturn",
           [](const ReturnableLine &l) {
               return l.canReturn();
           }},
          {"chosen",
           [this](const ReturnableLine &l) {
               // Compares ids rather than row numbers, so exactly the row holding the chosen line
               // reads as chosen.
               const ReturnableLine *chosen = line();
               return chosen && chosen->id == l.id;
           }},
      })
    , m_history({
          {"id",
           [](const ReturnRow &r) {
               return r.id;
           }},
          {"number",
           [](const ReturnRow &r) {
               return r.returnNumber;
           }},
          {"date",
           [](const ReturnRow &r) {
               return systemDay(r.returnDate);
           }},
          {"product",
           [](const ReturnRow &r) {
               return r.productName;
           }},
          {"sku",
           [](const ReturnRow &r) {
               return r.productSku;
           }},
          {"quantity",
           [](const ReturnRow &r) {
               return ui::format::quantity(r.quantityReturned);
           }},
          {"reason",
           [](const ReturnRow &r) {
               return reasonLabel(r.reason);
           }},
          {"condition",
           [](const ReturnRow &r) {
               return capitalised(r.condition);
           }},
          {"refund",
           [](const ReturnRow &r) {
               return r.refundAmount.shown();
           }},
          {"status",
           [](const ReturnRow &r) {
               return capitalised(r.status);
           }},
          {"statusTone",
           [](const ReturnRow &r) {
               return r.statusTone();
           }},
      }) {
    // The history model's own loading and count signals are forwarded as this controller's, so
    // historyLoading and historyCount update in the view.
    m_history.setEmptyMessage(QStringLiteral("No returns found"));
    connect(&m_history, &core::RowModelBase::loadingChanged, this,
            &ReturnsController::historyLoadingChanged);
    connect(&m_history, &core::RowModelBase::countChanged, this,
            &ReturnsController::historyCountChanged);
}

ReturnsController::~ReturnsController() = default;

void ReturnsController::setSession(core::Session *session) {
    if (m_session == session)
        return;
    m_session = session;
    emit sessionChanged();
}

ReturnsService *ReturnsController::service() const {
    return ReturnsService::of(m_session);
}

QVariantList ReturnsController::tabs() {
    return {entry(QStringLiteral("process"), QStringLiteral("Process Return")),
            entry(QStringLiteral("history"), QStringLiteral("Return History"))};
}

void ReturnsController::setTab(const QString &tab) {
    // Unknown tab names and any switch while a return is being sent are ignored.
    if ((tab != u"process" && tab != u"history") || m_processing)
        return;
    if (tab != m_tab) {
        // What was entered on the process tab does not outlive it.
        clear();
        // Unlike clear(), a tab switch also drops the slip of the last return.
        setSlip(std::nullopt);
        m_tab = tab;
        emit tabChanged();
    }
    // Runs even when the tab did not change, so showing the history tab again reloads it.
    if (m_tab == u"history")
        loadHistory();
}

// --- process tab -----------------------------------------------------------------------------

void ReturnsController::setInvoiceText(const QString &text) {
    if (m_invoiceText == text)
        return;
    m_invoiceText = text;
    emit formChanged();
}

QString ReturnsController::saleTitle() const {
    return m_sale ? QStringLiteral("Invoice #") + m_sale->invoiceNumber : QString();
}

QString ReturnsController::saleDetail() const {
    if (!m_sale)
        return {};
    QString detail = ui::format::systemDateTime(ui::format::toInstant(m_sale->createdAt));
    if (m_sale->customerName)
        detail += QStringLiteral(" | ") + *m_sale->customerName;
    return detail;
}

QString ReturnsController::saleTotal() const {
    return m_sale ? QStringLiteral("Total: ") + m_sale->total.shown() : QString();
}

const ReturnableLine *ReturnsController::line() const {
    // m_chosen is -1 for no line; the bounds are checked against the current sale's items.
    if (!m_sale || m_chosen < 0 || m_chosen >= m_sale->items.size())
        return nullptr;
    return &m_sale->items.at(m_chosen);
}

QString ReturnsController::lineName() const {
    const ReturnableLine *l = line();
    return l ? l->productName : QString();
}

QString ReturnsController::maxReturnable() const {
    const ReturnableLine *l = line();
    return l ? QStringLiteral("Max returnable: %1").arg(l->maxUnits()) : QString();
}

void ReturnsController::setQuantityText(const QString &text) {
    if (m_form.quantityText == text)
        return;
    m_form.quantityText = text;
    emit formChanged();
}

void ReturnsController::setReason(const QString &reason) {
    if (m_form.reason == reason)
        return;
    // A reason is accepted only when it matches a code from returnReasons(); unknown codes are
    // ignored without a signal.
    bool known = false;
    for (const ReturnReason &r : returnReasons())
        known = known || r.code == reason;
    if (!known)
        return;
    m_form.reason = reason;
    emit formChanged();
}

void ReturnsController::setCondition(const QString &condition) {
    if (m_form.condition == condition)
        return;
    // Only the three known conditions are accepted; anything else leaves the form unchanged.
    if (condition != u"restockable" && condition != u"damaged" && condition != u"destroyed")
        return;
    m_form.condition = condition;
    emit formChanged();
}

void ReturnsController::setNotes(const QString &notes) {
    if (m_form.notes == notes)
        return;
    m_form.notes = notes;
    emit formChanged();
}

std::optional<int> ReturnsController::typedUnits() const {
    const std::optional<int> units = wholeUnits(m_form.quantityText);
    // A quantity that is not a whole number, or is 0 or negative, gives none, so the estimate
    // shows "—" and the stock tone stays "neutral".
    if (!units || *units <= 0)
        return std::nullopt;
    return units;
}

QString ReturnsController::stockImpact() const {
    // A return that is not restockable shows "No restock" whatever the quantity; a restockable one
    // with "5" shows "+5 units", and with "abc" shows "—".
    if (!m_form.restockable())
        return QStringLiteral("No restock");
    const std::optional<int> units = typedUnits();
    return units ? QStringLiteral("+") + unitsText(*units) : QStringLiteral("—");
}

QString ReturnsController::stockImpactTone() const {
    return m_form.restockable() && typedUnits() ? QStringLiteral("success")
                                                : QStringLiteral("neutral");
}

QString ReturnsController::refundEstimate() const {
    const ReturnableLine *l = line();
    if (!l)
        return core::Money().shown();
    const std::optional<int> units = typedUnits();
    if (!units)
        return QStringLiteral("—");
    // Uses the refund including GST when the line can give one, otherwise the refund without it;
    // for example "2" typed gives the two-unit refund in whichever of the two forms exists.
    return l->refundWithGst(*units).value_or(l->refundExclGst(*units)).shown();
}

QString ReturnsController::refundNote() const {
    const ReturnableLine *l = line();
    if (!l)
        return {};
    // Asks for a one-unit GST refund only to learn whether the line yields GST figures at all, and
    // picks the note from that.
    return l->refundWithGst(1) ? QStringLiteral("incl. GST") : QStringLiteral("excl. GST");
}

void ReturnsController::search() {
    // A blank or whitespace-only invoice only warns; no state is touched.
    if (m_invoiceText.trimmed().isEmpty()) {
        emit notify(QStringLiteral("Enter an invoice number"), QStringLiteral("warning"));
        return;
    }
    ReturnsService *returns = service();
    if (!returns)
        return;
    // The old line choice and slip go before the lookup starts, while the old sale stays shown
    // until the answer arrives.
    setChosen(-1);
    setSlip(std::nullopt);
    m_lookups.start(returns->lookup(m_invoiceText), this,
                    [this](core::Outcome<std::optional<LookedUpSale>> outcome) {
                        // A failed call clears the sale and shows the failure's message, or the
                        // fallback text when it has none.
                        if (!outcome.ok()) {
                            setSale(std::nullopt);
                            emit notify(core::messageOr(*outcome.failure,
                                                        QStringLiteral("Failed to lookup sale")),
                                        QStringLiteral("error"));
                            return;
                        }
                        // An empty inner value means the back end found no sale, as opposed to a
                        // failed call.
                        if (!*outcome.value) {
                            setSale(std::nullopt);
                            emit notify(QStringLiteral("Sale not found"), QStringLiteral("error"));
                            return;
                        }
                        setSale(std::move(*outcome.value));
                        emit notify(QStringLiteral("Sale found"), QStringLiteral("success"));
                    });
}

void ReturnsController::setSale(std::optional<LookedUpSale> sale) {
    // The choice is reset here without setChosen, because m_lines is reset with the new items and
    // the three signals below cover every dependent property.
    m_chosen = -1;
    m_sale = std::move(sale);
    m_lines.reset(m_sale ? m_sale->items : QList<ReturnableLine>());
    emit saleChanged();
    emit lineChanged();
    emit formChanged();
}

void ReturnsController::setChosen(int row) {
    if (row == m_chosen)
        return;
    m_chosen = row;
    // Every row's "chosen" column depends on m_chosen, so all rows are refreshed, not only the old
    // and new ones.
    m_lines.refreshAll();
    emit lineChanged();
    emit formChanged();
}

void ReturnsController::chooseLine(int row) {
    // Out-of-range rows and lines with nothing left to return are ignored; the form's fields are
    // kept.
    if (!m_sale || row < 0 || row >= m_sale->items.size() || !m_sale->items.at(row).canReturn())
        return;
    // The quantity, reason, condition and notes stay as they are.
    setChosen(row);
}

void ReturnsController::reviewReturn() {
    if (m_dialogOpen)
        return;
    // review checks the sale, line and form together; when it yields no reviewed return, its
    // message and kind become a toast and the dialog stays shut.
    ReviewResult result = review(m_sale, line(), m_form);
    if (!result.reviewed) {
        emit notify(result.message, result.kind);
        return;
    }
    // The dialog and the send read this frozen copy, not the live form, so edits made after the
    // review change nothing that is sent.
    m_reviewed = std::move(result.reviewed);
    m_dialogOpen = true;
    emit dialogChanged();
}

void ReturnsController::closeDialog() {
    // While a return is being sent the dialog cannot be closed.
    if (!m_dialogOpen || m_processing)
        return;
    m_dialogOpen = false;
    m_reviewed.reset();
    emit dialogChanged();
}

QVariantList ReturnsController::confirmFacts() const {
    if (!m_reviewed)
        return {};
    return {fact(QStringLiteral("Invoice"), QStringLiteral("#") + m_reviewed->invoiceNumber),
            fact(QStringLiteral("Product"), m_reviewed->productName),
            fact(QStringLiteral("Quantity"), QString::number(m_reviewed->quantity)),
            fact(QStringLiteral("Condition"), capitalised(m_reviewed->condition))};
}

QString ReturnsController::confirmRefund() const {
    return m_reviewed ? m_reviewed->refund.shown() : QString();
}

QString ReturnsController::confirmRefundNote() const {
    if (!m_reviewed)
        return {};
    return m_reviewed->refundIncludesGst ? QStringLiteral("incl. GST")
                                         : QStringLiteral("excl. GST");
}

QString ReturnsController::confirmStock() const {
    if (!m_reviewed)
        return {};
    return confirmRestocks()
               ? QStringLiteral("Stock will be increased by ") + unitsText(m_reviewed->quantity)
               : QStringLiteral("Stock will not be restored (item not restockable)");
}

void ReturnsController::setProcessing(bool processing) {
    if (m_processing == processing)
        return;
    m_processing = processing;
    emit processingChanged();
}

void ReturnsController::processReturn() {
    ReturnsService *returns = service();
    // Sends only from an open dialog holding a reviewed return; a second confirmation during a
    // send does nothing.
    if (!returns || !m_dialogOpen || !m_reviewed || m_processing)
        return;
    setProcessing(true);
    // A fresh key for each confirmation; the queue and the back end keep it with the return.
    core::runGuarded(
        returns->submitReturn(m_reviewed->payload(offline::newIdempotencyKey())), this,
        [this](core::Outcome<QJsonValue> outcome) {
            // Processing is switched off first, because closeDialog() and clear() refuse to act
            // while it is on.
            setProcessing(false);
            if (outcome.ok()) {
                // A successful answer replaces the slip; an answer without a return number gives
                // none, which removes any earlier slip.
                setSlip(ReturnSlip::fromAnswer(*outcome.value));
                emit notify(QStringLiteral("Return processed successfully"),
                            QStringLiteral("success"));
            } else if (outcome.failure->queued) {
                // A queued return is treated as done, like a success, but sets no slip.
                emit notify(QStringLiteral("Return queued for sync when online"),
                            QStringLiteral("info"));
            } else {
                emit notify(
                    core::messageOr(*outcome.failure, QStringLiteral("Failed to process return")),
                    QStringLiteral("error"));
                // Only a plain failure keeps the dialog and the form so the user can try again.
                return;
            }
            // clear() leaves m_slip alone, so the slip of this return stays available for saving.
            closeDialog();
            clear();
        });
}

void ReturnsController::clear() {
    // Refuses while a return is being sent, so the dialog and form in use by the send stay put.
    if (m_processing)
        return;
    // The pending lookup is dropped before the form and sale are emptied.
    m_lookups.drop();
    closeDialog();
    m_invoiceText.clear();
    m_form = ReturnForm();
    setSale(std::nullopt);
}

void ReturnsController::setSlip(std::optional<ReturnSlip> slip) {
    // Emits only on a real change; going from no slip to no slip is silent, while replacing one
    // slip with another still emits.
    if (!slip && !m_slip)
        return;
    m_slip = std::move(slip);
    emit slipChanged();
}

QString ReturnsController::slipText() const {
    return m_slip ? QStringLiteral("Return %1 recorded: refund %2")
                        .arg(m_slip->returnNumber, m_slip->refund.shown())
                  : QString();
}

void ReturnsController::saveSlip() {
    if (!m_slip)
        return;
    // Without a session the business name is empty and draw leaves it out of the header.
    const QString business = m_session ? m_session->store()->tenantName() : QString();
    const QByteArray pdf = m_slip->draw(business).finish();
    // An empty byte array from finish() is taken as a failed drawing.
    if (pdf.isEmpty()) {
        emit notify(QStringLiteral("Failed to save PDF"), QStringLiteral("error"));
        return;
    }
    // FileSaver reports failure by throwing ClientError, whose message becomes an error toast; on
    // success only the file-name part of the path is shown.
    try {
        const QString path = documents::FileSaver().save(pdf, m_slip->fileName());
        emit notify(QStringLiteral("Saved %1 to Downloads").arg(QFileInfo(path).fileName()),
                    QStringLiteral("success"));
    } catch (const core::ClientError &error) {
        emit notify(error.message(), QStringLiteral("error"));
    }
}

// --- history tab -----------------------------------------------------------------------------

void ReturnsController::setStatusFilter(const QString &status) {
    // Each filter change reloads the history at once, whichever tab is shown.
    if (m_filter.status == status)
        return;
    m_filter.status = status;
    emit filtersChanged();
    loadHistory();
}

void ReturnsController::setReasonFilter(const QString &reason) {
    if (m_filter.reason == reason)
        return;
    m_filter.reason = reason;
    emit filtersChanged();
    loadHistory();
}

QVariantList ReturnsController::statusOptions() {
    // The empty value comes first and stands for no filter, since fetchHistory leaves empty
    // filters out of the query.
    QVariantList options{option(QString(), QStringLiteral("All Statuses"))};
    for (const char *status : {"pending", "approved", "rejected", "restocked", "refunded"})
        options.append(
            option(QString::fromLatin1(status), capitalised(QString::fromLatin1(status))));
    return options;
}

QVariantList ReturnsController::reasonFilterOptions() {
    QVariantList options{option(QString(), QStringLiteral("All Reasons"))};
    for (const ReturnReason &reason : returnReasons())
        options.append(option(reason.code, reason.historyLabel));
    return options;
}

void ReturnsController::loadHistory() {
    ReturnsService *returns = service();
    if (!returns)
        return;
    // A failed load only shows a toast; the loading state and count arrive through the signals
    // connected in the constructor.
    m_history.load(returns->history(m_filter), this, [this](const core::Failure &) {
        emit notify(QStringLiteral("Failed to load return history"), QStringLiteral("error"));
    });
}

} // namespace tavel::selling
