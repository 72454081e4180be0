/*
 * Prints at the counter without a dialog. SettingsPreferences keeps small texts in QSettings,
 * SystemPrinters and PdfFolderPrinter list and drive printers, and CounterPrinting ties them
 * together. A printer name is remembered for each kind of paper; print looks it up, checks that
 * the printer list still offers it, prints, and returns a Result that message turns into the
 * user's text. CounterPrinting::of makes one for a session on first call and gives it to the
 * session to keep.
 */
#include "CounterPrinting.h"

#include "DocumentPrinter.h"
#include "Logging.h"
#include "SaleDocument.h"
#include "core/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSettings>

namespace tavel::documents {

namespace {

// Only "print" means print at once, so an unset key reads as showing the dialog.
const QString afterSaleKey = QStringLiteral("counter/after_sale");
const QString printAtOnceValue = QStringLiteral("print");
const QString showDialogValue = QStringLiteral("dialog");

// Any format other than "a4" maps to counter/printer_thermal, so every thermal format shares one
// remembered printer.
QString printerKey(const QString &format) {
    return QStringLiteral("counter/printer_%1").arg(CounterPrinting::paperOf(format));
}

/// A file name from outside text: no folders, nothing a shell or a file manager trips on.
QString safeFileName(const QString &name) {
    // Each run of other characters becomes one dash, e.g. "INV/24 05" → "INV-24-05"; leading dots
    // are then stripped so the name is neither hidden nor "..".
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]+"));
    QString safe = name;
    safe.replace(unsafe, QStringLiteral("-"));
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    // A name made only of dots ends empty and falls back to document.pdf.
    return safe.isEmpty() ? QStringLiteral("document.pdf") : safe;
}

} // namespace

// --- preferences -------------------------------------------------------------------------------

QString SettingsPreferences::organization() {
    // The program names its domain, not an organisation; QSettings wants one or the other.
    const QString name = QCoreApplication::organizationName();
    return name.isEmpty() ? QCoreApplication::organizationDomain() : name;
}

QString SettingsPreferences::value(const QString &key) const {
    // An unset key gives an empty string, which callers read as nothing chosen.
    return QSettings(organization(), QCoreApplication::applicationName()).value(key).toString();
}

void SettingsPreferences::setValue(const QString &key, const QString &value) {
    QSettings settings(organization(), QCoreApplication::applicationName());
    settings.setValue(key, value);
    // Written now: a counter is often switched off at the wall.
    settings.sync();
}

// --- printers ----------------------------------------------------------------------------------

QStringList SystemPrinters::names() const {
    return QPrinterInfo::availablePrinterNames();
}

bool SystemPrinters::print(const QString &name, const Document &document) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    // A name the system does not know gives a null QPrinterInfo.
    if (info.isNull())
        return false;
    QPrinter printer(info, QPrinter::HighResolution);
    if (!printer.isValid())
        return false;
    // The paper is set from the document before it is painted.
    DocumentPrinter::prepare(printer, document);
    return DocumentPrinter::printOn(printer, document);
}

PdfFolderPrinter::PdfFolderPrinter(QString folder)
    : m_folder(std::move(folder)) {}

QString PdfFolderPrinter::printerName() {
    return QStringLiteral("PDF file");
}

bool PdfFolderPrinter::print(const QString &name, const Document &document) {
    // Only this printer's one name is accepted; the folder is made on demand and a failure to make
    // it fails the print.
    if (name != printerName() || !QDir().mkpath(m_folder))
        return false;
    const auto *sale = dynamic_cast<const SaleDocument *>(&document);
    // A SaleDocument supplies its own PDF name, any other document its title plus ".pdf"; both
    // pass through safeFileName.
    const QFileInfo wanted(QDir(m_folder),
                           safeFileName(sale ? sale->pdfFileName() : document.title() + ".pdf"));
    QString path = wanted.filePath();
    // A taken name gets a number: receipt.pdf, then receipt-2.pdf, receipt-3.pdf and so on.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(m_folder).filePath(
            QStringLiteral("%1-%2.%3").arg(wanted.completeBaseName()).arg(n).arg(wanted.suffix()));
    // Written under another name and renamed when whole, so whoever watches the folder never
    // reads half a file.
    const QString partial = path + QStringLiteral(".part");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(partial);
    DocumentPrinter::prepare(printer, document);
    // On a failed paint or rename the partial file is removed and m_lastFile keeps the earlier
    // path.
    if (!DocumentPrinter::printOn(printer, document) || !QFile::rename(partial, path)) {
        QFile::remove(partial);
        return false;
    }
    m_lastFile = path;
    return true;
}

// --- counter printing --------------------------------------------------------------------------

