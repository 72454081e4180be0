#pragma once

#include "Document.h"

class QPrinter;
class QWidget;

namespace tavel::documents {

enum class PrintOutcome {
    Printed,
    /// The user closed the print dialog without printing.
    Cancelled,
    /// No print dialog can be shown: the program runs without a QApplication.
    Unavailable,
    /// The chosen printer could not be painted on.
    Failed,
};

/// Prints documents through the system's print dialog, on paper that follows the document: a
/// thermal receipt on a page as wide as its roll (58 or 80 mm) and as tall as its content, an A4
/// document on A4 pages; no margins either way. The job is named after the document's title.
class DocumentPrinter {
public:
    /// Shows the print dialog (the user picks the printer and the copies) and prints. The dialog
    /// is a widget, so this needs the program to run a QApplication; under a QGuiApplication it
    /// returns Unavailable without showing anything. `chosenPrinter` receives the name of the
    /// printer the user printed on (empty for a file).
    static PrintOutcome print(const Document &document, QWidget *parent = nullptr,
                              QString *chosenPrinter = nullptr);

    /// Names the job and sets the paper for a document on a printer.
    static void prepare(QPrinter &printer, const Document &document);

    /// Prints on a printer that is already chosen and prepared. Returns false when it could not.
    static bool printOn(QPrinter &printer, const Document &document);
};

} // namespace tavel::documents
