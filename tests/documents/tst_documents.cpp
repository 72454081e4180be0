/*
 * Checks the documents layer end to end: reading numbers and sale records from JSON, splitting
 * documents into PDF and printer pages, laying out report pages, making file names safe and saving
 * files, and downloading back-end files. PDF output is checked by running poppler's pdfinfo,
 * pdftotext, pdffonts and pdfimages and parsing what they print, with point sizes turned into
 * millimetres. One local development server with fault injection serves the whole run. Tests that
 * need a failing or unusual answer set a fault, and cleanup clears it after every test. Coroutine
 * downloads are run to completion with QCoro::waitFor, and outcomeOf turns each one into a variant
 * holding either a result or an error.
 */
#include "documents/DocumentPdf.h"
#include "documents/DocumentPrinter.h"
#include "documents/FileDownload.h"
#include "documents/FileSaver.h"
#include "documents/ReportPdf.h"
#include "documents/SaleDocument.h"
#include "documents/SaleRecord.h"
#include "documents/SampleDocument.h"
#include "ui/Format.h"

#include "core/ApiClient.h"
#include "core/MemorySecretStore.h"
#include "host/ScopedNetworkAccessManager.h"

#include "devserver/FaultTable.h"
#include "devserver/Server.h"

#include <QCoroTask>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <cmath>
#include <variant>

using namespace tavel;
using namespace tavel::documents;
using documents::SaleLine;
using documents::SaleRecord;

namespace {

// Points per millimetre, about 2.835. Poppler reports sizes in points, so an A4 width of 595.28 pt
// divides to about 210.0 mm, well within the half millimetre the tests allow.
constexpr double ptPerMm = 72 / 25.4;

// Parses a JSON text into an object for the data tables. A text that is not a JSON object gives an
// empty object, so a mistyped row shows up as empty or zero fields rather than as a parse failure.
QJsonObject json(const char *text) {
    return QJsonDocument::fromJson(text).object();
}

// --- reading PDFs back with poppler ---------------------------------------------------------

QString run(const QString &program, const QStringList &arguments) {
    // Runs a poppler command line tool and returns its standard output as UTF-8. It waits up to 60
    // seconds. A timeout, a failed start or a non-zero exit stops the whole run with qFatal, since
    // no later check could mean anything without the tool's output.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60'000) || process.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    return QString::fromUtf8(process.readAllStandardOutput());
}

/// Page sizes in millimetres, as pdfinfo reads them from the file.
QList<QSizeF> pageSizesMm(const QString &file) {
    // Asks pdfinfo for pages 1 to 100000 so that it prints one size line per page, however many
    // pages the file has.
    const QString info =
        run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                        QStringLiteral("-l"), QStringLiteral("100000"), file});
    // Matches lines such as "Page    1 size: 595.28 x 841.89 pts" and captures the width and
    // height in points.
    static const QRegularExpression sizeLine(
        QStringLiteral(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)"));
    QList<QSizeF> sizes;
    for (auto it = sizeLine.globalMatch(info); it.hasNext();) {
        const auto match = it.next();
        sizes.append(
            QSizeF(match.captured(1).toDouble() / ptPerMm, match.captured(2).toDouble() / ptPerMm));
    }
    // Cross-checks the number of size lines against the "Pages:" total. If a change in pdfinfo's
    // output drops size lines, the run fails loudly instead of reporting too few pages.
    static const QRegularExpression pagesLine(QStringLiteral(R"(Pages:\s+(\d+))"));
    if (pagesLine.match(info).captured(1).toInt() != sizes.size())
        qFatal("pdfinfo disagrees with itself about the page count");
    return sizes;
}

// Returns the text of one page, laid out as on the sheet. The "-" argument sends it to standard
// output.
QString pageText(const QString &file, int page) {
    return run(QStringLiteral("pdftotext"),
               {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                QString::number(page), QStringLiteral("-layout"), file, QStringLiteral("-")});
}

// One word found by pdftotext, with its 1-based page number and its box in millimetres, measured
// from the page's top left corner.
struct Word {
    int page;
    QString text;
    QRectF boxMm;
};

/// Every word with its box, from pdftotext -bbox.
QList<Word> words(const QString &file) {
    // With -bbox, pdftotext writes XHTML with one page element per page and one word element per
    // word. Each word has xMin, yMin, xMax and yMax attributes in points.
    QXmlStreamReader xml(
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")}));
    QList<Word> result;
    // Counts page elements as they open, so the words of the first page get page 1.
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            ++page;
        } else if (xml.name() == QLatin1String("word")) {
            const auto a = xml.attributes();
            const QPointF topLeft(a.value(QLatin1String("xMin")).toDouble(),
                                  a.value(QLatin1String("yMin")).toDouble());
            const QPointF bottomRight(a.value(QLatin1String("xMax")).toDouble(),
                                      a.value(QLatin1String("yMax")).toDouble());
            // readElementText moves the reader past the word's end tag. Both box corners are
            // divided by ptPerMm to turn points into millimetres.
            result.append(Word{page, xml.readElementText(),
                               QRectF(topLeft / ptPerMm, bottomRight / ptPerMm)});
        }
    }
    return result;
}

// Writes bytes to a file in the temporary folder and returns its path. An open failure or a short
// write stops the run, since the poppler tools would otherwise read a broken file.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QStringList numberedLines(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QStringLiteral("Line%1\t₹ %2.00").arg(i, 3, 10, QLatin1Char('0')).arg(i * 10));
    return lines;
}

/// A sale of `count` lines, every fifth with a name long enough to wrap in its cell: line n is
/// named "Itemnnn" and has the SKU "SKUnnn", so each row can be found in a PDF's words.
SaleDocumentInput longSale(int count) {
    // Each line costs 100 with 5% GST, giving a subtotal of 100, GST of 5 and a total of 105. The
    // sale totals are count times these, so 70 lines give 7000, 350 and 7350.
    QJsonArray items;
    for (int n = 1; n <= count; ++n) {
        // Three zero-padded digits give every tag the same width, so no tag is a prefix of another
        // for counts up to 999.
        const QString tag = QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
        QString name = QStringLiteral("Item") + tag;
        // The long tail comes after the tag, so the first word of every name, wrapped or not, is
        // still "Item" plus the tag. That first word is what the PDF checks look for.
        if (n % 5 == 0)
            name += QStringLiteral(" Assorted Dry Fruit Gift Box with Almonds Cashews and Raisins");
        items.append(QJsonObject{{"product_name", name},
                                 {"product_sku", QStringLiteral("SKU") + tag},
                                 {"quantity", 1},
                                 {"unit_price", 100},
                                 {"gst_rate", 5},
                                 {"subtotal", 100},
                                 {"gst_amount", 5},
                                 {"total", 105}});
    }
    SaleDocumentInput input;
    input.sale = SaleRecord::fromJson({{"id", "9"},
                                       {"invoice_number", "INV-9"},
                                       {"created_at", "2026-04-05T10:30:00Z"},
                                       {"items", items},
                                       {"subtotal", 100.0 * count},
                                       {"gst_total", 5.0 * count},
                                       {"total", 105.0 * count},
                                       {"payment_method", "cash"},
                                       {"payment_status", "paid"}});
    input.settings = InvoiceSettings::fromJson(
        {{"business_name", "Sharma General Store"}, {"show_upi_qr", true}, {"upi_id", "s@okaxis"}});
    return input;
}

/// An A4 document that is only a height, the stretches it keeps together and a margin.
class KeepsDocument : public Document {
public:
    // Stores the content height, the stretches to keep together and the margin exactly as given.
    // paint draws nothing, so this document is only useful for checking where pages break.
    KeepsDocument(qreal height, QList<KeepTogether> keeps, qreal margin)
        : m_height(height)
        , m_keeps(std::move(keeps))
        , m_margin(margin) {}

