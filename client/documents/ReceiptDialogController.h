#pragma once

#include "CounterPrinting.h"
#include "LogoLoader.h"
#include "SaleDocument.h"
#include "core/Session.h"
#include "documents/SaleRecord.h"
#include "host/ScopedNetworkAccessManager.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tavel::documents {

/// The receipt dialog: one completed sale shown as an 80 mm or 58 mm receipt or as an A4 tax
/// invoice, printed, saved as PDF or sent to the customer on WhatsApp.
///
/// The screen's C++ holds it and opens it with a sale record (`open`); the view (ReceiptDialog)
/// shows it while it is open. The first format shown is the cashier's last choice on the same
/// screen (`screenName`; kept for the run of the program), else the one the business settings
/// name (`default_invoice_format` "a4" gives the A4 invoice, anything else the 80 mm receipt).
/// The document is made again whenever the sale, the format, the settings, the signed-in
/// business or the logo changes; the A4 invoice's payment code with it.
class ReceiptDialogController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavel::core::Session *session READ session WRITE setSession NOTIFY sessionChanged)
    /// The screen that opens the dialog ("pos", "sales"): the last format chosen is kept per name.
    Q_PROPERTY(QString screenName READ screenName WRITE setScreenName NOTIFY screenNameChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    Q_PROPERTY(bool hasSale READ hasSale NOTIFY saleChanged)
    /// "thermal_80", "thermal_58" or "a4".
    Q_PROPERTY(QString format READ format NOTIFY formatChanged)
    /// The format buttons in order: [{value, label}].
    Q_PROPERTY(QVariantList formats READ formats CONSTANT)
    /// The shown document's size in layout pixels; 0 without a sale.
    Q_PROPERTY(qreal previewWidth READ previewWidth NOTIFY documentChanged)
    Q_PROPERTY(qreal previewHeight READ previewHeight NOTIFY documentChanged)
    /// The paper-grey behind the document in the preview box.
    Q_PROPERTY(QColor previewBackground READ previewBackground CONSTANT)
    Q_PROPERTY(QString documentTitle READ documentTitle NOTIFY documentChanged)
    /// The WhatsApp button is offered only for a sale with a customer phone.
    Q_PROPERTY(bool showWhatsapp READ showWhatsapp NOTIFY saleChanged)
    /// "idle", "sending", "sent" or "error".
    Q_PROPERTY(QString whatsappState READ whatsappState NOTIFY whatsappChanged)
    Q_PROPERTY(QString whatsappText READ whatsappText NOTIFY whatsappChanged)
    /// The text beside the button after a failure; empty otherwise.
    Q_PROPERTY(QString whatsappError READ whatsappError NOTIFY whatsappChanged)
    Q_PROPERTY(bool whatsappEnabled READ whatsappEnabled NOTIFY whatsappChanged)
    /// The printer remembered for the shown format's paper; empty when none is.
    Q_PROPERTY(QString quickPrinter READ quickPrinter NOTIFY quickPrintChanged)
    /// The quick-print button: "Print to {printer} (F9)", or "Quick Print (F9)" with none.
    Q_PROPERTY(QString quickPrintText READ quickPrintText NOTIFY quickPrintChanged)
    /// This device's choice after a paid sale at the counter: print the receipt at once on the
    /// remembered printer instead of showing this dialog.
    Q_PROPERTY(bool printAtOnce READ printAtOnce WRITE setPrintAtOnce NOTIFY quickPrintChanged)
    /// The choice is offered where sales are made (the point of sale), not in the history.
    Q_PROPERTY(bool showAfterSale READ showAfterSale NOTIFY screenNameChanged)
    Q_PROPERTY(QString printAtOnceText READ printAtOnceText CONSTANT)
    Q_PROPERTY(QString printAtOnceShortText READ printAtOnceShortText CONSTANT)
public:
    enum class WhatsappState { Idle, Sending, Sent, Error };

    static inline const QString thermal80 = QStringLiteral("thermal_80");
    static inline const QString thermal58 = QStringLiteral("thermal_58");
    static inline const QString a4 = QStringLiteral("a4");

    explicit ReceiptDialogController(QObject *parent = nullptr);
    ~ReceiptDialogController() override;

    core::Session *session() const { return m_session; }
    void setSession(core::Session *session);
    QString screenName() const { return m_screenName; }
    void setScreenName(const QString &name);

    bool isOpen() const { return m_open; }
    bool hasSale() const { return m_sale.has_value(); }
    const std::optional<SaleRecord> &sale() const { return m_sale; }
    QString format() const { return m_format; }
    QVariantList formats() const;
    qreal previewWidth() const;
    qreal previewHeight() const;
    QColor previewBackground() const { return QColor(0xf5, 0xf5, 0xf5); }
    QString documentTitle() const;
    bool showWhatsapp() const;
    QString whatsappState() const;
    QString whatsappText() const;
    QString whatsappError() const;
    bool whatsappEnabled() const;

    QString quickPrinter() const;
    QString quickPrintText() const;
    bool printAtOnce() const;
    void setPrintAtOnce(bool atOnce);
    bool showAfterSale() const { return m_screenName == QLatin1String("pos"); }
    static QString printAtOnceText();
    static QString printAtOnceShortText();

    /// The document shown; null without a sale.
    std::shared_ptr<const SaleDocument> document() const { return m_document; }

    /// Shows the dialog on a sale.
    void open(const SaleRecord &sale);
    /// Hides the dialog and emits `closed`.
    Q_INVOKABLE void close();
    /// Shows another format and remembers it for the next sale shown on this screen.
    Q_INVOKABLE void chooseFormat(const QString &format);
    /// Writes the document as "Invoice-{number}.pdf" into Downloads.
    Q_INVOKABLE void savePdf();
    /// Prints through the system's print dialog (the dialog opens once the current event is
    /// handled, so QML's handler returns first).
    Q_INVOKABLE void printDocument();
    /// As printDocument, then closes when something was printed.
    Q_INVOKABLE void printAndClose();
    /// Prints on the printer remembered for the format's paper without a dialog, then closes.
    /// With none remembered the print dialog opens (the printer chosen there is remembered);
    /// with the remembered one gone it says so and the dialog stays.
    Q_INVOKABLE void quickPrint();
    /// After a paid sale: when this device prints at once, prints the sale's receipt on the
    /// remembered printer without showing the dialog and returns true. Otherwise, or when that
    /// fails (with a message saying why), shows the dialog as `open` does and returns false.
    bool deliver(const SaleRecord &sale);
    Q_INVOKABLE void sendWhatsapp();

    /// The format a screen shows first: its last choice in this run, else `default_invoice_format`.
    static QString firstFormat(const QString &screenName, const QString &defaultInvoiceFormat);
    /// Forgets every screen's last choice (tests).
    static void forgetChoices();
    /// The kind of document a format is drawn as.
    static DocumentKind kindOf(const QString &format);

signals:
    void sessionChanged();
    void screenNameChanged();
    void openChanged();
    void saleChanged();
    void formatChanged();
    void documentChanged();
    void whatsappChanged();
    void quickPrintChanged();
    /// A toast to show: kind is "success", "error", "warning" or "info".
    void notify(const QString &message, const QString &kind);
    void closed();
    /// A print finished (tests and tools): printed, cancelled, unavailable or failed.
    void printFinished(bool printed);

private:
    void rebuild();
    void load(const SaleRecord &sale);
    void setOpen(bool open);
    void setFormat(const QString &format);
    void setWhatsapp(WhatsappState state);
    void startPrint(bool closeAfter);
    void loadLogo();
    SaleDocumentInput input() const;

    QPointer<core::Session> m_session;
    QList<QMetaObject::Connection> m_storeConnections;
    QString m_screenName;
    bool m_open = false;
    std::optional<SaleRecord> m_sale;
    QString m_format = thermal80;
    std::shared_ptr<const SaleDocument> m_document;
    WhatsappState m_whatsapp = WhatsappState::Idle;
    /// Ends the interest in an answer still on its way when another sale is shown.
    quint64 m_whatsappTicket = 0;
    bool m_printing = false;
    QPointer<CounterPrinting> m_counterPrinting;
    QList<QMetaObject::Connection> m_printingConnections;

    host::ScopedNetworkAccessManager m_images;
    LogoLoader m_logo;
};

} // namespace tavel::documents