CounterPrinting::CounterPrinting(std::unique_ptr<DevicePreferences> preferences,
                                 std::unique_ptr<PrinterList> printers, QObject *parent)
    : QObject(parent)
    , m_preferences(std::move(preferences))
    , m_printers(std::move(printers)) {}

CounterPrinting::~CounterPrinting() = default;

CounterPrinting *CounterPrinting::of(core::Session *session) {
    if (!session)
        return nullptr;
    // One already kept by the session (put there by a test, or made by an earlier call) is
    // returned instead of making another.
    if (auto *kept = session->service<CounterPrinting>())
        return kept;
    std::unique_ptr<PrinterList> printers;
    const QString pdfFolder = qEnvironmentVariable("TAVEL_PDF_PRINTER");
    // A non-empty TAVEL_PDF_PRINTER folder replaces the system's printers with the PDF folder
    // printer.
    if (!pdfFolder.isEmpty())
        printers = std::make_unique<PdfFolderPrinter>(pdfFolder);
    else
        printers = std::make_unique<SystemPrinters>();
    auto printing = std::make_unique<CounterPrinting>(std::make_unique<SettingsPreferences>(),
                                                      std::move(printers));
    if (!pdfFolder.isEmpty()) {
        qCInfo(lcDocuments) << "Printing to PDF files in" << pdfFolder;
        for (const QString &format : {QStringLiteral("thermal_80"), QStringLiteral("a4")})
            if (printing->printerFor(format).isEmpty())
                printing->remember(format, PdfFolderPrinter::printerName());
    }
    // The pointer is taken before ownership moves to the session, which keeps the object for its
    // own life.
    CounterPrinting *made = printing.get();
    session->addService(std::move(printing));
    return made;
}

QString CounterPrinting::paperOf(const QString &format) {
    return format == QLatin1String("a4") ? QStringLiteral("a4") : QStringLiteral("thermal");
}

QString CounterPrinting::paperLabel(const QString &format) {
    return paperOf(format) == QLatin1String("a4") ? QStringLiteral("A4 invoices")
                                                  : QStringLiteral("thermal receipts");
}

QString CounterPrinting::printerFor(const QString &format) const {
    return m_preferences->value(printerKey(format));
}

void CounterPrinting::remember(const QString &format, const QString &printer) {
    // Nothing is written and no signal fires for an empty or unchanged name, so rememberedChanged
    // means a real change.
    if (printer.isEmpty() || printerFor(format) == printer)
        return;
    m_preferences->setValue(printerKey(format), printer);
    emit rememberedChanged();
}

bool CounterPrinting::available(const QString &printer) const {
    return !printer.isEmpty() && m_printers->names().contains(printer);
}

bool CounterPrinting::printAtOnce() const {
    return m_preferences->value(afterSaleKey) == printAtOnceValue;
}

void CounterPrinting::setPrintAtOnce(bool atOnce) {
    // Same guard: printAtOnceChanged fires only when the stored choice actually changes.
    if (printAtOnce() == atOnce)
        return;
    m_preferences->setValue(afterSaleKey, atOnce ? printAtOnceValue : showDialogValue);
    emit printAtOnceChanged();
}

CounterPrinting::Result CounterPrinting::print(const QString &format, const Document &document,
                                               QString *printer) {
    const QString name = printerFor(format);
    // The name is handed back before any check, even when empty, so the caller can build the
    // message for any result.
    if (printer)
        *printer = name;
    if (name.isEmpty())
        return Result::NoPrinter;
    // Asked every time: a printer switched off or unplugged since the last receipt is gone.
    if (!available(name))
        return Result::Gone;
    if (!m_printers->print(name, document)) {
        qCWarning(lcDocuments) << "Printing on" << name << "failed";
        // Failed covers a printer that was listed but could not be opened or painted on.
        return Result::Failed;
    }
    return Result::Printed;
}

QString CounterPrinting::message(Result result, const QString &format, const QString &printer) {
    // Printed names the printer, NoPrinter names the paper through paperLabel ("thermal
    // receipts"), Gone quotes the remembered printer.
    switch (result) {
    case Result::Printed:
        return QStringLiteral("Printed on %1").arg(printer);
    case Result::NoPrinter:
        return QStringLiteral("No printer chosen yet for %1: choose one with Print, it is "
                              "remembered for the next time")
            .arg(paperLabel(format));
    case Result::Gone:
        return QStringLiteral("Printer \"%1\" is not available (switched off or removed?). "
                              "Choose another with Print")
            .arg(printer);
    case Result::Failed:
        break;
    }
    // Failed leaves the switch and ends here with the generic text.
    return QStringLiteral("Printing on \"%1\" failed").arg(printer);
}

} // namespace tavel::documents
