/*
 * Runs a print job for a document through Qt's print dialog. print checks that a QApplication
 * exists and prepares a high-resolution printer from the print plan. It then lets the user choose,
 * prepares the printer again so the plan's paper wins over the dialog's, and paints through
 * printOn. printOn repeats the pages itself when the printer cannot make copies.
 */
#include "DocumentPrinter.h"

#include "DocumentPdf.h"
#include "Logging.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>

namespace tavel::documents {

void DocumentPrinter::prepare(QPrinter &printer, const Document &document) {
    printer.setDocName(document.title());
    // Full-page mode places the plan's margin-free pages from the very corner of the paper.
    printer.setFullPage(true);
    DocumentPdf::preparePages(printer, PagePlan::forPrint(document));
}

bool DocumentPrinter::printOn(QPrinter &printer, const Document &document) {
    // A printer that makes copies itself is sent one; for any other the pages are repeated.
    const int copies = printer.supportsMultipleCopies() ? 1 : printer.copyCount();
    return paintDocument(printer, document, PagePlan::forPrint(document), copies);
}

PrintOutcome DocumentPrinter::print(const Document &document, QWidget *parent,
                                    QString *chosenPrinter) {
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qCWarning(lcDocuments) << "Printing needs a QApplication; the print dialog cannot open";
        return PrintOutcome::Unavailable;
    }
    QPrinter printer(QPrinter::HighResolution);
    prepare(printer, document);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Print"));
    if (dialog.exec() != QDialog::Accepted)
        return PrintOutcome::Cancelled;
    // The dialog may have put the chosen printer's default paper in; the document decides.
    prepare(printer, document);
    if (!printOn(printer, document))
        return PrintOutcome::Failed;
    // Only native printing reports a printer name; output to a file leaves the name empty.
    if (chosenPrinter)
        *chosenPrinter = printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName()
                                                                           : QString();
    return PrintOutcome::Printed;
}

} // namespace tavel::documents
