// Receipts and tax invoices: the amount in words, the UPI payment code, what the 58/80 mm
// receipt and the A4 invoice print (read back from their layouts), and the receipt dialog with
// its WhatsApp call against the local back end.

#include "documents/AmountInWords.h"
#include "documents/DocumentPdf.h"
#include "documents/LogoLoader.h"
#include "documents/ReceiptDialogController.h"
#include "documents/SaleDocument.h"
#include "documents/UpiCode.h"

#include "core/MemorySecretStore.h"
#include "core/Session.h"
#include "host/QmlConfinement.h"
#include "host/ScopedNetworkAccessManager.h"

#include "../support/LocalBackEnd.h"
#include "../support/OutsideReaders.h"

#include <QAccessible>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tavel_DocumentsPlugin)
Q_IMPORT_QML_PLUGIN(Tavel_UiPlugin)
Q_IMPORT_QML_PLUGIN(Tavel_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tavel_HostPlugin)

using namespace tavel::documents;
using tavel::documents::SaleRecord;

namespace {

QJsonObject line(const QString &name, double rate, const QJsonValue &subtotal,
                 const QJsonValue &gst, const QJsonObject &extra = {}) {
    QJsonObject json{{"product_name", name},   {"product_sku", "SKU-1"}, {"quantity", 1},
                     {"unit_price", subtotal}, {"gst_rate", rate},       {"subtotal", subtotal},
                     {"gst_amount", gst}};
    json.insert(QStringLiteral("total"),
                subtotal.toVariant().toDouble() + gst.toVariant().toDouble());
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json.insert(it.key(), it.value());
    return json;
}

/// A sale of 200 at 18 % made at the counter: CGST and SGST 18 each, no split per line.
QJsonObject counterSale() {
    return {{"id", "77"},
            {"invoice_number", "INV-1"},
            {"sale_number", "INV-1"},
            {"created_at", "2026-03-05T09:00:00.000Z"},
            {"items", QJsonArray{line("Basmati Rice 5 kg", 18, 200, 36)}},
            {"subtotal", 200},
            {"gst_total", 36},
            {"cgst", 18},
            {"sgst", 18},
            {"discount", 0},
            {"total", 236},
            {"payment_method", "cash"},
            {"payment_status", "paid"}};
}

QJsonObject with(QJsonObject json, const QJsonObject &changes) {
    for (auto it = changes.begin(); it != changes.end(); ++it)
        json.insert(it.key(), it.value());
    return json;
}

SaleDocumentInput input(const QJsonObject &sale, const QJsonObject &settings = {},
                        const QString &tenantName = {}) {
    SaleDocumentInput in;
    in.sale = SaleRecord::fromJson(sale);
    in.settings = InvoiceSettings::fromJson(settings);
    in.tenantName = tenantName;
    return in;
}

DocumentLayout receipt(const QJsonObject &sale, const QJsonObject &settings = {},
                       DocumentKind kind = DocumentKind::Thermal80) {
    return SaleDocument(kind, input(sale, settings)).layout();
}

DocumentLayout invoice(const QJsonObject &sale, const QJsonObject &settings = {}) {
    return SaleDocument(DocumentKind::A4, input(sale, settings)).layout();
}

QStringList labels(const QList<QStringList> &rows) {
    QStringList out;
    for (const QStringList &row : rows)
        out.append(row.value(0));
    return out;
}

/// A one-answer HTTP server on localhost: it answers a request with `head` and then the first
/// `sent` bytes of `body`. The rest it holds back, trickling one byte out every tenth of a second
/// so that the connection never goes quiet, until the client hangs up. With `sent` the whole
/// body it closes the connection after it.
class HeldBackServer : public QObject {
public:
    HeldBackServer(QByteArray head, QByteArray body, qsizetype sent)
        : m_head(std::move(head))
        , m_body(std::move(body))
        , m_sent(sent) {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this] { m_hungUp = true; });
            }
        });
        m_trickle.setInterval(100);
        connect(&m_trickle, &QTimer::timeout, this, [this] {
            if (m_socket && m_sent < m_body.size())
                m_socket->write(m_body.mid(m_sent++, 1));
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    QString url() const {
        return QStringLiteral("http://localhost:%1/logo.png").arg(m_server.serverPort());
    }
    bool hungUp() const { return m_hungUp; }

private:
    void answer(QTcpSocket *socket) {
        m_request += socket->readAll();
        if (!m_request.contains("\r\n\r\n") || m_socket)
            return;
        m_socket = socket;
        socket->write(m_head + "\r\n");
        socket->write(m_body.left(m_sent));
        if (m_sent >= m_body.size())
            socket->disconnectFromHost();
        else
            m_trickle.start();
    }

    QTcpServer m_server;
    QTimer m_trickle;
    QByteArray m_head;
    QByteArray m_body;
    qsizetype m_sent;
    QByteArray m_request;
    QPointer<QTcpSocket> m_socket;
    bool m_hungUp = false;
};

/// A small PNG followed by zeros up to `size` bytes: picture readers stop at its end.
QByteArray paddedPng(qsizetype size) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png + QByteArray(std::max<qsizetype>(0, size - png.size()), '\0');
}

} // namespace

class TestReceipts : public QObject {
    Q_OBJECT

    std::unique_ptr<tavel::testing::LocalBackEnd> m_backEnd;
    std::string m_ownerToken;

    std::unique_ptr<tavel::core::Session> newSession(const QJsonObject &settings = {}) {
        auto session = std::make_unique<tavel::core::Session>(
            std::make_unique<tavel::core::MemorySecretStore>(), m_backEnd->baseUrl(), true);
        // A token without a signed-in user: the session does not load the back end's settings
        // over the ones a test gives.
        QCoro::waitFor(session->tokens().setToken(QString::fromStdString(m_ownerToken)));
        session->store()->setTenantSettings(settings);
        return session;
    }