    DocumentKind kind() const override { return DocumentKind::A4; }
    QString title() const override { return QStringLiteral("Keeps"); }
    // The layout width is the A4 width in pixels, 210 × pxPerMm.
    qreal layoutWidth() const override { return 210 * pxPerMm; }
    // The width asked for is ignored: the height is the same at any width.
    qreal contentHeight(qreal) const override { return m_height; }
    void paint(QPainter &, qreal, const QRectF &) const override {}
    QList<KeepTogether> keepTogether(qreal) const override { return m_keeps; }
    qreal pageMargin() const override { return m_margin; }

private:
    // Total content height in pixels.
    qreal m_height;
    // Stretches, each a top and a bottom in pixels, that the pagination tests expect no page break
    // to cut through.
    QList<KeepTogether> m_keeps;
    // Page margin in pixels, returned unchanged by pageMargin.
    qreal m_margin;
};

/// Lines of `height` from `top` to `bottom`.
QList<KeepTogether> linesBetween(qreal top, qreal bottom, qreal height) {
    // Builds back-to-back stretches of the given height, starting at top, and keeps only those
    // that end by bottom; a partial stretch at the end is dropped. For example, with top 500,
    // bottom 500 + 1.8 × 1122.5 = 2520.5 and height 30, the last stretch kept is 2480 to 2510,
    // which makes 67 in all.
    QList<KeepTogether> lines;
    for (qreal y = top; y + height <= bottom; y += height)
        lines.append({y, y + height});
    return lines;
}

// --- running coroutines ---------------------------------------------------------------------

/// The result of a call, or the error it failed with.
using Outcome = std::variant<QString, core::ApiError, core::ClientError>;

// Awaits the task and turns its result, or either of the two expected error types, into an
// Outcome. Tests can then check the kind of result with QVERIFY instead of catching exceptions
// around QCoro::waitFor. Any other exception still propagates.
QCoro::Task<Outcome> outcomeOf(QCoro::Task<QString> task) {
    try {
        co_return co_await std::move(task);
    } catch (const core::ApiError &error) {
        co_return error;
    } catch (const core::ClientError &error) {
        co_return error;
    }
}

} // namespace

// One development server serves every test. Each test that talks to it builds its own Client
// against m_baseUrl.
class TestDocuments : public QObject {
    Q_OBJECT

    std::unique_ptr<devserver::Server> m_server;
    // Base URL of the local server, set once the server has picked its port.
    QString m_baseUrl;

    // A fresh API client with its own in-memory secret store, so no test sees tokens stored by
    // another. Members are built in declaration order, and each constructor argument refers to a
    // member declared earlier: tokens reads secrets, and api reads network and tokens. Reordering
    // the fields would hand a constructor a member that has not been built yet.
    struct Client {
        explicit Client(const QString &baseUrl)
            : network(host::UrlScope::Backend)
            , tokens(secrets)
            , api(network, tokens, baseUrl) {}
        core::MemorySecretStore secrets;
        host::ScopedNetworkAccessManager network;
        core::TokenStore tokens;
        core::ApiClient api;
    };

private slots:
    void initTestCase() {
        // In test mode, QStandardPaths returns test-only locations. The Downloads folder used by
        // defaultFolderIsDownloads therefore stays away from the user's real one.
        QStandardPaths::setTestModeEnabled(true);
        devserver::Options options;
        // Fault injection is switched on so that download tests can make the server answer with a
        // chosen status and body.
        options.faults = true;
        options.fastPasswordHashing = true;
        m_server = std::make_unique<devserver::Server>(options);
        // start returns the port the server listens on. The test treats 0 or less as a failed
        // start, since every server test would then be meaningless.
        const int port = m_server->start();
        QVERIFY(port > 0);
        m_baseUrl = QStringLiteral("http://localhost:%1").arg(port);
    }

    // Runs after every test function, so a fault set by one download test never changes the
    // answers seen by the next.
    void cleanup() { m_server->faults().clear(); }
    void cleanupTestCase() { m_server->stop(); }

    // --- reading numbers and sale records ---------------------------------------------------

    void toNumberReadsNumbersAndNumericTexts_data() {
        // Every row calls toNumber with -7 as the fallback, a value no row parses to. Each row
        // therefore shows whether the text was read or the fallback was returned.
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<double>("expected");
        const double fallback = -7;
        QTest::newRow("number") << QJsonValue(38.5) << 38.5;
        QTest::newRow("numeric text") << QJsonValue(QStringLiteral("12.50")) << 12.5;
        QTest::newRow("surrounding spaces") << QJsonValue(QStringLiteral(" 250.00 ")) << 250.0;
        QTest::newRow("negative text") << QJsonValue(QStringLiteral("-3")) << -3.0;
        QTest::newRow("exponent") << QJsonValue(QStringLiteral("1e3")) << 1000.0;
        // Text of spaces only reads as 0, while empty text gives the fallback, so these two cases
        // are handled differently.
        QTest::newRow("spaces only read as 0") << QJsonValue(QStringLiteral("   ")) << 0.0;
        QTest::newRow("empty text") << QJsonValue(QString()) << fallback;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << fallback;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << fallback;
        QTest::newRow("letters") << QJsonValue(QStringLiteral("abc")) << fallback;
        // Only text that is wholly a number is read. Trailing letters, a thousands separator,
        // "inf" and "nan" all give the fallback.
        QTest::newRow("digits then letters") << QJsonValue(QStringLiteral("12kg")) << fallback;
        QTest::newRow("digit grouping") << QJsonValue(QStringLiteral("1,000")) << fallback;
        QTest::newRow("infinite") << QJsonValue(QStringLiteral("inf")) << fallback;
        QTest::newRow("not a number") << QJsonValue(QStringLiteral("nan")) << fallback;
        // A boolean true reads as 1, not as the fallback.
        QTest::newRow("true") << QJsonValue(true) << 1.0;
        QTest::newRow("object") << QJsonValue(QJsonObject{}) << fallback;
    }

    void toNumberReadsNumbersAndNumericTexts() {
        QFETCH(QJsonValue, value);
        QFETCH(double, expected);
        QCOMPARE(ui::format::toNumber(value, -7), expected);
    }

    // Without a second argument the fallback is 0, both for unreadable text and for an undefined
    // value.
    void toNumberFallbackDefaultsToZero() {
        QCOMPARE(ui::format::toNumber(QJsonValue(QStringLiteral("abc"))), 0.0);
        QCOMPARE(ui::format::toNumber(QJsonValue()), 0.0);
    }

