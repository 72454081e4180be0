#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace tavel::core {
class Session;
}

namespace tavel::documents {

class Document;

/// What this device keeps between runs: small texts under keys. The device's own store is
/// QSettings; tests use MemoryPreferences.
class DevicePreferences {
public:
    virtual ~DevicePreferences() = default;
    virtual QString value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QString &value) = 0;
};

/// Preferences kept in QSettings: on Linux ~/.config/{organisation or domain}/{program}.conf.
class SettingsPreferences final : public DevicePreferences {
public:
    static QString organization();
    QString value(const QString &key) const override;
    void setValue(const QString &key, const QString &value) override;
};

/// Preferences kept for the life of the object.
class MemoryPreferences final : public DevicePreferences {
public:
    QString value(const QString &key) const override { return m_values.value(key); }
    void setValue(const QString &key, const QString &value) override { m_values.insert(key, value); }

private:
    QHash<QString, QString> m_values;
};

/// The printers this device can print on, by name, and printing a document on one of them
/// without asking anything.
class PrinterList {
public:
    virtual ~PrinterList() = default;
    virtual QStringList names() const = 0;
    /// Prints the document on the named printer, paper set by the document. False when the
    /// printer could not be opened or painted on.
    virtual bool print(const QString &printer, const Document &document) = 0;
};

/// The printers the system knows (CUPS on Linux).
class SystemPrinters final : public PrinterList {
public:
    QStringList names() const override;
    bool print(const QString &printer, const Document &document) override;
};

/// One "printer" that writes each document as a PDF file into a folder (named after the
/// document, with a number added when the name is taken). It stands in for paper where no real
/// printer is wanted: the counter's timing runs and demonstrations.
class PdfFolderPrinter final : public PrinterList {
public:
    explicit PdfFolderPrinter(QString folder);
    static QString printerName();
    QStringList names() const override { return {printerName()}; }
    bool print(const QString &printer, const Document &document) override;
    /// The file the last print wrote.
    QString lastFile() const { return m_lastFile; }

private:
    QString m_folder;
    QString m_lastFile;
};

/// Printing at the counter without the print dialog: the printer chosen last for each kind of
/// paper (thermal rolls, A4 sheets) is remembered on this device and used again on one key, and
/// the counter may print every paid sale's receipt at once instead of showing it first.
///
/// Both are preferences of the device, not of the business: two counters of one shop may have
/// different printers. The session keeps one (CounterPrinting::of); a test puts its own, with
/// memory preferences and a fake printer list, into the session first.
class CounterPrinting : public QObject {
    Q_OBJECT
public:
    enum class Result {
        Printed,
        /// No printer was chosen yet for this kind of paper.
        NoPrinter,
        /// The remembered printer is no longer among the system's printers.
        Gone,
        Failed,
    };

    CounterPrinting(std::unique_ptr<DevicePreferences> preferences,
                    std::unique_ptr<PrinterList> printers, QObject *parent = nullptr);
    ~CounterPrinting() override;

    /// The session's, made on first use: QSettings and the system's printers, or, when the
    /// environment variable TAVEL_PDF_PRINTER names a folder, the PDF printer writing there
    /// (remembered for both kinds of paper unless another printer already is).
    static CounterPrinting *of(core::Session *session);

    /// "thermal" for the 80 and 58 mm receipts, "a4" for the A4 invoice.
    static QString paperOf(const QString &format);
    /// How a kind of paper is named in messages: "thermal receipts", "A4 invoices".
    static QString paperLabel(const QString &format);

    /// The printer remembered for a format's paper; empty when none.
    QString printerFor(const QString &format) const;
    /// Remembers the printer chosen for a format's paper (an empty name is ignored).
    void remember(const QString &format, const QString &printer);
    /// Whether the system still offers the printer.
    bool available(const QString &printer) const;

    /// After a paid sale: print the receipt at once (true) or show the receipt dialog (false,
    /// the default).
    bool printAtOnce() const;
    void setPrintAtOnce(bool atOnce);

    /// Prints on the printer remembered for the format, without a dialog. `printer` receives
    /// the name tried, if any.
    Result print(const QString &format, const Document &document, QString *printer = nullptr);
    /// The message shown for a result that is not Printed.
    static QString message(Result result, const QString &format, const QString &printer);

    PrinterList &printers() { return *m_printers; }

signals:
    void rememberedChanged();
    void printAtOnceChanged();

private:
    std::unique_ptr<DevicePreferences> m_preferences;
    std::unique_ptr<PrinterList> m_printers;
};

} // namespace tavel::documents