    /// Stores the tenant's settings at the back end (as the settings screen does).
    void putSettings(tavel::core::Session &session, const QJsonObject &settings) {
        bool ok = false;
        QCoro::waitFor(
            [](tavel::core::ApiClient *api, QJsonObject body, bool *ok) -> QCoro::Task<void> {
                try {
                    co_await api->put(QStringLiteral("/api/v1/tenant/settings"), body);
                    *ok = true;
                } catch (const std::exception &) {
                }
            }(&session.api(), settings, &ok));
        QVERIFY(ok);
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        m_backEnd = std::make_unique<tavel::testing::LocalBackEnd>();
        const auto tenant = m_backEnd->server().createTenant("Test Shop");
        const auto owner =
            m_backEnd->server().createUser(tenant, "owner@shop.test", "Owner@Pass1", "owner");
        m_ownerToken = m_backEnd->server().issueToken(owner);
    }

    void cleanupTestCase() { m_backEnd.reset(); }
    void init() { ReceiptDialogController::forgetChoices(); }

    // --- amount in words -----------------------------------------------------------------------

    void amountInWords_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("words");
        QTest::newRow("zero") << 0.0 << "Zero";
        QTest::newRow("1180") << 1180.0 << "Rupees One Thousand One Hundred Eighty Only";
        QTest::newRow("288.5") << 288.5 << "Rupees Two Hundred Eighty Eight and Fifty Paise Only";
        QTest::newRow("1,25,00,000") << 12500000.0 << "Rupees One Crore Twenty Five Lakh Only";
        QTest::newRow("1,00,000") << 100000.0 << "Rupees One Lakh Only";
        QTest::newRow("1001") << 1001.0 << "Rupees One Thousand One Only";
        QTest::newRow("99,99,999.99")
            << 9999999.99
            << "Rupees Ninety Nine Lakh Ninety Nine Thousand Nine Hundred Ninety Nine and Ninety "
               "Nine Paise Only";
        // Split after rounding to the paise the invoice prints (1180.995 is held as
        // 1180.99499… and printed 1180.99); never "One Hundred Paise".
        QTest::newRow("1180.995") << 1180.995
                                  << "Rupees One Thousand One Hundred Eighty and Ninety Nine "
                                     "Paise Only";
        QTest::newRow("1180.996 rounds up a rupee")
            << 1180.996 << "Rupees One Thousand One Hundred Eighty One Only";
        QTest::newRow("below a rupee") << 0.5 << "Rupees Zero and Fifty Paise Only";
        QTest::newRow("under half a paisa") << 0.004 << "Zero";
        QTest::newRow("teens and tens")
            << 119.07 << "Rupees One Hundred Nineteen and Seven Paise Only";
        QTest::newRow("a thousand crore") << 1e10 << "Rupees One Thousand Crore Only";
        QTest::newRow("crore with lakh rest")
            << 20005000.0 << "Rupees Two Crore Five Thousand Only";
    }

    void amountInWords() {
        QFETCH(double, amount);
        QFETCH(QString, words);
        QCOMPARE(tavel::documents::amountInWords(amount), words);
    }

    // --- UPI payment code ----------------------------------------------------------------------

    void upiPaymentText_data() {
        QTest::addColumn<QString>("upiId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("text");
        QTest::newRow("288.5 with two decimals")
            << "shop@okaxis"
            << "Sharma Store" << 288.5
            << "upi://pay?pa=shop@okaxis&pn=Sharma%20Store&am=288.50&cu=INR";
        QTest::newRow("ampersand and spaces")
            << "sharma.sons@upi"
            << "Sharma & Sons (Pune)" << 1180.0
            << "upi://pay?pa=sharma.sons@upi&pn=Sharma%20%26%20Sons%20(Pune)&am=1180.00&cu=INR";
        QTest::newRow("characters that would change the query")
            << "a-b_c.d@ok"
            << "A+B 100% #1 = ok?" << 5.0
            << "upi://pay?pa=a-b_c.d@ok&pn=A%2BB%20100%25%20%231%20%3D%20ok%3F&am=5.00&cu=INR";
        QTest::newRow("nothing to pay: no amount") << "a@b"
                                                 << "" << 0.0 << "upi://pay?pa=a@b&pn=&cu=INR";
        QTest::newRow("less than half a paisa: no amount")
            << "a@b"
            << "X" << 0.004 << "upi://pay?pa=a@b&pn=X&cu=INR";
        QTest::newRow("a name in Hindi")
            << "a@b"
            << "शर्मा" << 10.0
            << "upi://"
               "pay?pa=a@b&pn=%E0%A4%B6%E0%A4%B0%E0%A5%8D%E0%A4%AE%E0%A4%BE&am=10.00&cu=INR";
    }

    void upiPaymentText() {
        QFETCH(QString, upiId);
        QFETCH(QString, name);
        QFETCH(double, total);
        QFETCH(QString, text);
        QCOMPARE(UpiPayment::paymentText(upiId, name, total), text);
    }

    void upiCodeIsMadeOnlyWhenAskedFor_data() {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<bool>("made");
        QTest::newRow("asked, with an id")
            << QJsonObject{{"show_upi_qr", true}, {"upi_id", "s@upi"}} << true;
        QTest::newRow("asked, empty id")
            << QJsonObject{{"show_upi_qr", true}, {"upi_id", ""}} << false;
        QTest::newRow("not asked")
            << QJsonObject{{"show_upi_qr", false}, {"upi_id", "s@upi"}} << false;
        QTest::newRow("switch absent") << QJsonObject{{"upi_id", "s@upi"}} << false;
    }

    void upiCodeIsMadeOnlyWhenAskedFor() {
        QFETCH(QJsonObject, settings);
        QFETCH(bool, made);
        const SaleDocument a4(DocumentKind::A4, input(counterSale(), settings));
        QCOMPARE(a4.upi().has_value(), made);
        const DocumentLayout &layout = a4.layout();
        QCOMPARE(layout.hasText(QStringLiteral("Pay via UPI")), made);
        QCOMPARE(layout.texts(QStringLiteral("upi")).contains(QStringLiteral("s@upi")), made);
        // Never on a receipt.
        const SaleDocument thermal(DocumentKind::Thermal80, input(counterSale(), settings));
        QVERIFY(!thermal.upi());
        QVERIFY(!thermal.layout().hasText(QStringLiteral("Pay via UPI")));
    }

    void upiCodeImageHasQuietZoneAndHardEdges() {
        const auto payment = UpiPayment::make(true, QStringLiteral("shop@okaxis"),
                                              QStringLiteral("Sharma & Sons"), 288.5);
        QVERIFY(payment);
        QVERIFY(payment->code.size >= 21);
        const QImage image = payment->image();
        QCOMPARE(image.size(), QSize(96, 96));
        // Four modules of quiet zone on every side.
        const int quiet = 4 * 96 / (payment->code.size + 8);
        for (int i = 0; i < 96; ++i)
            for (int q = 0; q < quiet; ++q) {
                QCOMPARE(qGray(image.pixel(i, q)), 255);
                QCOMPARE(qGray(image.pixel(q, i)), 255);
                QCOMPARE(qGray(image.pixel(i, 95 - q)), 255);
                QCOMPARE(qGray(image.pixel(95 - q, i)), 255);
            }
        // The finder pattern's corner module is dark, and every pixel is black or white.
        QCOMPARE(qGray(image.pixel(quiet + 1, quiet + 1)), 0);
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x)
                QVERIFY(qGray(image.pixel(x, y)) == 0 || qGray(image.pixel(x, y)) == 255);
        // The inputs make the code: another total is another code.
        const auto other = UpiPayment::make(true, QStringLiteral("shop@okaxis"),
                                            QStringLiteral("Sharma & Sons"), 300);
        QVERIFY(other && other->code != payment->code);
    }

    // The invoice's PDF drawn by poppler and its code read by zbar, as a payer's phone reads it:
    // the link it holds, field by field.
    void invoiceUpiCodeReadsBackAsThePayment_data() {
        QTest::addColumn<QString>("upiId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("am"); // empty: no amount field
        QTest::newRow("ASCII name") << "sharmastore@okaxis" << "Sharma General Store" << 236.0
                                    << "236.00";
        QTest::newRow("ampersand") << "sharma.sons@upi" << "Sharma & Sons (Pune)" << 1180.5
                                   << "1180.50";
        QTest::newRow("Hindi name") << "kirana-01@ybl" << "शर्मा किराना भंडार" << 99.0 << "99.00";
        QTest::newRow("long name")
            << "bhandar.wholesale.traders@okhdfcbank"
            << "Shri Ganesh Kirana and General Provision Wholesale Bhandar, Station Road" << 123456.78
            << "123456.78";
        QTest::newRow("nothing to pay") << "shop@upi" << "Shop" << 0.0 << "";
    }
    void invoiceUpiCodeReadsBackAsThePayment() {
        if (!tavel::testing::haveProgram(QStringLiteral("zbarimg")) ||
            !tavel::testing::haveProgram(QStringLiteral("pdftoppm")))
            QSKIP("zbarimg or pdftoppm is missing; tools/setup.sh installs them");
        QFETCH(QString, upiId);
        QFETCH(QString, name);
        QFETCH(double, total);
        QFETCH(QString, am);
        const SaleDocument a4(DocumentKind::A4,
                              input(with(counterSale(), {{"total", total}}),
                                    {{"business_name", name}, {"show_upi_qr", true}, {"upi_id", upiId}}));
        QVERIFY(a4.upi());
        QTemporaryDir dir;
        const QStringList pages = tavel::testing::pdfPages(DocumentPdf::write(a4), dir, 300);
        QVERIFY(!pages.isEmpty());
        const auto symbols = tavel::testing::zbarRead(pages.front());
        QVERIFY(symbols);
        QCOMPARE(symbols->size(), 1);
        const QString link = symbols->front().section(u':', 1);
        QVERIFY2(link.startsWith(QStringLiteral("upi://pay?")), qPrintable(link));

        // Field by field, each as the payer's app reads it: in this order, "@" as it is.
        QStringList keys;
        QMap<QString, QString> fields;
        for (const QString &pair : link.mid(10).split(u'&')) {
            const QString key = pair.section(u'=', 0, 0);
            keys << key;
            fields[key] = QUrl::fromPercentEncoding(pair.section(u'=', 1).toLatin1());
        }
        const QStringList order = am.isEmpty() ? QStringList{"pa", "pn", "cu"}
                                               : QStringList{"pa", "pn", "am", "cu"};
        QCOMPARE(keys, order);
        QVERIFY(link.contains(QStringLiteral("pa=") + upiId + u'&'));
        QCOMPARE(fields.value(QStringLiteral("pa")), upiId);
        QCOMPARE(fields.value(QStringLiteral("pn")), name);
        QCOMPARE(fields.value(QStringLiteral("am")), am);
        QCOMPARE(fields.value(QStringLiteral("cu")), QStringLiteral("INR"));
    }

    // --- what the documents print ----------------------------------------------------------------

    void supplyTypeChoosesTheTaxRowsAndColumns_data() {
        QTest::addColumn<QJsonValue>("gstType");
        QTest::addColumn<bool>("inter");
        QTest::newRow("inter") << QJsonValue("inter") << true;
        QTest::newRow("intra") << QJsonValue("intra") << false;
        QTest::newRow("absent") << QJsonValue() << false;
        QTest::newRow("other text") << QJsonValue("INTER") << false;
    }

    void supplyTypeChoosesTheTaxRowsAndColumns() {
        QFETCH(QJsonValue, gstType);
        QFETCH(bool, inter);
        QJsonObject sale = with(counterSale(), {{"igst", 36}});
        if (!gstType.isNull())
            sale.insert(QStringLiteral("gst_type"), gstType);
        const DocumentLayout thermal = receipt(sale);
        const DocumentLayout a4 = invoice(sale);
        const QStringList heads = a4.texts(QStringLiteral("items.head"));
        const QStringList summaryHeads = a4.texts(QStringLiteral("gstSummary.head"));
        if (inter) {
            QCOMPARE(labels(thermal.rows(QStringLiteral("totals"))),
                     (QStringList{"Subtotal", "IGST"}));
            QCOMPARE(thermal.row(QStringLiteral("totals"), QStringLiteral("IGST")).value(1),
                     QStringLiteral("36.00"));
            QVERIFY(heads.contains(QStringLiteral("IGST (₹)")));
            QVERIFY(!heads.contains(QStringLiteral("CGST (₹)")));
            QCOMPARE(summaryHeads, (QStringList{"GST SUMMARY", "Rate", "Taxable Amount", "IGST"}));
            QCOMPARE(a4.row(QStringLiteral("details"), QStringLiteral("Supply Type:")).value(1),
                     QStringLiteral("Inter-State (IGST)"));
            QCOMPARE(labels(a4.rows(QStringLiteral("totalsBox"))),
                     (QStringList{"Subtotal", "IGST", "GRAND TOTAL"}));
        } else {
            QCOMPARE(labels(thermal.rows(QStringLiteral("totals"))),
                     (QStringList{"Subtotal", "CGST (9.0%)", "SGST (9.0%)"}));
            QVERIFY(!heads.contains(QStringLiteral("IGST (₹)")));
            QVERIFY(heads.contains(QStringLiteral("CGST (₹)")) &&
                    heads.contains(QStringLiteral("SGST (₹)")));
            QCOMPARE(summaryHeads,
                     (QStringList{"GST SUMMARY", "Rate", "Taxable Amount", "CGST", "SGST"}));
            QCOMPARE(a4.row(QStringLiteral("details"), QStringLiteral("Supply Type:")).value(1),
                     QStringLiteral("Intra-State (CGST+SGST)"));
            QCOMPARE(labels(a4.rows(QStringLiteral("totalsBox"))),
                     (QStringList{"Subtotal", "CGST", "SGST", "GRAND TOTAL"}));
        }
    }

    void halfRatesAreShareOfTheSubtotal_data() {
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("cgst");
        QTest::addColumn<QString>("label");
        QTest::newRow("18 of 200") << 200.0 << 18.0 << "CGST (9.0%)";
        QTest::newRow("subtotal 0") << 0.0 << 0.0 << "CGST (0.0%)";
        QTest::newRow("one decimal, rounded") << 300.0 << 7.5 << "CGST (2.5%)";
    }

    void halfRatesAreShareOfTheSubtotal() {
        QFETCH(double, subtotal);
        QFETCH(double, cgst);
        QFETCH(QString, label);
        const DocumentLayout thermal =
            receipt(with(counterSale(), {{"subtotal", subtotal}, {"cgst", cgst}, {"sgst", cgst}}));
        const QStringList row = thermal.row(QStringLiteral("totals"), label);
        QCOMPARE(row.size(), 2);
        QCOMPARE(row.at(1), QString::number(cgst, 'f', 2));
    }

    void discountRowOnlyForADiscount_data() {
        QTest::addColumn<QJsonValue>("discount");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zero") << QJsonValue(0) << "";
        QTest::newRow("zero as text") << QJsonValue("0.00") << "";
        QTest::newRow("absent") << QJsonValue() << "";
        QTest::newRow("twenty five") << QJsonValue(25) << "-25.00";
        QTest::newRow("as text") << QJsonValue("12.5") << "-12.50";
    }

    void discountRowOnlyForADiscount() {
        QFETCH(QJsonValue, discount);
        QFETCH(QString, shown);
        QJsonObject sale = counterSale();
        sale.remove(QStringLiteral("discount"));
        if (!discount.isNull())
            sale.insert(QStringLiteral("discount"), discount);
        const QStringList onReceipt =
            receipt(sale).row(QStringLiteral("totals"), QStringLiteral("Discount"));
        const QStringList onInvoice =
            invoice(sale).row(QStringLiteral("totalsBox"), QStringLiteral("Discount"));
        QCOMPARE(onReceipt.value(1), shown);
        QCOMPARE(onInvoice.value(1), shown);
    }

    void taxInvoiceBadgeNeedsASellerGstin_data() {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<bool>("badge");
        QTest::addColumn<QString>("title");
        QTest::newRow("gstin") << QJsonObject{{"gstin", "27AAPFU0939F1ZV"}} << true
                               << "TAX INVOICE";
        QTest::newRow("no gstin") << QJsonObject{} << false << "TAX INVOICE";
        QTest::newRow("null gstin, own title")
            << QJsonObject{{"gstin", QJsonValue::Null}, {"invoice_title", "BILL OF SUPPLY"}}
            << false << "BILL OF SUPPLY";
    }

    void taxInvoiceBadgeNeedsASellerGstin() {
        QFETCH(QJsonObject, settings);
        QFETCH(bool, badge);
        QFETCH(QString, title);
        const DocumentLayout thermal = receipt(counterSale(), settings);
        QCOMPARE(thermal.texts(QStringLiteral("badge")).contains(QStringLiteral("TAX INVOICE")),
                 badge);
        QCOMPARE(thermal.hasText(QStringLiteral("GSTIN: 27AAPFU0939F1ZV")), badge);
        QCOMPARE(invoice(counterSale(), settings).texts(QStringLiteral("header.title")).value(0),
                 title);
    }

    void hsnColumnFollowsTheSetting_data() {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<bool>("shown");
        QTest::newRow("absent") << QJsonObject{} << true;
        QTest::newRow("true") << QJsonObject{{"show_hsn_column", true}} << true;
        QTest::newRow("false") << QJsonObject{{"show_hsn_column", false}} << false;
        QTest::newRow("stored as 0") << QJsonObject{{"show_hsn_column", 0}} << false;
    }

    void hsnColumnFollowsTheSetting() {
        QFETCH(QJsonObject, settings);
        QFETCH(bool, shown);
        const QJsonObject sale = with(
            counterSale(), {{"items", QJsonArray{line("Rice", 5, 100, 5, {{"hsn_code", "1006"}}),
                                                 line("Tea", 5, 100, 5)}}});
        const DocumentLayout a4 = invoice(sale, settings);
        QCOMPARE(a4.texts(QStringLiteral("items.head")).contains(QStringLiteral("HSN/SAC")), shown);
        const QList<QStringList> rows = a4.rows(QStringLiteral("items"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).contains(QStringLiteral("1006")), shown);
        QCOMPARE(rows.at(1).contains(QStringLiteral("—")), shown); // a missing code
        // Each body row has as many cells as there are heads (the description's SKU aside).
        QCOMPARE(rows.at(1).size() - 1, a4.texts(QStringLiteral("items.head")).size());
    }

    void gstSummaryGroupsByRateInAscendingOrder_data() {
        QTest::addColumn<QJsonArray>("lines");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::newRow("two lines at 18, amounts as texts")
            << QJsonArray{line("A", 18, "100.50", "18.09"), line("B", 18, "99.50", "17.91")}
            << QList<QStringList>{{"18%", "200.00", "18.00", "18.00"}};
        QTest::newRow("18 and 5: 5 first")
            << QJsonArray{line("A", 18, 100, 18), line("B", 5, 200, 10)}
            << QList<QStringList>{{"5%", "200.00", "5.00", "5.00"},
                                  {"18%", "100.00", "9.00", "9.00"}};
        QTest::newRow("split given per line")
            << QJsonArray{line("A", 12, 100, 12, {{"cgst_amount", 5}, {"sgst_amount", 7}})}
            << QList<QStringList>{{"12%", "100.00", "5.00", "7.00"}};
    }

    void gstSummaryGroupsByRateInAscendingOrder() {
        QFETCH(QJsonArray, lines);
        QFETCH(QList<QStringList>, rows);
        const DocumentLayout a4 = invoice(with(counterSale(), {{"items", lines}}));
        QCOMPARE(a4.rows(QStringLiteral("gstSummary")), rows);
    }

    void gstSummaryLeftOutWithoutLines() {
        const DocumentLayout a4 = invoice(with(counterSale(), {{"items", QJsonArray{}}}));
        QVERIFY(!a4.hasText(QStringLiteral("GST SUMMARY")));
        QVERIFY(a4.rows(QStringLiteral("items")).isEmpty());
    }

    void counterRecordSplitsEachLineInHalves() {
        // Counter records carry no per-line split and no gst_type.
        const DocumentLayout a4 =
            invoice(with(counterSale(), {{"items", QJsonArray{line("Oil 1 L", 5, 165, 8.25)}}}));
        const QStringList row = a4.rows(QStringLiteral("items")).value(0);
        // #, name, SKU, HSN, qty, rate, taxable, GST%, CGST, SGST, total
        QCOMPARE(row, (QStringList{"1", "Oil 1 L", "SKU: SKU-1", "—", "1", "165.00", "165.00", "5%",
                                   "4.13", "4.13", "173.25"}));
    }

    void saleNumberRowOnlyWhenItDiffers_data() {
        QTest::addColumn<QJsonObject>("numbers");
        QTest::addColumn<QString>("saleNo");
        QTest::newRow("equal") << QJsonObject{{"invoice_number", "INV-1"}, {"sale_number", "INV-1"}}
                               << "";
        QTest::newRow("differs") << QJsonObject{{"invoice_number", "INV-1"}, {"sale_number", "S-9"}}
                                 << "S-9";
        QTest::newRow("only a sale number")
            << QJsonObject{{"invoice_number", ""}, {"sale_number", "S-9"}} << "";
    }

    void saleNumberRowOnlyWhenItDiffers() {
        QFETCH(QJsonObject, numbers);
        QFETCH(QString, saleNo);
        const DocumentLayout a4 = invoice(with(counterSale(), numbers));
        QCOMPARE(a4.row(QStringLiteral("details"), QStringLiteral("Sale No:")).value(1), saleNo);
    }

    void documentNumberFallsBack_data() {
        QTest::addColumn<QJsonObject>("numbers");
        QTest::addColumn<QString>("onReceipt");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("invoice number")
            << QJsonObject{{"invoice_number", "INV/26/7"}, {"sale_number", "S-9"}} << "INV/26/7"
            << "Invoice – INV/26/7"
            << "Invoice-INV/26/7.pdf";
        QTest::newRow("sale number")
            << QJsonObject{{"invoice_number", ""}, {"sale_number", "S-9"}} << "S-9"
            << "Invoice – S-9"
            << "Invoice-S-9.pdf";
        QTest::newRow("none") << QJsonObject{{"invoice_number", ""}, {"sale_number", ""}} << "—"
                              << "Invoice – invoice"
                              << "Invoice-invoice.pdf";
    }

    void documentNumberFallsBack() {
        QFETCH(QJsonObject, numbers);
        QFETCH(QString, onReceipt);
        QFETCH(QString, title);
        QFETCH(QString, fileName);
        const QJsonObject sale = with(counterSale(), numbers);
        QCOMPARE(receipt(sale).row(QStringLiteral("details"), QStringLiteral("Invoice")).value(1),
                 onReceipt);
        const SaleDocument a4(DocumentKind::A4, input(sale));
        QCOMPARE(a4.title(), title);
        QCOMPARE(a4.pdfFileName(), fileName);
        // The A4 header prints nothing in place of a missing number.
        const QStringList header = a4.layout().texts(QStringLiteral("header.title"));
        QCOMPARE(header.size(), onReceipt == u"—" ? 2 : 3);
    }

    void sellerNameFallsBack_data() {
        QTest::addColumn<QString>("businessName");
        QTest::addColumn<QString>("tenantName");
        QTest::addColumn<QString>("onReceipt");
        QTest::addColumn<QString>("onInvoice");
        QTest::newRow("business name") << "Sharma Store"
                                       << "Tenant"
                                       << "SHARMA STORE"
                                       << "Sharma Store";
        QTest::newRow("tenant name") << ""
                                     << "Kaveri Traders"
                                     << "KAVERI TRADERS"
                                     << "Kaveri Traders";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "YOUR STORE"
                                 << "COMPANY NAME";
    }

    void sellerNameFallsBack() {
        QFETCH(QString, businessName);
        QFETCH(QString, tenantName);
        QFETCH(QString, onReceipt);
        QFETCH(QString, onInvoice);
        const QJsonObject settings{{"business_name", businessName}};
        const SaleDocument thermal(DocumentKind::Thermal58,
                                   input(counterSale(), settings, tenantName));
        QCOMPARE(thermal.layout().texts(QStringLiteral("header")).value(0), onReceipt);
        const SaleDocument a4(DocumentKind::A4, input(counterSale(), settings, tenantName));
        QCOMPARE(a4.layout().texts(QStringLiteral("header.seller")).value(0), onInvoice);
        QVERIFY(a4.layout().hasText(QStringLiteral("For ") + onInvoice));
    }

    void receiptRowsAndFallbacks() {
        // Customer from the flat fields, place of supply from the address state, the payment row.
        const QJsonObject sale = with(counterSale(), {{"customer", QJsonObject{{"name", ""}}},
                                                      {"customer_name", "रमेश कुमार"},
                                                      {"customer_phone", "98765 43210"},
                                                      {"payment_method", "wallet"},
                                                      {"payment_status", "partial"}});
        const DocumentLayout thermal =
            receipt(sale, {{"address_state", "Maharashtra"}, {"address_city", "Pune"}});
        QCOMPARE(labels(thermal.rows(QStringLiteral("details"))),
                 (QStringList{"Invoice", "Date", "Time", "Customer", "Phone", "Place of Supply"}));
        QCOMPARE(thermal.row(QStringLiteral("details"), QStringLiteral("Customer")).value(1),
                 QStringLiteral("रमेश कुमार"));
        QCOMPARE(thermal.row(QStringLiteral("details"), QStringLiteral("Date")).value(1),
                 QStringLiteral("05 Mar 2026"));
        QCOMPARE(thermal.row(QStringLiteral("details"), QStringLiteral("Time")).value(1),
                 QStringLiteral("02:30 pm"));
        QVERIFY(thermal.hasText(QStringLiteral("Pune, Maharashtra")));
        const QStringList payment =
            thermal.row(QStringLiteral("payment"), QStringLiteral("Payment"));
        QCOMPARE(payment.value(1), QStringLiteral("WALLET  •  PARTIAL"));
        QCOMPARE(thermal.findText(QStringLiteral("Payment"))->font.bold(), false);
        // A paid sale's payment row is bold; a walk-in sale has no customer rows.
        const DocumentLayout paid = receipt(counterSale());
        QCOMPARE(paid.row(QStringLiteral("payment"), QStringLiteral("Payment")).value(1),
                 QStringLiteral("Cash  •  PAID"));
        QVERIFY(paid.findText(QStringLiteral("Payment"))->font.bold());
        QCOMPARE(labels(paid.rows(QStringLiteral("details"))),
                 (QStringList{"Invoice", "Date", "Time"}));
        const DocumentLayout a4 = invoice(counterSale());
        QVERIFY(a4.hasText(QStringLiteral("Walk-in / Counter Sale")));
        QVERIFY(!a4.row(QStringLiteral("details"), QStringLiteral("Place of Supply:")).size());
    }

    void footerTextKeepsItsLineBreaks() {
        const QJsonObject settings{{"invoice_footer_text", "No returns.\nPune jurisdiction."}};
        const QStringList footer = receipt(counterSale(), settings).texts(QStringLiteral("footer"));
        QCOMPARE(footer, (QStringList{"Thank you for your purchase!", "No returns.",
                                      "Pune jurisdiction.", "Powered by Orvin Tavel ⚡"}));
        const QStringList terms = invoice(counterSale(), settings).texts(QStringLiteral("terms"));
        QCOMPARE(terms, (QStringList{"Terms & Conditions", "No returns.", "Pune jurisdiction."}));
        // Without a text of its own each document prints its default terms.
        QVERIFY(receipt(counterSale()).hasText(QStringLiteral("without original invoice.")));
        QCOMPARE(invoice(counterSale()).texts(QStringLiteral("terms")).size(), 4);
    }

    void amountInWordsBoxSaysTheGrandTotal() {
        const DocumentLayout a4 = invoice(with(counterSale(), {{"total", "288.5"}}));
        QCOMPARE(a4.texts(QStringLiteral("words")).join(u' '),
                 QStringLiteral("Amount in Words:  Rupees Two Hundred Eighty Eight and Fifty "
                                "Paise Only"));
        QCOMPARE(a4.row(QStringLiteral("totalsBox"), QStringLiteral("GRAND TOTAL")).value(1),
                 QStringLiteral("288.50"));
    }

    void longNamesAreCutOnTheRollNeverPastIt_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<qreal>("width");
        QTest::newRow("58 mm") << int(DocumentKind::Thermal58) << 230.0;
        QTest::newRow("80 mm") << int(DocumentKind::Thermal80) << 310.0;
    }

    void longNamesAreCutOnTheRollNeverPastIt() {
        QFETCH(int, kind);
        QFETCH(qreal, width);
        const QJsonObject sale = with(
            counterSale(),
            {{"items", QJsonArray{line("Basmati Rice Premium Extra Long Grain Aged Two Years 25 kg",
                                       5, 123456.78, 6172.84)}},
             {"total", 129629.62}});
        const SaleDocument document(DocumentKind(kind), input(sale));
        QCOMPARE(document.layoutWidth(), width);
        const DocumentLayout &layout = document.layout();
        const QString name = layout.rows(QStringLiteral("items")).value(0).value(0);
        QVERIFY2(name.endsWith(u'…'), qPrintable(name));
        for (const LayoutItem &item : layout.items)
            QVERIFY2(item.rect.left() >= 0 && item.rect.right() <= width - 8 + 0.5,
                     qPrintable(item.text));
    }

    void receiptPdfIsEightyMillimetresWide() {
        const SaleDocument thermal(DocumentKind::Thermal58, input(counterSale()));
        const PagePlan plan = PagePlan::forPdf(thermal);
        QCOMPARE(plan.pageSizeMm.width(), 80.0);
        QCOMPARE(plan.layoutWidth, 230.0);
        // Printed, the same layout is scaled to the 58 mm roll.
        const PagePlan print = PagePlan::forPrint(thermal);
        QCOMPARE(print.pageSizeMm.width(), 58.0);
        QCOMPARE(print.layoutWidth, 230.0);
        QVERIFY(!DocumentPdf::write(thermal).isEmpty());
    }

    // --- the business logo -----------------------------------------------------------------------

    void logoIsReadOnlyUpToItsLimit_data() {
        QTest::addColumn<bool>("declared"); // the answer gives its length
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<qsizetype>("sent"); // what the server sends before it holds back
        QTest::addColumn<bool>("loads");
        const qsizetype limit = LogoLoader::maximumBytes;
        QTest::newRow("small logo") << true << qsizetype(4000) << qsizetype(4000) << true;
        QTest::newRow("exactly the limit, length not given") << false << limit << limit << true;
        QTest::newRow("3 MB declared: stopped before the body")
            << true << qsizetype(3 * 1024 * 1024) << qsizetype(64 * 1024) << false;
        QTest::newRow("3 MB not declared: stopped once past the limit")
            << false << qsizetype(3 * 1024 * 1024) << limit + 512 * 1024 << false;
    }

    void logoIsReadOnlyUpToItsLimit() {
        QFETCH(bool, declared);
        QFETCH(qsizetype, size);
        QFETCH(qsizetype, sent);
        QFETCH(bool, loads);
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n";
        head += declared ? "Content-Length: " + QByteArray::number(size) + "\r\n"
                         : QByteArray("Connection: close\r\n");
        HeldBackServer server(head, paddedPng(size), sent);
        tavel::host::ScopedNetworkAccessManager network(tavel::host::UrlScope::Backend);
        LogoLoader logo(network);
        QSignalSpy loaded(&logo, &LogoLoader::loaded);
        QSignalSpy failed(&logo, &LogoLoader::failed);
        if (!loads)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("logo is larger than 2 MB")));
        logo.load(server.url());
        // An answer larger than the limit ends only by the client giving it up: the server holds
        // the rest back for as long as the connection stays open, never letting it go quiet.
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty() || !failed.isEmpty(), 30'000);
        QCOMPARE(loaded.size(), loads ? 1 : 0);
        QCOMPARE(failed.size(), loads ? 0 : 1);
        QCOMPARE(logo.image().isNull(), !loads);
        if (!loads)
            QTRY_VERIFY(server.hungUp());
    }

    // --- the receipt dialog ----------------------------------------------------------------------

    void firstFormatFollowsSettingsThenTheCashier_data() {
        QTest::addColumn<QJsonValue>("defaultFormat");
        QTest::addColumn<QString>("first");
        QTest::newRow("a4") << QJsonValue("a4") << "a4";
        QTest::newRow("thermal") << QJsonValue("thermal") << "thermal_80";
        QTest::newRow("absent") << QJsonValue() << "thermal_80";
    }

    void firstFormatFollowsSettingsThenTheCashier() {
        QFETCH(QJsonValue, defaultFormat);
        QFETCH(QString, first);
        QJsonObject settings;
        if (!defaultFormat.isNull())
            settings.insert(QStringLiteral("default_invoice_format"), defaultFormat);
        auto session = newSession(settings);
        ReceiptDialogController pos;
        pos.setSession(session.get());
        pos.setScreenName(QStringLiteral("pos"));
        pos.open(SaleRecord::fromJson(counterSale()));
        QCOMPARE(pos.format(), first);
        QCOMPARE(pos.document()->kind(), ReceiptDialogController::kindOf(first));
        pos.chooseFormat(QStringLiteral("thermal_58"));
        QCOMPARE(pos.previewWidth(), 230.0);
        // The next sale on the same screen, even in another dialog, keeps the cashier's choice;
        // another screen starts from the settings.
        ReceiptDialogController again;
        again.setSession(session.get());
        again.setScreenName(QStringLiteral("pos"));
        again.open(SaleRecord::fromJson(counterSale()));
        QCOMPARE(again.format(), QStringLiteral("thermal_58"));
        ReceiptDialogController history;
        history.setSession(session.get());
        history.setScreenName(QStringLiteral("sales"));
        history.open(SaleRecord::fromJson(counterSale()));
        QCOMPARE(history.format(), first);
        pos.chooseFormat(QStringLiteral("letter")); // not a format: nothing changes
        QCOMPARE(pos.format(), QStringLiteral("thermal_58"));
    }

    void documentFollowsTheSettings() {
        auto session = newSession({{"show_upi_qr", true}, {"upi_id", "shop@upi"}});
        ReceiptDialogController dialog;
        dialog.setSession(session.get());
        QSignalSpy changed(&dialog, &ReceiptDialogController::documentChanged);
        dialog.open(SaleRecord::fromJson(counterSale()));
        dialog.chooseFormat(ReceiptDialogController::a4);
        QVERIFY(dialog.document()->upi());
        QCOMPARE(dialog.documentTitle(), QStringLiteral("Invoice – INV-1"));
        changed.clear();
        session->store()->setTenantSettings(QJsonObject{{"show_upi_qr", false}});
        QCOMPARE(changed.size(), 1);
        QVERIFY(!dialog.document()->upi());
        // Switching formats remakes the document: a receipt has no code.
        dialog.chooseFormat(ReceiptDialogController::thermal80);
        QVERIFY(!dialog.document()->upi());
    }

    void pdfIsSavedIntoDownloadsAndNamed() {
        const QString downloads =
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QDir(downloads).removeRecursively();
        auto session = newSession();
        ReceiptDialogController dialog;
        dialog.setSession(session.get());
        QSignalSpy notices(&dialog, &ReceiptDialogController::notify);
        dialog.savePdf(); // nothing shown: nothing saved
        QCOMPARE(notices.size(), 0);
        dialog.open(SaleRecord::fromJson(with(counterSale(), {{"invoice_number", "INV/26/9"}})));
        dialog.savePdf();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(1).toString(), QStringLiteral("success"));
        QCOMPARE(notices.at(0).at(0).toString(),
                 QStringLiteral("Saved Invoice-INV_26_9.pdf to Downloads"));
        QFile pdf(QDir(downloads).filePath(QStringLiteral("Invoice-INV_26_9.pdf")));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
    }

    void whatsappStatesAndFailureText() {
        auto session = newSession();
        putSettings(*session, {{"phone", QJsonValue::Null}});
        ReceiptDialogController dialog;
        dialog.setSession(session.get());

        // Only for a sale with a customer phone; only a sale with an id can be sent.
        dialog.open(SaleRecord::fromJson(counterSale()));
        QVERIFY(!dialog.showWhatsapp());
        const QJsonObject sale =
            with(counterSale(), {{"customer", QJsonObject{{"name", "Meera"}, {"phone", "98765"}}}});
        dialog.open(SaleRecord::fromJson(with(sale, {{"id", ""}})));
        QVERIFY(dialog.showWhatsapp());
        QVERIFY(!dialog.whatsappEnabled());

        dialog.open(SaleRecord::fromJson(sale));
        QCOMPARE(dialog.whatsappText(), QStringLiteral("WhatsApp"));
        QVERIFY(dialog.whatsappEnabled());
        dialog.sendWhatsapp();
        QCOMPARE(dialog.whatsappText(), QStringLiteral("Sending…"));
        QVERIFY(!dialog.whatsappEnabled());
        QTRY_COMPARE(dialog.whatsappState(), QStringLiteral("error"));
        QCOMPARE(dialog.whatsappText(), QStringLiteral("WhatsApp"));
        QCOMPARE(dialog.whatsappError(), QStringLiteral("WhatsApp not configured in Velta"));

        // The business gets a phone: the next press sends.
        putSettings(*session, {{"phone", "+91 20 2612 3456"}});
        dialog.sendWhatsapp();
        QCOMPARE(dialog.whatsappError(), QString());
        QTRY_COMPARE(dialog.whatsappState(), QStringLiteral("sent"));
        QCOMPARE(dialog.whatsappText(), QStringLiteral("Sent ✓"));

        // A transport failure reads the same; another sale starts idle and ignores a late answer.
        m_backEnd->setFault("/api/v1/sales/77/send-whatsapp", devserver::FaultMode::Status, 500);
        dialog.sendWhatsapp();
        QTRY_COMPARE(dialog.whatsappState(), QStringLiteral("error"));
        m_backEnd->setFault("/api/v1/sales/77/send-whatsapp", devserver::FaultMode::Status, 500);
        dialog.sendWhatsapp();
        dialog.open(SaleRecord::fromJson(sale));
        QCOMPARE(dialog.whatsappState(), QStringLiteral("idle"));
        QTest::qWait(300);
        QCOMPARE(dialog.whatsappState(), QStringLiteral("idle"));
        m_backEnd->clearFaults();
    }

    void dialogShowsTheDocumentWithNamedControls() {
        auto session = newSession({{"business_name", "Sharma General Store"},
                                   {"default_invoice_format", "a4"},
                                   {"show_upi_qr", true},
                                   {"upi_id", "sharmastore@okaxis"}});
        QStringList warnings;
        static QStringList *sink = nullptr;
        static QtMessageHandler forward = nullptr;
        sink = &warnings;
        forward = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &m) {
                if (type != QtDebugMsg && type != QtInfoMsg && !m.contains(u"XDG_RUNTIME_DIR") &&
                    !m.contains(u"OpenType support missing"))
                    sink->append(m);
                forward(type, context, m);
            });
        const QtMessageHandler previous = forward;
        {
            QQmlEngine engine;
            tavel::host::confineEngine(engine);
            QQmlComponent component(&engine);
            component.setData("import QtQuick\nimport Tavel.Documents\nimport Tavel.Ui\n"
                              "Window { width: 1100; height: 900; visible: true; color: Theme.bg\n"
                              "  property alias dialog: dialog\n"
                              "  ReceiptDialog { id: dialog; anchors.fill: parent\n"
                              "    controller: ReceiptDialogController { screenName: \"pos\" } } }",
                              QUrl(QStringLiteral("qrc:/tavel-receipt-tests/Scene.qml")));
            std::unique_ptr<QObject> root(component.create());
            QVERIFY2(root, qPrintable(component.errorString()));
            auto *window = qobject_cast<QQuickWindow *>(root.get());
            QVERIFY(QTest::qWaitForWindowExposed(window));
            auto *dialogItem = root->property("dialog").value<QQuickItem *>();
            auto *controller =
                dialogItem->property("controller").value<ReceiptDialogController *>();
            QVERIFY(controller);
            controller->setSession(session.get());
            QSignalSpy closed(controller, &ReceiptDialogController::closed);
            QJsonObject sale =
                with(counterSale(),
                     {{"customer", QJsonObject{{"name", "रमेश कुमार"}, {"phone", "98765 43210"}}}});
            controller->open(SaleRecord::fromJson(sale));
            QCOMPARE(controller->format(), QStringLiteral("a4"));
            QTest::qWait(200);

            // Every control is named; the preview shows the document at its size.
            QStringList names;
            QList<QQuickItem *> pending{window->contentItem()};
            QQuickItem *preview = nullptr;
            while (!pending.isEmpty()) {
                QQuickItem *item = pending.takeFirst();
                pending << item->childItems();
                const QString type = QString::fromLatin1(item->metaObject()->className());
                if (type.contains(u"DocumentPreview"))
                    preview = item;
                if (item->isVisible() && item->inherits("QQuickAbstractButton")) {
                    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(item);
                    QVERIFY(accessible);
                    const QString name = accessible->text(QAccessible::Name);
                    QVERIFY2(!name.isEmpty(), "a button without an accessible name");
                    names << name;
                }
            }
            for (const char *name : {"Thermal 80mm", "Thermal 58mm", "A4 Invoice", "PDF", "Print",
                                     "WhatsApp", "Close", "Print & Close"})
                QVERIFY2(names.contains(QLatin1String(name)), qPrintable(names.join(u',')));
            QVERIFY(preview);
            QCOMPARE(preview->width(), controller->previewWidth());
            QCOMPARE(preview->height(), controller->previewHeight());
            QVERIFY(preview->height() >= 1122);

            if (const QByteArray out = qgetenv("TAVEL_RECEIPT_DIALOG_PNG"); !out.isEmpty())
                QVERIFY(window->grabWindow().save(QString::fromLocal8Bit(out)));

            controller->close();
            QCOMPARE(closed.size(), 1);
        }
        qInstallMessageHandler(previous);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }
};

QTEST_MAIN(TestReceipts)
#include "tst_receipts.moc"