    void saleRecordReading_data() {
        QTest::addColumn<QJsonObject>("input");
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("gstTotal");
        QTest::addColumn<bool>("interState");
        QTest::addColumn<QString>("customerName");
        QTest::addColumn<QString>("customerPhone");
        QTest::addColumn<QString>("customerGstin");

        // Amounts may arrive as numeric text or as numbers, and both read to the same double.
        QTest::newRow("amounts as numeric text and number")
            << json(R"({"id":"1","subtotal":"250.00","gst_total":38.5,"total":"288.50"})") << 250.0
            << 38.5 << false << ""
            << ""
            << "";
        QTest::newRow("unreadable amounts read as 0")
            << json(R"({"id":"1","subtotal":"n/a","gst_total":null})") << 0.0 << 0.0 << false << ""
            << ""
            << "";
        // A record is inter-state only when gst_type is exactly "inter". A missing value, "intra"
        // and "INTER" all read as intra-state.
        QTest::newRow("no gst_type is intra-state")
            << json(R"({"id":"1"})") << 0.0 << 0.0 << false << ""
            << ""
            << "";
        QTest::newRow("inter is inter-state")
            << json(R"({"id":"1","gst_type":"inter"})") << 0.0 << 0.0 << true << ""
            << ""
            << "";
        QTest::newRow("intra is intra-state")
            << json(R"({"id":"1","gst_type":"intra"})") << 0.0 << 0.0 << false << ""
            << ""
            << "";
        QTest::newRow("only exactly inter counts")
            << json(R"({"id":"1","gst_type":"INTER"})") << 0.0 << 0.0 << false << ""
            << ""
            << "";
        // When both are present, the customer object wins over the flat customer_* fields.
        QTest::newRow("customer object first")
            << json(R"({"customer":{"name":"Asha","phone":"98","gstin":"27AAA"},
                        "customer_name":"Flat","customer_phone":"11","customer_gstin":"29BBB"})")
            << 0.0 << 0.0 << false << "Asha"
            << "98"
            << "27AAA";
        // The fallback works field by field. An empty name in the object takes the flat name,
        // while the object's phone is still used and the GSTIN stays empty.
        QTest::newRow("empty object name falls back to the flat name")
            << json(R"({"customer":{"name":"","phone":"98"},"customer_name":"Ravi"})") << 0.0 << 0.0
            << false << "Ravi"
            << "98"
            << "";
        QTest::newRow("flat fields only")
            << json(R"({"customer_name":"Ravi","customer_phone":"11","customer_gstin":"29BBB"})")
            << 0.0 << 0.0 << false << "Ravi"
            << "11"
            << "29BBB";
        // A null customer with no flat fields gives all three texts empty.
        QTest::newRow("no customer at all")
            << json(R"({"customer":null})") << 0.0 << 0.0 << false << ""
            << ""
            << "";
    }

    // fromJson reads the row's object, and shownCustomer picks the name, phone and GSTIN to
    // display.
    void saleRecordReading() {
        QFETCH(QJsonObject, input);
        const SaleRecord record = SaleRecord::fromJson(input);
        QTEST(record.subtotal, "subtotal");
        QTEST(record.gstTotal, "gstTotal");
        QTEST(record.isInterState(), "interState");
        const documents::SaleCustomer shown = record.shownCustomer();
        QTEST(shown.name, "customerName");
        QTEST(shown.phone, "customerPhone");
        QTEST(shown.gstin, "customerGstin");
    }

    void backEndListRecordReadsWhatItCarries() {
        // The least a back-end list record carries; ids may come as numbers.
        const SaleRecord record = SaleRecord::fromJson(json(R"({
            "id": 42, "invoice_number": "INV/2026-27/0007", "created_at": "2026-04-05T09:30:00Z",
            "customer": {"name": "Meera", "phone": "9876543210"},
            "items": [{"product_name": "Basmati 5kg", "product_sku": "RICE-5", "quantity": "2.000",
                       "unit_price": "450", "gst_rate": 5, "subtotal": "900.00",
                       "gst_amount": "45.00", "cgst_amount": "22.50", "sgst_amount": 22.5,
                       "total": 945, "hsn_code": "1006"}],
            "subtotal": "900.00", "gst_total": "45.00", "total": "945.00"})"));
        QCOMPARE(record.id, QStringLiteral("42"));
        // A large numeric id stays whole, never "1e+06".
        QCOMPARE(SaleRecord::fromJson(json(R"({"id": 1000000})")).id, QStringLiteral("1000000"));
        // With an invoice number present, documentNumber returns it.
        QCOMPARE(record.documentNumber(), QStringLiteral("INV/2026-27/0007"));
        // saleId stays empty when the JSON has no sale_id, and igst stays unset when the record
        // carries no IGST total.
        QVERIFY(record.saleId.isEmpty());
        QVERIFY(!record.igst.has_value());
        // With no IGST total, igstOrGstTotal falls back to the GST total, 45.
        QCOMPARE(record.igstOrGstTotal(), 45.0);
        QCOMPARE(record.discount, 0.0);
        QCOMPARE(record.items.size(), 1);
        const SaleLine &line = record.items.first();
        QCOMPARE(line.quantity, 2.0);
        // The quantity text keeps the three decimals it arrived with, while quantity holds the
        // number 2.
        QCOMPARE(line.quantityShown(), QStringLiteral("2.000"));
        QCOMPARE(line.subtotal, 900.0);
        QCOMPARE(line.hsnCode, QStringLiteral("1006"));
        // The line carries its own split: CGST comes as the text "22.50" and SGST as the number
        // 22.5, and both read to 22.5.
        QCOMPARE(line.cgstShare(), 22.5);
        QCOMPARE(line.sgstShare(), 22.5);
        // No igst_amount: the whole GST of the line.
        QCOMPARE(line.igstShare(), 45.0);
        // Reading what toJson wrote gives the same record.
        QCOMPARE(SaleRecord::fromJson(record.toJson()), record);
    }

    // Each row gives a line's GST fields and the CGST, SGST and IGST shares expected from them.
    void lineSplitIsUsedWhenPresent_data() {
        QTest::addColumn<QJsonObject>("line");
        QTest::addColumn<double>("cgst");
        QTest::addColumn<double>("sgst");
        QTest::addColumn<double>("igst");
        // Without a split, CGST and SGST are each half of the line's GST and IGST is all of it, so
        // 18 gives 9, 9 and 18.
        QTest::newRow("no split: halves and whole")
            << json(R"({"gst_amount":"18.00"})") << 9.0 << 9.0 << 18.0;
        // A split that is present is used as given, even an IGST of 0.
        QTest::newRow("split present")
            << json(R"({"gst_amount":18,"cgst_amount":"10","sgst_amount":"8","igst_amount":0})")
            << 10.0 << 8.0 << 0.0;
        // A null split and an empty-text split both count as absent, so the halves and the whole
        // come back.
        QTest::newRow("null split counts as absent")
            << json(R"({"gst_amount":18,"cgst_amount":null,"sgst_amount":""})") << 9.0 << 9.0
            << 18.0;
    }

    void lineSplitIsUsedWhenPresent() {
        QFETCH(QJsonObject, line);
        const SaleLine read = SaleLine::fromJson(line);
        QTEST(read.cgstShare(), "cgst");
        QTEST(read.sgstShare(), "sgst");
        QTEST(read.igstShare(), "igst");
    }

    void counterBuiltRecordHasNoSplitAndKeepsItsShape() {
        // What the point-of-sale screen builds after a sale: sale_id = id, no gst_type, no HSN,
        // no per-line split.
        SaleRecord record;
        // The chained assignment gives sale_id the same text as id.
        record.id = record.saleId = QStringLiteral("sale-77");
        record.invoiceNumber = QStringLiteral("INV-77");
        record.saleDate = record.createdAt = QStringLiteral("2026-04-05T10:00:00.000Z");
        record.customer = documents::SaleCustomer{{}, QStringLiteral("Walk-in"), {}, {}};
        SaleLine line;
        line.productId = QStringLiteral("p1");
        line.productName = QStringLiteral("Tea 250g");
        line.quantity = 3;
        line.unitPrice = 100;
        line.gstRate = 18;
        line.subtotal = 300;
        line.gstAmount = 54;
        line.total = 354;
        record.items = {line};
        record.subtotal = 300;
        record.gstTotal = 54;
        // The record-level split is 27 + 27 = 54. igst is set to 0, so it is present rather than
        // absent.
        record.cgst = record.sgst = 27;
        record.igst = 0;
        record.total = 354;
        record.paymentMethod = QStringLiteral("cash");
        record.paymentStatus = QStringLiteral("paid");

        // toJson writes no hsn_code, no per-line split and no gst_type when the record has none,
        // so the JSON keeps the shape the counter built.
        const QJsonObject wire = record.toJson();
        const QJsonObject wireLine = wire.value(QLatin1String("items")).toArray().at(0).toObject();
        QVERIFY(!wireLine.contains(QLatin1String("hsn_code")));
        QVERIFY(!wireLine.contains(QLatin1String("cgst_amount")));
        QVERIFY(!wire.contains(QLatin1String("gst_type")));

        // Reading the JSON back gives an equal record. The line's CGST share falls back to half
        // its GST, 54 / 2 = 27.
        const SaleRecord read = SaleRecord::fromJson(wire);
        QCOMPARE(read, record);
        QCOMPARE(read.saleId, read.id);
        QVERIFY(!read.isInterState());
        QVERIFY(!read.items.first().cgstAmount.has_value());
        QCOMPARE(read.items.first().cgstShare(), 27.0);
        // A whole quantity of 3 is shown without decimals.
        QCOMPARE(read.items.first().quantityShown(), QStringLiteral("3"));
    }

    // --- page-to-PDF --------------------------------------------------------------------------

    void pdfPagesFollowTheDocument_data() {
        // The kind travels through the table as an int and is cast back with DocumentKind(kind).
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("minimumHeightPx");
        QTest::addColumn<int>("pages");
        QTest::addColumn<double>("pageWidthMm");
        QTest::addColumn<double>("pageHeightMm"); // 0: as tall as the content at that width

        // A4 height in pixels, 297 × pxPerMm, about 1122.5.
        const double a4Px = 297 * pxPerMm;
        // Both receipt kinds come out as pages 80 mm wide. The height scales the content from the
        // layout width in pixels to 80 mm. These rows take the 58 mm kind's layout width as 230
        // px, so 600 px gives 600 × 80 / 230 ≈ 208.7 mm.
        QTest::newRow("58 mm receipt: one page 80 mm wide")
            << int(DocumentKind::Thermal58) << 600.0 << 1 << 80.0 << 600 * 80 / 230.0;
        // The 80 mm kind's layout width is taken as 310 px, so 700 px gives 700 × 80 / 310 ≈ 180.6
        // mm.
        QTest::newRow("80 mm receipt: one page 80 mm wide")
            << int(DocumentKind::Thermal80) << 700.0 << 1 << 80.0 << 700 * 80 / 310.0;
        // A minimum height of 0 still makes one full A4 page, since five lines need less than a
        // sheet.
        QTest::newRow("A4 shorter than a page")
            << int(DocumentKind::A4) << 0.0 << 1 << 210.0 << 297.0;
        QTest::newRow("A4 exactly one page")
            << int(DocumentKind::A4) << a4Px << 1 << 210.0 << 297.0;
        // Any part of a sheet beyond a whole number of sheets adds one more page: 1.5 sheets give
        // 2 pages and 4.9 give 5.
        QTest::newRow("A4 1.5 pages") << int(DocumentKind::A4) << 1.5 * a4Px << 2 << 210.0 << 297.0;
        QTest::newRow("A4 five pages")
            << int(DocumentKind::A4) << 4.9 * a4Px << 5 << 210.0 << 297.0;
    }

    void pdfPagesFollowTheDocument() {
        QFETCH(int, kind);
        QFETCH(double, minimumHeightPx);
        QFETCH(int, pages);
        QFETCH(double, pageWidthMm);
        QFETCH(double, pageHeightMm);
        // Five lines and the given minimum height, with no logo, so the kind and the height alone
        // decide the page count.
        const SampleDocument document(DocumentKind(kind), QStringLiteral("Invoice – 7"),
                                      numberedLines(5), {}, minimumHeightPx);
        QTemporaryDir dir;
        const QString file =
            writeFile(dir, QStringLiteral("doc.pdf"), DocumentPdf::write(document));
        const QList<QSizeF> sizes = pageSizesMm(file);
        QCOMPARE(sizes.size(), pages);
        // Page sizes are stored in whole points: allow half a millimetre.
        for (const QSizeF &size : sizes) {
            QVERIFY2(std::abs(size.width() - pageWidthMm) < 0.5,
                     qPrintable(QString::number(size.width())));
            QVERIFY2(std::abs(size.height() - pageHeightMm) < 0.5,
                     qPrintable(QString::number(size.height())));
        }
    }

    void pdfSecondA4PageShowsTheLowerPart() {
        // 100 lines of 20 px: about 2000 px, some 1.8 A4 pages.
        const SampleDocument document(DocumentKind::A4, QStringLiteral("Long"), numberedLines(100));
        QTemporaryDir dir;
        const QString file =
            writeFile(dir, QStringLiteral("long.pdf"), DocumentPdf::write(document));
        QCOMPARE(pageSizesMm(file).size(), 2);
        const QString first = pageText(file, 1);
        const QString second = pageText(file, 2);
        QVERIFY(first.contains(QLatin1String("Line001")));
        QVERIFY(first.contains(QLatin1String("Line040")));
        QVERIFY(!first.contains(QLatin1String("Line090")));
        QVERIFY(!second.contains(QLatin1String("Line001")));
        QVERIFY(second.contains(QLatin1String("Line090")));
        QVERIFY(second.contains(QLatin1String("Line100")));
        // Where the page ends: line 54 runs from 16 + 32 + 53 × 20 = 1108 px to 1128 px, across
        // the end of the first sheet (297 mm, 1122.5 px), so the page breaks above it and it
        // opens page 2, whole and drawn once.
        const QList<Word> all = words(file);
        QList<Word> line54;
        for (const Word &w : all)
            if (w.text == u"Line054")
                line54.append(w);
        QCOMPARE(line54.size(), 1);
        QCOMPARE(line54.first().page, 2);
        QVERIFY2(line54.first().boxMm.top() > 0 && line54.first().boxMm.top() < 5,
                 qPrintable(QString::number(line54.first().boxMm.top())));
        // Line053 runs from 16 + 32 + 52 × 20 = 1088 px to 1108 px and ends above the sheet's end,
        // so it stays on page 1.
        for (const Word &w : all)
            if (w.text == u"Line053")
                QCOMPARE(w.page, 1);
    }

    void pagesBreakBetweenLinesAndRows_data() {
        QTest::addColumn<qreal>("height");
        QTest::addColumn<QList<KeepTogether>>("keeps");
        QTest::addColumn<qreal>("margin");
        QTest::addColumn<QList<qreal>>("pageTops");  // where each page's content starts, px
        QTest::addColumn<QList<qreal>>("sheetTops"); // where it is put on its sheet, px

        const qreal a4 = 297 * pxPerMm; // 1122.5 px
        using Keeps = QList<KeepTogether>;
        using Px = QList<qreal>;
        // With nothing to keep together, the break falls exactly at the sheet's end, a4 px.
        QTest::newRow("nothing to keep: cut where the sheet ends")
            << 1.5 * a4 << Keeps{} << 0.0 << Px{0, a4} << Px{0, 0};
        // Content exactly one sheet tall, whose last line ends on the sheet's end, fits on one
        // page with no empty second page.
        QTest::newRow("exactly one sheet") << a4 << Keeps{{a4 - 20, a4}} << 0.0 << Px{0} << Px{0};
        // The stretch from 1100 to 1130 crosses 1122.5, so page 2 starts at its top, 1100.
        QTest::newRow("a line across the end opens the next page")
            << 1.5 * a4 << Keeps{{1100, 1130}} << 0.0 << Px{0, 1100} << Px{0, 0};
        // A stretch that ends exactly on the sheet's end does not cross it, so the cut stays at
        // a4.
        QTest::newRow("a line ending on the end stays")
            << 1.5 * a4 << Keeps{{a4 - 30, a4}} << 0.0 << Px{0, a4} << Px{0, 0};
        // The row from 1050 to 1150 crosses the end, so the break moves to its top at 1050. The
        // lines inside it move with it, even though the lines from 1060 to 1080 and 1080 to 1100
        // would have fit.
        QTest::newRow("a row across the end moves whole, with its lines")
            << 1.5 * a4 << Keeps{{1050, 1150}, {1060, 1080}, {1080, 1100}, {1100, 1120}} << 0.0
            << Px{0, 1050} << Px{0, 0};
        // The stretch from 1110 to 1135 crosses the end, so the break would go to 1110. That point
        // lies inside the stretch from 1090 to 1115, so the break moves again, to 1090.
        QTest::newRow("nested: moving above a line lands in a row, which moves too")
            << 1.5 * a4 << Keeps{{1110, 1135}, {1090, 1115}} << 0.0 << Px{0, 1090} << Px{0, 0};
        // A row 1.8 sheets tall cannot move whole, so pages break at its line boundaries. The 30
        // px line from 1100 to 1130 crosses 1122.5, so page 2 starts at 1100. Page 2 then ends at
        // 2222.5, which the line from 2210 to 2240 crosses, so page 3 starts at 2210.
        QTest::newRow("a row taller than a page is cut between its lines")
            << 2.5 * a4 << Keeps{{500, 500 + 1.8 * a4}} + linesBetween(500, 500 + 1.8 * a4, 30)
            << 0.0 << Px{0, 1100, 2210} << Px{0, 0, 0};
        // With a 60 px margin, page 1 ends 60 px above the sheet's end, at a4 − 60. Page 2 is
        // placed 60 px down its sheet and holds a4 − 120 px, ending at 2 × a4 − 180. Page 3 takes
        // the remaining 0.2 × a4 + 180 px, about 404.5.
        QTest::newRow("margins: continued pages start below it and end above it")
            << 2.2 * a4 << Keeps{} << 60.0 << Px{0, a4 - 60, 2 * a4 - 180} << Px{0, 60, 60};
        // Page 2 runs from a4 − 60 to 2 × a4 − 120, exactly a4 − 60 px. Placed 60 px down its
        // sheet, it ends on the sheet's bottom edge, which the check below allows only for the
        // last page.
        QTest::newRow("margins: the last page takes the rest with the closing margin")
            << 2 * a4 - 120 << Keeps{} << 60.0 << Px{0, a4 - 60} << Px{0, 60};
    }

    void pagesBreakBetweenLinesAndRows() {
        QFETCH(qreal, height);
        QFETCH(QList<KeepTogether>, keeps);
        QFETCH(qreal, margin);
        QFETCH(QList<qreal>, pageTops);
        QFETCH(QList<qreal>, sheetTops);
        const KeepsDocument document(height, keeps, margin);
        const PagePlan plan = PagePlan::forPdf(document);
        // Printing paginates as the PDF does.
        QCOMPARE(PagePlan::forPrint(document).pages, plan.pages);
        QCOMPARE(plan.pageCount(), int(pageTops.size()));
        const qreal a4 = 297 * pxPerMm;
        for (int i = 0; i < plan.pageCount(); ++i) {
            const PagePlan::Page &page = plan.pages.at(i);
            QVERIFY2(std::abs(page.topPx - pageTops.at(i)) < 0.01,
                     qPrintable(QStringLiteral("page %1 starts at %2").arg(i + 1).arg(page.topPx)));
            // Dividing sheetTopMm by mmPerPx turns the placement on the sheet back into pixels for
            // the comparison.
            QVERIFY(std::abs(page.sheetTopMm / plan.mmPerPx - sheetTops.at(i)) < 0.01);
            // Pages follow each other without a gap, and each fits its sheet with its margin.
            QCOMPARE(page.bottomPx, i + 1 < plan.pageCount() ? plan.pages.at(i + 1).topPx : height);
            // Where the page's content ends on its sheet, in pixels: its offset down the sheet
            // plus its own height.
            const qreal end = page.sheetTopMm / plan.mmPerPx + page.bottomPx - page.topPx;
            // Every page but the last must end at least one margin above the sheet's bottom, while
            // the last may reach the edge. The extra 0.01 px absorbs rounding.
            QVERIFY(end <= a4 - (i + 1 < plan.pageCount() ? margin : 0) + 0.01);
        }
    }

    void longInvoiceBreaksBetweenRows_data() {
        // Both rows paginate the same 70-line invoice. One goes through DocumentPdf and the other
        // through a PDF-writing QPrinter, so both paths are held to the same rules.
        QTest::addColumn<bool>("printed");
        QTest::newRow("page-to-PDF") << false;
        QTest::newRow("printed") << true;
    }

    void longInvoiceBreaksBetweenRows() {
        QFETCH(bool, printed);
        const SaleDocument invoice(DocumentKind::A4, longSale(70));
        QTemporaryDir dir;
        QString file;
        if (printed) {
            // A high-resolution printer writing PDF to a file, so the printed output can be read
            // back with poppler like the page-to-PDF file.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            file = dir.filePath(QStringLiteral("print.pdf"));
            printer.setOutputFileName(file);
            // prepare sets up the printer from the invoice, including the document name that
            // printPaperFollowsTheDocument checks, before printOn draws the pages.
            DocumentPrinter::prepare(printer, invoice);
            QVERIFY(DocumentPrinter::printOn(printer, invoice));
        } else {
            file = writeFile(dir, QStringLiteral("invoice.pdf"), DocumentPdf::write(invoice));
        }
        const int pages = int(pageSizesMm(file).size());
        // Seventy rows, every fifth one taller, must fill at least three A4 pages.
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        // No word is cut by a page edge: each lies wholly on its sheet, clear of the edges.
        QHash<QString, QList<int>> pagesOf;
        for (const Word &word : words(file)) {
            // A word box touching 0 or 297 mm would mean the sheet's edge cut through it.
            QVERIFY2(word.boxMm.top() > 0 && word.boxMm.bottom() < 297,
                     qPrintable(QStringLiteral("%1 on page %2 at %3–%4 mm")
                                    .arg(word.text)
                                    .arg(word.page)
                                    .arg(word.boxMm.top())
                                    .arg(word.boxMm.bottom())));
            // Only the first words of names and SKUs are kept, so the wrapped tail of every fifth
            // name is ignored.
            if (word.text.startsWith(QLatin1String("Item")) ||
                word.text.startsWith(QLatin1String("SKU")))
                pagesOf[word.text].append(word.page);
        }
        // Every row is printed once and whole: its name and the SKU under it share a page.
        QSet<int> used;
        // QCOMPARE on the page lists checks two things at once: each name word appears once, and
        // its SKU word appears once on the same page.
        for (int n = 1; n <= 70; ++n) {
            const QString tag = QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
            const QList<int> name = pagesOf.value(QStringLiteral("Item") + tag);
            const QList<int> sku = pagesOf.value(QStringLiteral("SKU") + tag);
            QCOMPARE(name.size(), 1);
            QCOMPARE(sku, name);
            used.insert(name.first());
        }
        // The rows must spread over at least two pages; otherwise the checks above would pass
        // without any break between rows having been tested.
        QVERIFY(used.size() >= 2);
    }

    void pdfTextStaysTextAndImagesStayImages() {
        // A solid 40 × 40 px logo, whose size makes it easy to recognise in the pdfimages list.
        QImage logo(40, 40, QImage::Format_RGB32);
        logo.fill(Qt::black);
        const SampleDocument document(
            DocumentKind::Thermal80, QStringLiteral("Receipt"),
            {QStringLiteral("Subtotal\t₹ 250.00"), QStringLiteral("Customer\tMeera Sharma")}, logo);
        QTemporaryDir dir;
        const QString file = writeFile(dir, QStringLiteral("r.pdf"), DocumentPdf::write(document));
        const QString text = pageText(file, 1);
        QVERIFY2(text.contains(QLatin1String("Receipt")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("₹ 250.00")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("Meera Sharma")), qPrintable(text));
        // pdffonts lists the fonts used in the file. Finding NotoSans shows the text was written
        // as text in that font.
        const QString info = run(QStringLiteral("pdffonts"), {file});
        QVERIFY2(info.contains(QLatin1String("NotoSans")), qPrintable(info));
        // The logo goes in as one image at its own size, not as painted pixels of the page.
        const QStringList images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file})
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(images.size(), 3); // two heading lines, one image
        QVERIFY2(images.last().contains(QRegularExpression(QStringLiteral(R"(image\s+40\s+40)"))),
                 qPrintable(images.last()));
    }

    // --- printing ---------------------------------------------------------------------------

    void printPaperFollowsTheDocument_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("pageWidthMm");
        QTest::addColumn<int>("pages");
        // Printing uses the roll's own width, 58 or 80 mm. Page-to-PDF, by contrast, gives both
        // receipt kinds pages 80 mm wide.
        QTest::newRow("58 mm roll") << int(DocumentKind::Thermal58) << 58.0 << 1;
        QTest::newRow("80 mm roll") << int(DocumentKind::Thermal80) << 80.0 << 1;
        // Eighty lines of A4 content need two sheets.
        QTest::newRow("A4") << int(DocumentKind::A4) << 210.0 << 2;
    }

    void printPaperFollowsTheDocument() {
        QFETCH(int, kind);
        QFETCH(double, pageWidthMm);
        QFETCH(int, pages);
        const SampleDocument document(DocumentKind(kind), QStringLiteral("Invoice – INV-9"),
                                      numberedLines(80));
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("print.pdf")));
        DocumentPrinter::prepare(printer, document);
        // prepare names the print job after the document's title.
        QCOMPARE(printer.docName(), QStringLiteral("Invoice – INV-9"));
        QVERIFY(DocumentPrinter::printOn(printer, document));

        const QList<QSizeF> sizes = pageSizesMm(dir.filePath(QStringLiteral("print.pdf")));
        QCOMPARE(sizes.size(), pages);
        QVERIFY(std::abs(sizes.first().width() - pageWidthMm) < 0.5);
        if (isThermal(DocumentKind(kind))) {
            // One page as tall as the receipt at its own layout width, scaled to the roll's.
            const qreal widthPx = document.layoutWidth();
            // The content height in pixels, times the page width in millimetres, divided by the
            // layout width in pixels, gives the page height in millimetres.
            const qreal expected = document.contentHeight(widthPx) * pageWidthMm / widthPx;
            QVERIFY(std::abs(sizes.first().height() - expected) < 0.5);
        } else {
            QVERIFY(std::abs(sizes.first().height() - 297) < 0.5);
        }
    }

    void printWithoutWidgetsIsUnavailable() {
        // This test runs a QGuiApplication, as the program does until it switches to QApplication.
        const SampleDocument document(DocumentKind::Thermal80, QStringLiteral("Receipt"), {});
        // print is expected to log a warning mentioning QApplication and to return Unavailable.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("needs a QApplication")));
        QCOMPARE(DocumentPrinter::print(document), PrintOutcome::Unavailable);
    }

    // --- the report kit -----------------------------------------------------------------------

    void summaryCardsRows_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("bottom");
        QTest::addColumn<double>("cardWidth");
        QTest::addColumn<QList<QPointF>>("corners");
        // Cards start 35 mm down the page.
        const double top = 35;
        // The inner width is the A4 width less a 14 mm margin on each side, 182 mm.
        const double inner = 210 - 28;
        // One card fills the inner width less a 4 mm gap, 178 mm. The block ends after one 28 mm
        // row plus an 8 mm gap, at 71 mm.
        QTest::newRow("one card") << 1 << top + 28 + 8 << inner - 4 << QList<QPointF>{{14, top}};
        QTest::newRow("two share the width in halves")
            << 2 << top + 28 + 8 << inner / 2 - 4
            << QList<QPointF>{{14, top}, {14 + inner / 2, top}};
        // At most three cards share a row, each 182 / 3 − 4 ≈ 56.7 mm wide. The fourth starts a
        // second row 28 mm lower, and the block ends at 35 + 56 + 8 = 99 mm.
        QTest::newRow("four make two rows, three then one")
            << 4 << top + 2 * 28 + 8 << inner / 3 - 4
            << QList<QPointF>{
                   {14, top}, {14 + inner / 3, top}, {14 + 2 * inner / 3, top}, {14, top + 28}};
    }

    void summaryCardsRows() {
        QFETCH(int, count);
        QFETCH(double, bottom);
        QFETCH(double, cardWidth);
        QFETCH(QList<QPointF>, corners);
        QList<SummaryCard> cards;
        for (int i = 0; i < count; ++i)
            cards.append({QStringLiteral("Label %1").arg(i), QStringLiteral("₹%1.00").arg(i)});
        ReportPdf report;
        // summaryCards returns the y below the cards, and marks(0) lists what was drawn on the
        // first page.
        QCOMPARE(report.summaryCards(cards, 35), bottom);
        QList<QPointF> drawn;
        for (const ReportMark &mark : report.marks(0)) {
            // Marks other than cards are skipped.
            if (mark.type != ReportMark::Type::Card)
                continue;
            drawn.append(mark.rect.topLeft());
            QCOMPARE(mark.rect.width(), cardWidth);
            // Each card is 22 mm tall, leaving 6 mm of its 28 mm row as space before the next row.
            QCOMPARE(mark.rect.height(), 22.0);
        }
        QCOMPARE(drawn, corners);
    }

    void noSummaryCardsDrawNothing() {
        ReportPdf report;
        // An empty list returns the given y unchanged and draws nothing.
        QCOMPARE(report.summaryCards({}, 35), 35.0);
        QVERIFY(report.marks(0).isEmpty());
    }

    void tableStripesAndMissingCells() {
        ReportPdf report;
        // The second row has only one cell, and the third has an empty second cell.
        const qreal bottom = report.table({QStringLiteral("Product"), QStringLiteral("Qty")},
                                          {{QStringLiteral("Tea"), QStringLiteral("3")},
                                           {QStringLiteral("Rice")},
                                           {QStringLiteral("Salt"), QString()}},
                                          100);
        // Head 10, three rows of 8, then the gap.
        QCOMPARE(bottom, 100 + 10 + 3 * 8 + 10.0);
        QList<qreal> stripes;
        QStringList texts;
        for (const ReportMark &mark : report.marks(0)) {
            // Fills in the accent colour are left out, so only the row stripes are collected.
            if (mark.type == ReportMark::Type::Fill && mark.color != ReportPdf::accent)
                stripes.append(mark.rect.top());
            if (mark.type == ReportMark::Type::Text)
                texts.append(mark.text);
        }
        // The first and third rows are shaded.
        QCOMPARE(stripes, (QList<qreal>{110, 126}));
        // Both the missing cell and the empty cell are shown as "—".
        QCOMPARE(texts, (QStringList{"Product", "Qty", "Tea", "3", "Rice", "—", "Salt", "—"}));
    }

    void tableColumnWidthsPlaceTheCells() {
        ReportPdf report;
        // Explicit column widths of 100, 50 and 32 mm, which add up to the 182 mm inner width.
        report.table({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                     {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}}, 40,
                     {100, 50, 32});
        QList<qreal> xs;
        // Only the single lowercase letters, the body cells, are collected.
        for (const ReportMark &mark : report.marks(0))
            if (mark.type == ReportMark::Type::Text && mark.text.size() == 1 &&
                mark.text[0].isLower())
                xs.append(mark.anchor.x());
        // Each cell's text starts 3 mm into its column: 14 + 3 = 17, 17 + 100 = 117, and 117 + 50
        // = 167.
        QCOMPARE(xs, (QList<qreal>{17, 117, 167}));
    }

    void threePageReport() {
        // The page-1 band, cards, then a table long enough to need three pages.
        ReportPdf report;
        report.headerBand(QStringLiteral("Sales Report"), QStringLiteral("2026-03-01"),
                          QStringLiteral("2026-03-31"));
        // firstCardsTop places the cards below the first page's band. The returned y is where the
        // table starts.
        qreal y = report.summaryCards({{QStringLiteral("Revenue"), QStringLiteral("12500.00")},
                                       {QStringLiteral("Invoices"), QStringLiteral("42")}},
                                      ReportPdf::firstCardsTop);
        QList<QStringList> rows;
        for (int i = 1; i <= 70; ++i)
            rows.append({QStringLiteral("Item%1").arg(i, 3, 10, QLatin1Char('0')),
                         QString::number(i), QStringLiteral("%1.00").arg(i * 100)});
        y = report.table(
            {QStringLiteral("Product"), QStringLiteral("Qty"), QStringLiteral("Amount")}, rows, y);
        // table adds pages as the rows run out of room, so the report already counts three pages
        // before finish.
        QCOMPARE(report.pageCount(), 3);

        QTemporaryDir dir;
        const QString file =
            writeFile(dir,
                      ReportPdf::fileName(QStringLiteral("sales"), QStringLiteral("2026-03-01"),
                                          QStringLiteral("2026-03-31")),
                      report.finish(QDate(2026, 4, 5)));
        // The check uses endsWith because writeFile returns the full path.
        QVERIFY(file.endsWith(QLatin1String("orvin-sales-report-2026-03-01-to-2026-03-31.pdf")));
        const QList<QSizeF> sizes = pageSizesMm(file);
        QCOMPARE(sizes.size(), 3);
        for (const QSizeF &size : sizes)
            QVERIFY(std::abs(size.width() - 210) < 0.5 && std::abs(size.height() - 297) < 0.5);

        // Every page carries a footer with its own number and the total page count.
        for (int page = 1; page <= 3; ++page) {
            const QString text = pageText(file, page);
            // pdftotext closes up the double spaces; the exact text is footerText's.
            QVERIFY2(
                text.simplified().contains(
                    QStringLiteral("Generated by Orvin Tavel • 5/4/2026 • Page %1 of 3").arg(page)),
                qPrintable(text));
            // The band, its period line and the table head are on the first page only.
            QCOMPARE(text.contains(QLatin1String("Sales Report")), page == 1);
            QCOMPARE(text.contains(QLatin1String("Period:")), page == 1);
            QCOMPARE(text.contains(QLatin1String("Product")), page == 1);
        }
        // The period is shown with an arrow between the two dates.
        QVERIFY(pageText(file, 1).contains(QStringLiteral("2026-03-01 → 2026-03-31")));
    }

    void tableContinuesTwentyMillimetresFromTheTop() {
        ReportPdf report;
        QList<QStringList> rows;
        for (int i = 1; i <= 40; ++i)
            rows.append({QStringLiteral("Row%1").arg(i, 2, 10, QLatin1Char('0'))});
        // Forty single-cell rows starting at 35 mm overflow the first page.
        report.table({QStringLiteral("Name")}, rows, 35);
        QCOMPARE(report.pageCount(), 2);

        // Rows start at 45 and go 8 apart; the first that would end below 277 moves over:
        // 45 + 8 × 28 = 269, and 269 + 10 > 277, so row 29 starts page 2 at 20.
        const QList<ReportMark> &second = report.marks(1);
        QVERIFY(!second.isEmpty());
        // Page 2 has no accent-coloured fill, which is one sign that the table head is not drawn
        // again there.
        for (const ReportMark &mark : second)
            QVERIFY(!(mark.type == ReportMark::Type::Fill && mark.color == ReportPdf::accent));

        QTemporaryDir dir;
        // finish is called without a date here.
        const QString file = writeFile(dir, QStringLiteral("t.pdf"), report.finish());
        bool found = false;
        for (const Word &word : words(file)) {
            // Row28 is the last row that fits, so it must stay on page 1.
            if (word.text == QLatin1String("Row28"))
                QCOMPARE(word.page, 1);
            if (word.text != QLatin1String("Row29"))
                continue;
            found = true;
            QCOMPARE(word.page, 2);
            // Its baseline is at 20 + 5.5 mm; an 8 pt word sits within about 3 mm above it.
            QVERIFY2(word.boxMm.top() > 20 && word.boxMm.bottom() < 27,
                     qPrintable(
                         QStringLiteral("%1..%2").arg(word.boxMm.top()).arg(word.boxMm.bottom())));
        }
        // Fails if the loop never saw Row29 at all.
        QVERIFY(found);
        // The head's "Name" is absent from page 2's text.
        QVERIFY(!pageText(file, 2).contains(QLatin1String("Name")));
    }

    void reportWithoutContentHasFootersOnly() {
        ReportPdf report;
        QTemporaryDir dir;
        const QString file =
            writeFile(dir, QStringLiteral("empty.pdf"), report.finish(QDate(2026, 12, 25)));
        // Even an empty report gives one page, carrying only the footer. The date is written
        // day/month/year without padding, as 25/12/2026.
        QCOMPARE(pageSizesMm(file).size(), 1);
        QCOMPARE(pageText(file, 1).simplified(),
                 QStringLiteral("Generated by Orvin Tavel • 25/12/2026 • Page 1 of 1"));
    }

    void reportTextsAreExact() {
        // footerText puts two spaces on each side of every bullet and writes the date as
        // day/month/year without leading zeros, so 5 March 2026 becomes 5/3/2026.
        QCOMPARE(ReportPdf::footerText(QDate(2026, 3, 5), 2, 7),
                 QStringLiteral("Generated by Orvin Tavel  •  5/3/2026  •  Page 2 of 7"));
        // fileName joins the kind and both dates into a lower-case name ending in .pdf.
        QCOMPARE(ReportPdf::fileName(QStringLiteral("tax"), QStringLiteral("2026-04-01"),
                                     QStringLiteral("2026-04-30")),
                 QStringLiteral("orvin-tax-report-2026-04-01-to-2026-04-30.pdf"));
        ReportPdf report;
        report.headerBand(QStringLiteral("GST / Tax Summary"), QStringLiteral("2026-04-01"),
                          QStringLiteral("2026-04-30"), 1);
        QStringList texts;
        for (const ReportMark &mark : report.marks(0))
            if (mark.type == ReportMark::Type::Text)
                texts.append(mark.text);
        // The band's texts are drawn in exactly this order.
        QCOMPARE(texts, (QStringList{"Orvin Tavel", "GST / Tax Summary", "Page 1",
                                     "Period: 2026-04-01  →  2026-04-30"}));
    }

    // --- saving files -----------------------------------------------------------------------

    void fileNamesAreMadeSafe_data() {
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ordinary") << "orvin-sales-report-2026-03-01-to-2026-03-31.pdf"
                                  << "orvin-sales-report-2026-03-01-to-2026-03-31.pdf";
        QTest::newRow("Hindi and rupee kept") << "बिल ₹ 7.pdf"
                                              << "बिल ₹ 7.pdf";
        // Slashes become underscores and ".." shrinks to one dot, so each "../" turns into "._"
        // and no part of the name can climb out of the folder.
        QTest::newRow("climbing out with slashes") << "labels_../../x.pdf"
                                                   << "labels_._._x.pdf";
        // Backslashes are handled like slashes, and the leading dot left over from ".." is
        // trimmed.
        QTest::newRow("climbing out with backslashes") << "..\\..\\Windows\\evil.csv"
                                                       << "_._Windows_evil.csv";
        QTest::newRow("absolute path") << "/etc/passwd"
                                       << "_etc_passwd";
        // When nothing is left after trimming, the name becomes "download".
        QTest::newRow("dot dot alone") << ".."
                                       << "download";
        QTest::newRow("empty") << ""
                               << "download";
        // Device names are judged by the part before the first dot, in any case and ignoring
        // trailing spaces, and get an underscore in front. COM9 counts, while COM10 and longer
        // words such as CONSOLE do not.
        QTest::newRow("reserved device") << "CON.csv"
                                         << "_CON.csv";
        QTest::newRow("reserved in lower case") << "nul"
                                                << "_nul";
        QTest::newRow("reserved with two extensions") << "lpt1.tar.gz"
                                                      << "_lpt1.tar.gz";
        QTest::newRow("reserved with trailing space") << "aux .txt"
                                                      << "_aux .txt";
        QTest::newRow("com port") << "COM9.pdf"
                                  << "_COM9.pdf";
        QTest::newRow("not reserved: longer word") << "CONSOLE.csv"
                                                   << "CONSOLE.csv";
        QTest::newRow("not reserved: COM10") << "COM10.txt"
                                             << "COM10.txt";
        // Each of : * ? " < > | becomes one underscore.
        QTest::newRow("characters Windows refuses") << "a:b*c?\"d\"<e>|.csv"
                                                    << "a_b_c__d__e__.csv";
        // Control characters, such as a newline or a tab, become underscores.
        QTest::newRow("control characters") << "a\nb\tc.txt"
                                            << "a_b_c.txt";
        // Leading and trailing dots and spaces are trimmed.
        QTest::newRow("hidden or trailing dots and spaces") << " .x.pdf. "
                                                            << "x.pdf";
    }

    void fileNamesAreMadeSafe() {
        QFETCH(QString, requested);
        QFETCH(QString, expected);
        QCOMPARE(FileSaver::fileNameFor(requested), expected);
    }

    void longFileNamesKeepTheirExtension() {
        // Names are cut to 180 characters by shortening the stem, so the extension survives: 300
        // a's plus ".pdf" become 176 a's followed by ".pdf".
        const QString name = FileSaver::fileNameFor(QString(300, QLatin1Char('a')) + ".pdf");
        QCOMPARE(name.size(), 180);
        QVERIFY(name.endsWith(QLatin1String("aaa.pdf")));
    }

    void savedFiles_data() {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("savedAs");
        QTest::newRow("new name") << QStringList() << "report.pdf" << QByteArray("%PDF-1.4")
                                  << "report.pdf";
        // A taken name gets " (1)" before its extension. If that is taken too, the next free
        // number is used.
        QTest::newRow("taken name gets a number")
            << QStringList{"report.pdf"} << "report.pdf" << QByteArray("new") << "report (1).pdf";
        QTest::newRow("next free number") << QStringList{"report.pdf", "report (1).pdf"}
                                          << "report.pdf" << QByteArray("new") << "report (2).pdf";
        // A name without an extension gets the number at its end.
        QTest::newRow("taken name without extension")
            << QStringList{"notes"} << "notes" << QByteArray("n") << "notes (1)";
        QTest::newRow("cannot climb out")
            << QStringList() << "labels_../../x.pdf" << QByteArray("labels") << "labels_._._x.pdf";
        QTest::newRow("reserved name")
            << QStringList() << "CON.csv" << QByteArray("a,b\n") << "_CON.csv";
        // Numbering applies to the name after it has been made safe, so when "_CON.csv" is taken
        // the result is "_CON (1).csv".
        QTest::newRow("reserved name taken")
            << QStringList{"_CON.csv"} << "CON.csv" << QByteArray("a,b\n") << "_CON (1).csv";
        // Empty content still creates the file.
        QTest::newRow("empty content")
            << QStringList() << "empty.csv" << QByteArray() << "empty.csv";
    }

    void savedFiles() {
        QFETCH(QStringList, existing);
        QFETCH(QString, requested);
        QFETCH(QByteArray, content);
        QFETCH(QString, savedAs);
        QTemporaryDir dir;
        for (const QString &name : existing)
            writeFile(dir, name, "old");

        // save returns the full path of the file it wrote.
        const QString path = FileSaver(dir.path()).save(content, requested);
        // Comparing absolute folder paths shows the file landed directly in the given folder,
        // whatever the requested name held.
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        QCOMPARE(QFileInfo(path).fileName(), savedAs);
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), content);
        // Old files are untouched and no temporary file is left behind.
        for (const QString &name : existing) {
            QFile old(dir.filePath(name));
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("old"));
        }
        // Hidden files are counted too, so a leftover temporary file would show up. The only new
        // file must be the saved one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
                 existing.size() + 1);
    }

    void savedTextIsUtf8WithoutByteOrderMark() {
        QTemporaryDir dir;
        const QString path =
            FileSaver(dir.path()).saveText(QStringLiteral("Name,Total (₹)\nचाय,10.00"), "t.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QStringLiteral("Name,Total (₹)\nचाय,10.00").toUtf8());
    }

    void saveCreatesAMissingFolder() {
        QTemporaryDir dir;
        // Neither folder exists before save is called.
        const QString folder = dir.filePath(QStringLiteral("Downloads/nested"));
        const QString path = FileSaver(folder).save("x", QStringLiteral("x.txt"));
        // The returned path joins the folder and the name with "/".
        QCOMPARE(path, folder + QStringLiteral("/x.txt"));
    }

    void saveFailureIsAClientError() {
        QTemporaryDir dir;
        // A file where the folder should be.
        const QString blocked = writeFile(dir, QStringLiteral("blocked"), "x");
        // save logs a warning starting "Could not save" and also throws.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Could not save")));
        try {
            FileSaver(blocked + QStringLiteral("/sub")).save("x", QStringLiteral("x.pdf"));
            QFAIL("saving into a file should fail");
        } catch (const core::ClientError &error) {
            // The message starts with "Could not save" followed by the requested name.
            QVERIFY2(error.message().startsWith(QLatin1String("Could not save x.pdf")),
                     qPrintable(error.message()));
        }
    }

    void defaultFolderIsDownloads() {
        // With no folder given, FileSaver uses the Downloads location, here the test-mode one.
        QCOMPARE(FileSaver().directory(),
                 QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    }

    // --- back-end files -----------------------------------------------------------------------

    void downloadSavesTheAnswerBytes() {
        Client client(m_baseUrl);
        QTemporaryDir dir;
        // The /health answer is JSON with status "ok". downloadFile saves its bytes unchanged, so
        // reading the file as JSON gives the answer back.
        const Outcome outcome = QCoro::waitFor(outcomeOf(downloadFile(
            &client.api, FileRequest{QStringLiteral("/health"), {}, {}, QStringLiteral("h.json")},
            FileSaver(dir.path()))));
        // On success the outcome holds the saved file's path.
        QVERIFY(std::holds_alternative<QString>(outcome));
        QFile file(std::get<QString>(outcome));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).object().value("status").toString(),
                 QStringLiteral("ok"));
    }

    void downloadByPostKeepsTheBodyAsBytes() {
        // A body that is not JSON at all, as a PDF is.
        devserver::Fault fault;
        fault.path = "/api/v1/barcodes/from-products";
        fault.mode = devserver::FaultMode::Status;
        fault.status = 200;
        fault.body = "%PDF-1.4\n\xff\xfe binary";
        // set replaces the server's answer for this path until cleanup clears it.
        m_server->faults().set(fault);
        Client client(m_baseUrl);
        QTemporaryDir dir;
        // The requested name tries to climb out of the folder, and the saved name shows it went
        // through the same rules as fileNamesAreMadeSafe.
        const Outcome outcome = QCoro::waitFor(outcomeOf(
            downloadFile(&client.api,
                         FileRequest{QStringLiteral("/api/v1/barcodes/from-products"),
                                     {{QStringLiteral("copies"), 2}},
                                     QJsonObject{{QStringLiteral("product_ids"), QJsonArray{1, 2}}},
                                     QStringLiteral("labels_../../x.pdf")},
                         FileSaver(dir.path()))));
        QVERIFY(std::holds_alternative<QString>(outcome));
        const QString path = std::get<QString>(outcome);
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("labels_._._x.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The bytes come back exactly, so the body was not decoded as text or JSON on the way.
        QCOMPARE(file.readAll(), QByteArray("%PDF-1.4\n\xff\xfe binary"));
    }

    void downloadFailuresAreApiErrors_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("faultStatus"); // 0: no fault
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // The message field of the answer's JSON becomes the error's message.
        QTest::newRow("refused with a message")
            << "/api/v1/receipts/9/pdf" << 404 << 404 << "Receipt not found";
        // A 500 answer with the same body carries the same message.
        QTest::newRow("server failure")
            << "/api/v1/export/tally" << 500 << 500 << "Receipt not found";
        // With no fault set, this path is expected to answer 401 to a client that has not signed
        // in, and the message is not checked.
        QTest::newRow("not signed in") << "/api/tenant/context" << 0 << 401 << "";
    }

    void downloadFailuresAreApiErrors() {
        QFETCH(QString, path);
        QFETCH(int, faultStatus);
        QFETCH(int, status);
        QFETCH(QString, message);
        if (faultStatus) {
            devserver::Fault fault;
            // The fault's path is a std::string.
            fault.path = path.toStdString();
            fault.status = faultStatus;
            // The body has the back end's error shape: success false and a message.
            fault.body = R"({"success":false,"message":"Receipt not found"})";
            m_server->faults().set(fault);
        }
        Client client(m_baseUrl);
        QTemporaryDir dir;
        const Outcome outcome = QCoro::waitFor(outcomeOf(
            downloadFile(&client.api, FileRequest{path, {}, {}, QStringLiteral("file.pdf")},
                         FileSaver(dir.path()))));
        // A non-2xx answer comes back as an ApiError carrying the status.
        QVERIFY(std::holds_alternative<core::ApiError>(outcome));
        const auto &error = std::get<core::ApiError>(outcome);
        QCOMPARE(error.status(), status);
        if (!message.isEmpty())
            QCOMPARE(error.message(), message);
        // Nothing is written for a failed download.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    void downloadWithoutConnectionIsANetworkError() {
        // Port 1 on localhost is expected to give no answer.
        Client client(QStringLiteral("http://localhost:1"));
        // The client logs a warning containing "got no answer".
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("got no answer")));
        QTemporaryDir dir;
        const Outcome outcome = QCoro::waitFor(outcomeOf(downloadFile(
            &client.api, FileRequest{QStringLiteral("/api/v1/receipts/1/pdf"), {}, {}, "r.pdf"},
            FileSaver(dir.path()))));
        QVERIFY(std::holds_alternative<core::ApiError>(outcome));
        // The error type "network" marks a failure with no answer at all, unlike the
        // status-bearing errors in the previous test.
        QCOMPARE(std::get<core::ApiError>(outcome).errorType(), QStringLiteral("network"));
    }
};

int main(int argc, char **argv) {
    // A QGuiApplication, not a QApplication: the program runs one until printing needs widgets.
    QGuiApplication app(argc, argv);
    TestDocuments test;
    // qExec runs every private slot in order, with initTestCase first, cleanup after each test and
    // cleanupTestCase last.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_documents.moc"
