/*
 * Drives the receipt dialog. It holds the sale being shown and builds the SaleDocument preview
 * from that sale, the tenant's settings and the fetched logo. It also carries out full printing,
 * quick printing, PDF saving and the WhatsApp send. setSession connects the store's changes to a
 * reload of the logo and a rebuild, and connects the counter's printing choices to
 * quickPrintChanged. open and deliver both go through load, which resets the WhatsApp state, picks
 * the format and rebuilds. The document must be rebuilt after any change to the sale, the format,
 * the settings or the logo.
 */
#include "ReceiptDialogController.h"

#include "DocumentPdf.h"
#include "DocumentPrinter.h"
#include "FileSaver.h"
#include "Logging.h"
#include "core/ApiError.h"
#include "core/Guarded.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>

namespace tavel::documents {

namespace {

/// The last format chosen on each screen, for the run of the program.
QHash<QString, QString> &choices() {
    // A function-local static: it is built on first use and shared by every controller, and
    // forgetChoices empties it.
    static QHash<QString, QString> map;
    return map;
}

// chooseFormat accepts only these three formats; it ignores any other value and does not remember
// it.
bool knownFormat(const QString &format) {
    return format == ReceiptDialogController::thermal80 ||
           format == ReceiptDialogController::thermal58 || format == ReceiptDialogController::a4;
}

} // namespace

// The logo loader fetches through m_images, so m_images must be declared before m_logo to exist
// when the loader is built.
ReceiptDialogController::ReceiptDialogController(QObject *parent)
    : QObject(parent)
    , m_images(host::UrlScope::Interface)
    , m_logo(m_images) {
    // Only a logo that arrives triggers a rebuild; on failure the document, already built without
    // a logo, stays as it is.
    connect(&m_logo, &LogoLoader::loaded, this, &ReceiptDialogController::rebuild);
}

ReceiptDialogController::~ReceiptDialogController() = default;

void ReceiptDialogController::setSession(core::Session *session) {
    if (m_session == session)
        return;
    // The old store's connections are dropped first, so a replaced session stops triggering
    // refreshes.
    for (const auto &connection : std::as_const(m_storeConnections))
        disconnect(connection);
    m_storeConnections.clear();
    m_session = session;
    if (session) {
        core::AppStore *store = session->store();
        // Both store signals run this refresh. The logo is reloaded first, which does nothing when
        // its address is unchanged, and then the document is rebuilt.
        const auto refresh = [this] {
            loadLogo();
            rebuild();
        };
        m_storeConnections.append(
            connect(store, &core::AppStore::tenantSettingsChanged, this, refresh));
        m_storeConnections.append(
            connect(store, &core::AppStore::currentUserChanged, this, refresh));
    }
    for (const auto &connection : std::as_const(m_printingConnections))
        disconnect(connection);
    m_printingConnections.clear();
    // This may be null; every use below checks it.
    m_counterPrinting = CounterPrinting::of(session);
    if (m_counterPrinting) {
        m_printingConnections.append(connect(m_counterPrinting, &CounterPrinting::rememberedChanged,
                                             this, &ReceiptDialogController::quickPrintChanged));
        m_printingConnections.append(connect(m_counterPrinting, &CounterPrinting::printAtOnceChanged,
                                             this, &ReceiptDialogController::quickPrintChanged));
    }
    // Emitted every time, because the remembered printer and the print-at-once flag come from the
    // new counter printing.
    emit quickPrintChanged();
    emit sessionChanged();
    loadLogo();
    rebuild();
}

void ReceiptDialogController::setScreenName(const QString &name) {
    if (m_screenName == name)
        return;
    m_screenName = name;
    emit screenNameChanged();
}

// The value is what chooseFormat expects back; the label is the text the dialog shows.
QVariantList ReceiptDialogController::formats() const {
    const auto entry = [](const QString &value, const char *label) {
        return QVariantMap{{QStringLiteral("value"), value},
                           {QStringLiteral("label"), QString::fromLatin1(label)}};
    };
    return {entry(thermal80, "Thermal 80mm"), entry(thermal58, "Thermal 58mm"),
            entry(a4, "A4 Invoice")};
}

// Zero with no document, so the preview has no size.
qreal ReceiptDialogController::previewWidth() const {
    return m_document ? m_document->layoutWidth() : 0;
}

qreal ReceiptDialogController::previewHeight() const {
    return m_document ? m_document->contentHeight(m_document->layoutWidth()) : 0;
}

QString ReceiptDialogController::documentTitle() const {
    return m_document ? m_document->title() : QString();
}

// The button is shown only for a sale whose shown customer has a phone; whatsappEnabled decides
// separately whether it can be pressed.
bool ReceiptDialogController::showWhatsapp() const {
    return m_sale && !m_sale->shownCustomer().phone.isEmpty();
}

QString ReceiptDialogController::whatsappState() const {
    switch (m_whatsapp) {
    case WhatsappState::Idle:
        break;
    case WhatsappState::Sending:
        return QStringLiteral("sending");
    case WhatsappState::Sent:
        return QStringLiteral("sent");
    case WhatsappState::Error:
        return QStringLiteral("error");
    }
    return QStringLiteral("idle");
}

// Idle and Error both show the plain label; the error text comes from whatsappError instead.
QString ReceiptDialogController::whatsappText() const {
    switch (m_whatsapp) {
    case WhatsappState::Sending:
        return QStringLiteral("Sending…");
    case WhatsappState::Sent:
        return QStringLiteral("Sent ✓");
    case WhatsappState::Idle:
    case WhatsappState::Error:
        break;
    }
    return QStringLiteral("WhatsApp");
}

QString ReceiptDialogController::whatsappError() const {
    return m_whatsapp == WhatsappState::Error ? QStringLiteral("WhatsApp not configured in Velta")
                                              : QString();
}

// A send needs a session for the API call, a sale with an id for the path, and no send already in
// progress.
bool ReceiptDialogController::whatsappEnabled() const {
    return m_session && m_sale && !m_sale->id.isEmpty() && m_whatsapp != WhatsappState::Sending;
}

// A choice made earlier on this screen wins. Otherwise the format is A4 only when the settings'
// default equals a4, and thermal 80 for anything else. For example, a default of thermal58 with no
// earlier choice gives thermal80.
QString ReceiptDialogController::firstFormat(const QString &screenName,
                                             const QString &defaultInvoiceFormat) {
    const auto chosen = choices().constFind(screenName);
    if (chosen != choices().constEnd())
        return *chosen;
    return defaultInvoiceFormat == a4 ? a4 : thermal80;
}

void ReceiptDialogController::forgetChoices() {
    choices().clear();
}

// Any unrecognized format maps to thermal 80, the same fallback firstFormat uses.
DocumentKind ReceiptDialogController::kindOf(const QString &format) {
    if (format == a4)
        return DocumentKind::A4;
    return format == thermal58 ? DocumentKind::Thermal58 : DocumentKind::Thermal80;
}

// Without a session the settings stay default-built and the tenant name stays empty.
SaleDocumentInput ReceiptDialogController::input() const {
    SaleDocumentInput in;
    if (m_sale)
        in.sale = *m_sale;
    if (m_session) {
        in.settings =
            InvoiceSettings::fromJson(m_session->store()->tenantSettings().value_or(QJsonObject{}));
        in.tenantName = m_session->store()->tenantName();
    }
    // The logo is used only when the loader's address equals the current settings' address, so a
    // logo fetched for a replaced address never prints. Until it arrives, image() is null and the
    // document prints without a logo.
    if (in.settings.logoUrl == m_logo.url())
        in.logo = m_logo.image();
    return in;
}

QString ReceiptDialogController::quickPrinter() const {
    return m_counterPrinting ? m_counterPrinting->printerFor(m_format) : QString();
}

QString ReceiptDialogController::quickPrintText() const {
    const QString printer = quickPrinter();
    return printer.isEmpty() ? QStringLiteral("Quick Print (F9)")
                             : QStringLiteral("Print to %1 (F9)").arg(printer);
}

bool ReceiptDialogController::printAtOnce() const {
    return m_counterPrinting && m_counterPrinting->printAtOnce();
}

void ReceiptDialogController::setPrintAtOnce(bool atOnce) {
    if (m_counterPrinting)
        m_counterPrinting->setPrintAtOnce(atOnce);
}

QString ReceiptDialogController::printAtOnceText() {
    return QStringLiteral("Print each paid sale's receipt at once");
}

QString ReceiptDialogController::printAtOnceShortText() {
    return QStringLiteral("Print at once");
}

void ReceiptDialogController::open(const SaleRecord &sale) {
    load(sale);
    setOpen(true);
}

// Prints at once only when print-at-once is on and a document exists, and returns true only when
// it printed. printAtOnce() is true only with m_counterPrinting set, so the print call has a
// target.
bool ReceiptDialogController::deliver(const SaleRecord &sale) {
    load(sale);
    if (printAtOnce() && m_document) {
        QString printer;
        const auto result = m_counterPrinting->print(m_format, *m_document, &printer);
        if (result == CounterPrinting::Result::Printed) {
            emit notify(QStringLiteral("Receipt printed on %1").arg(printer),
                        QStringLiteral("success"));
            emit printFinished(true);
            return true;
        }
        // A missing printer is reported as a warning and any other failure as an error; the dialog
        // then opens so the sale can be printed by hand.
        emit notify(CounterPrinting::message(result, m_format, printer),
                    result == CounterPrinting::Result::NoPrinter ? QStringLiteral("warning")
                                                                 : QStringLiteral("error"));
    }
    setOpen(true);
    return false;
}

// Emits only on a real change and, unlike close, never emits closed.
void ReceiptDialogController::setOpen(bool open) {
    if (m_open == open)
        return;
    m_open = open;
    emit openChanged();
}

void ReceiptDialogController::load(const SaleRecord &sale) {
    m_sale = sale;
    // A result shown for an earlier sale says nothing about this one.
    ++m_whatsappTicket;
    m_whatsapp = WhatsappState::Idle;
    emit whatsappChanged(); // whether it can be sent depends on the sale too
    const InvoiceSettings settings = InvoiceSettings::fromJson(
        m_session ? m_session->store()->tenantSettings().value_or(QJsonObject{}) : QJsonObject{});
    // The format is picked anew for each sale: the screen's remembered choice, else the settings'
    // default.
    setFormat(firstFormat(m_screenName, settings.defaultInvoiceFormat));
    emit saleChanged();
    // The rebuild comes after setFormat so the document takes the new format; setFormat itself
    // never rebuilds.
    rebuild();
}

void ReceiptDialogController::close() {
    // closed is emitted only when the dialog was open, so a second call reports nothing.
    if (!m_open)
        return;
    m_open = false;
    emit openChanged();
    emit closed();
}

void ReceiptDialogController::chooseFormat(const QString &format) {
    if (!knownFormat(format))
        return;
    // The choice is remembered even when it equals the current format, so later sales on this
    // screen start with it.
    choices().insert(m_screenName, format);
    if (m_format == format)
        return;
    setFormat(format);
    rebuild();
}

void ReceiptDialogController::setFormat(const QString &format) {
    if (m_format == format)
        return;
    m_format = format;
    emit formatChanged();
    emit quickPrintChanged(); // the remembered printer is per paper
}

void ReceiptDialogController::rebuild() {
    // Without a sale the document is dropped, and documentChanged is emitted only if a document
    // existed.
    if (!m_sale) {
        if (m_document) {
            m_document.reset();
            emit documentChanged();
        }
        return;
    }
    // Each rebuild makes a new immutable document, and copies held by a pending print keep the
    // older one alive.
    m_document = std::make_shared<const SaleDocument>(kindOf(m_format), input());
    emit documentChanged();
}

void ReceiptDialogController::loadLogo() {
    // An empty address, which is also what is used without a session, clears the logo.
    m_logo.load(m_session ? InvoiceSettings::fromJson(
                                m_session->store()->tenantSettings().value_or(QJsonObject{}))
                                .logoUrl
                          : QString());
}

void ReceiptDialogController::savePdf() {
    if (!m_document)
        return;
    const std::shared_ptr<const SaleDocument> document = m_document;
    const QByteArray pdf = DocumentPdf::write(*document);
    // The writer returning no bytes counts as failure.
    if (pdf.isEmpty()) {
        emit notify(QStringLiteral("Failed to save PDF"), QStringLiteral("error"));
        return;
    }
    try {
        const QString path = FileSaver().save(pdf, document->pdfFileName());
        emit notify(QStringLiteral("Saved %1 to Downloads").arg(QFileInfo(path).fileName()),
                    QStringLiteral("success"));
    } catch (const core::ClientError &error) {
        emit notify(error.message(), QStringLiteral("error"));
    }
}

void ReceiptDialogController::printDocument() {
    startPrint(false);
}

void ReceiptDialogController::printAndClose() {
    startPrint(true);
}

void ReceiptDialogController::startPrint(bool closeAfter) {
    // m_printing blocks a second print and quickPrint until the dialog has returned.
    if (!m_document || m_printing)
        return;
    m_printing = true;
    // The print dialog runs its own event loop: open it after the click has been handled, and
    // print the document as it was when asked, even if the dialog changes meanwhile.
    const std::shared_ptr<const SaleDocument> document = m_document;
    // The format is captured too, so the printer is remembered for the paper that was printed, not
    // one selected afterwards.
    QTimer::singleShot(0, this, [this, document, closeAfter, format = m_format] {
        // The controller may be destroyed while the dialog's loop runs, so this guard is checked
        // before any member is touched.
        const QPointer<ReceiptDialogController> self(this);
        QString chosen;
        const PrintOutcome outcome = DocumentPrinter::print(*document, nullptr, &chosen);
        if (!self)
            return;
        m_printing = false;
        switch (outcome) {
        case PrintOutcome::Printed:
            // The next quick print of this paper goes where this one went.
            if (m_counterPrinting)
                m_counterPrinting->remember(format, chosen);
            if (closeAfter)
                close();
            break;
        case PrintOutcome::Cancelled:
            break;
        case PrintOutcome::Unavailable:
            emit notify(QStringLiteral("Printing is not available"), QStringLiteral("error"));
            break;
        case PrintOutcome::Failed:
            emit notify(QStringLiteral("Printing failed"), QStringLiteral("error"));
            break;
        }
        // Emitted for every outcome, cancellation included, and true only when the document was
        // printed.
        emit printFinished(outcome == PrintOutcome::Printed);
    });
}

void ReceiptDialogController::quickPrint() {
    if (!m_document || m_printing || !m_counterPrinting)
        return;
    QString printer;
    // Prints without a dialog, to the printer remembered for the current paper.
    const auto result = m_counterPrinting->print(m_format, *m_document, &printer);
    switch (result) {
    case CounterPrinting::Result::Printed:
        emit notify(CounterPrinting::message(result, m_format, printer),
                    QStringLiteral("success"));
        emit printFinished(true);
        close();
        return;
    case CounterPrinting::Result::NoPrinter:
        // The first quick print of a paper asks once where it goes.
        emit notify(QStringLiteral("Choose the printer for %1: the next quick print goes to it")
                        .arg(CounterPrinting::paperLabel(m_format)),
                    QStringLiteral("info"));
        // startPrint(true) closes the dialog on success and remembers the printer chosen for this
        // paper.
        startPrint(true);
        return;
    case CounterPrinting::Result::Gone:
    case CounterPrinting::Result::Failed:
        emit notify(CounterPrinting::message(result, m_format, printer), QStringLiteral("error"));
        emit printFinished(false);
        return;
    }
}

void ReceiptDialogController::setWhatsapp(WhatsappState state) {
    if (m_whatsapp == state)
        return;
    m_whatsapp = state;
    emit whatsappChanged();
}

void ReceiptDialogController::sendWhatsapp() {
    if (!whatsappEnabled())
        return;
    // Each press starts afresh.
    setWhatsapp(WhatsappState::Sending);
    // Each send takes a new ticket, and load also advances it. An answer arriving after a later
    // send, or after another sale was loaded, is dropped by the check below.
    const quint64 ticket = ++m_whatsappTicket;
    // The sale id is percent-encoded so that reserved characters stay inside one path segment.
    const QString path = QStringLiteral("/api/v1/sales/%1/send-whatsapp")
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(m_sale->id)));
    core::runGuarded(m_session->api().post(path, QJsonObject{}), this,
                     [this, ticket](core::Outcome<QJsonValue> outcome) {
                         if (ticket != m_whatsappTicket)
                             return;
                         // Every failed outcome becomes Error, whose text always names the missing
                         // WhatsApp setup, whatever the failure was.
                         setWhatsapp(outcome.ok() ? WhatsappState::Sent : WhatsappState::Error);
                     });
}

} // namespace tavel::documents
