// The point of sale: totals and checkout figures, cart rules, the sale payload and first
// payment, and whole sales against the in-process local back end (online, queued and replayed,
// automatic), with the scanner guard of the checkout dialog driven through the real screen.

#include "catalogue/ProductRecord.h"
#include "core/MemorySecretStore.h"
#include "core/Session.h"
#include "devserver/Db.h"
#include "devserver/routes/Stock.h"
#include "host/QmlConfinement.h"
#include "offline/OfflineServices.h"
#include "selling/PosCartModel.h"
#include "selling/PosCheckout.h"
#include "selling/PosController.h"
#include "support/LocalBackEnd.h"
#include "ui/Format.h"

#include "AppModules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace tavel;
using catalogue::ProductRecord;
using selling::PosCart;
namespace pos = selling::pos;

namespace {

ProductRecord product(const char *json) {
    return ProductRecord::fromJson(QJsonDocument::fromJson(json).object());
}

const char *const scannedBarcode = "8901111111112";

} // namespace

class TestPos : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::LocalBackEnd> m_backEnd;
    std::int64_t m_tenant = 0;
    std::int64_t m_productId = 0;
    std::string m_token;
    QTemporaryDir m_dir;

    struct Counter {
        std::unique_ptr<core::Session> session;
        offline::OfflineServices *offline = nullptr;
        selling::PosController pos;
    };

    std::unique_ptr<Counter> counter(const QString &queueName) {
        auto c = std::make_unique<Counter>();
        c->session = std::make_unique<core::Session>(std::make_unique<core::MemorySecretStore>(),
                                                     m_backEnd->baseUrl(), true);
        QCoro::waitFor(c->session->tokens().setToken(QString::fromStdString(m_token)));
        auto services = std::make_unique<offline::OfflineServices>(
            *c->session, std::make_unique<offline::ManualNetworkFlag>(true),
            m_dir.filePath(queueName),
            offline::ProbeTiming{std::chrono::milliseconds(50), std::chrono::milliseconds(200)},
            offline::SyncTiming{std::chrono::milliseconds(60'000), std::chrono::milliseconds(10),
                                std::chrono::milliseconds(10), std::chrono::milliseconds(5000)});
        c->offline = services.get();
        c->session->addService(std::move(services));
        c->offline->sync().start();
        c->pos.setSession(c->session.get());
        return c;
    }

    std::int64_t salesOnBackEnd() {
        return m_backEnd->server()
            .db()
            .queryOne("SELECT COUNT(*) AS n FROM sales WHERE tenant_id = ?", {m_tenant})
            ->integer("n");
    }

    double stockOnBackEnd() {
        return *devserver::stock::stockOf(m_backEnd->server().db(), m_tenant, m_productId);
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QVERIFY(m_dir.isValid());
        m_backEnd = std::make_unique<testing::LocalBackEnd>();
        auto &server = m_backEnd->server();
        m_tenant = server.createTenant("Counter Shop");
        m_token =
            server.issueToken(server.createUser(m_tenant, "cashier@pos.test", "Pw@1", "owner"));
        devserver::stock::NewProduct p;
        p.sku = "TEA-1";
        p.name = "Tata Tea Premium 250 g";
        p.barcode = scannedBarcode;
        p.gstRate = 5;
        p.sellingPrice = 100;
        p.openingStock = 50;
        m_productId = devserver::stock::createProduct(server.db(), m_tenant, p);
        for (const auto &[sku, name, rate, price] :
             {std::tuple{"BUT-1", "Amul Butter 500 g", 12.0, 250.0},
              std::tuple{"BIS-1", "Parle-G Biscuits 12-pack", 18.0, 96.0}}) {
            devserver::stock::NewProduct other;
            other.sku = sku;
            other.name = name;
            other.gstRate = rate;
            other.sellingPrice = price;
            other.openingStock = 20;
            devserver::stock::createProduct(server.db(), m_tenant, other);
        }
    }

    // --- figures -------------------------------------------------------------------------------

    void totalsKeepPaiseAndNeverGoNegative_data() {
        QTest::addColumn<double>("discount");
        QTest::addColumn<QString>("total");
        QTest::newRow("no discount") << 0.0 << "288.50";
        QTest::newRow("discount after GST") << 8.5 << "280.00";
        QTest::newRow("discount above the total") << 300.0 << "0.00";
        QTest::newRow("negative discount ignored") << -10.0 << "288.50";
    }

    void totalsKeepPaiseAndNeverGoNegative() {
        QFETCH(double, discount);
        QFETCH(QString, total);
        PosCart cart;
        QVERIFY(!cart.add(
            product(R"({"id":"a","selling_price":100,"gst_rate":18,"current_stock":9})")));
        QVERIFY(!cart.add(
            product(R"({"id":"a","selling_price":100,"gst_rate":18,"current_stock":9})")));
        QVERIFY(!cart.add(
            product(R"({"id":"b","selling_price":"50","gst_rate":"5","current_stock":3})")));
        const selling::CartTotals t = cart.totals(discount);
        QCOMPARE(ui::format::fixedNumber(t.subtotal, 2), QStringLiteral("250.00"));
        QCOMPARE(ui::format::fixedNumber(t.gst, 2), QStringLiteral("38.50"));
        QCOMPARE(ui::format::fixedNumber(t.total, 2), total);
    }

    void checkoutFiguresAndTexts_data() {
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<double>("due");
        QTest::addColumn<double>("change");
        QTest::newRow("nothing received") << 288.5 << "0"
                                          << "pending"
                                          << "Save as Credit / Due" << 288.5 << 0.0;
        QTest::newRow("part") << 288.5 << "100"
                              << "partial"
                              << "Collect ₹100.00 — Save ₹188.50 as Due" << 188.5 << 0.0;
        QTest::newRow("more than the total") << 288.5 << "500"
                                             << "paid"
                                             << "Confirm Payment" << 0.0 << 211.5;
        QTest::newRow("letters count as nothing") << 288.5 << "abc"
                                                  << "pending"
                                                  << "Save as Credit / Due" << 288.5 << 0.0;
        QTest::newRow("negative counts as nothing") << 288.5 << "-5"
                                                    << "pending"
                                                    << "Save as Credit / Due" << 288.5 << 0.0;
    }

    void checkoutFiguresAndTexts() {
        QFETCH(double, total);
        QFETCH(QString, received);
        QFETCH(QString, status);
        QFETCH(QString, confirm);
        QFETCH(double, due);
        QFETCH(double, change);
        const pos::CheckoutFigures f = pos::checkoutFigures(total, received);
        QCOMPARE(f.status, status);
        QCOMPARE(pos::confirmText(f), confirm);
        QCOMPARE(f.due, due);
        QCOMPARE(f.change, change);
    }

    void statusPanelFollowsTheFigures() {
        const auto panel = [](const char *received) {
            const auto p =
                pos::statusPanel(pos::checkoutFigures(288.5, QString::fromLatin1(received)));
            return QStringList{p.headline, p.figure, p.tone, p.badge, p.badgeTone};
        };
        QCOMPARE(panel("500"),
                 (QStringList{"Change to return", "₹211.50", "success", "Paid", "success"}));
        QCOMPARE(panel("100"),
                 (QStringList{"Amount due", "₹188.50", "warning", "Partial", "warning"}));
        QCOMPARE(panel("0"),
                 (QStringList{"Amount due", "₹288.50", "warning", "Credit / Due", "error"}));
        QCOMPARE(panel("288.50"), (QStringList{"Fully paid", "✓", "success", "Paid", "success"}));
    }

    void quickAmountsDropDuplicates_data() {
        QTest::addColumn<double>("total");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("300.00") << 300.0 << QStringList{"Due / Credit", "Exact"};
        QTest::newRow("288.50") << 288.5 << QStringList{"Due / Credit", "Exact", "300.00"};
    }

    void quickAmountsDropDuplicates() {
        QFETCH(double, total);
        QFETCH(QStringList, labels);
        QStringList got;
        for (const QVariant &button : pos::quickAmounts(total))
            got.append(button.toMap().value(QStringLiteral("label")).toString());
        QCOMPARE(got, labels);
    }

    // --- the cart ------------------------------------------------------------------------------

    void cartRules() {
        selling::PosCartModel cart;
        // Out of stock.
        auto refusal = cart.add(product(R"({"id":"z","current_stock":0,"selling_price":5})"));
        QVERIFY(refusal);
        QCOMPARE(refusal->message, QStringLiteral("This product is out of stock"));
        QCOMPARE(refusal->kind, QStringLiteral("error"));
        // Two in stock: the third is refused with the stock shown.
        const ProductRecord two =
            product(R"({"id":"t","current_stock":"2.000","selling_price":5})");
        QVERIFY(!cart.add(two));
        QVERIFY(!cart.add(two));
        refusal = cart.add(two);
        QVERIFY(refusal);
        QCOMPARE(refusal->message, QStringLiteral("Cannot add more. Only 2 available."));
        // A selling price of 0 enters at the cost.
        QVERIFY(!cart.add(
            product(R"({"id":"c","current_stock":5,"selling_price":0,"cost_price":"40"})")));
        QCOMPARE(cart.cart().lines().last().unitPrice, 40.0);
        // Quantity beyond stock refused; emptied removes the line.
        const QString lineId = cart.cart().lines().first().id;
        refusal = cart.setQuantity(lineId, QStringLiteral("3"));
        QVERIFY(refusal);
        QCOMPARE(refusal->message, QStringLiteral("Cannot exceed available stock (2)"));
        QVERIFY(!cart.setQuantity(lineId, QString()));
        QCOMPARE(cart.count(), 1);
        // A negative price is ignored, 0 is taken.
        const QString last = cart.cart().lines().first().id;
        cart.setUnitPrice(last, QStringLiteral("-3"));
        QCOMPARE(cart.cart().lines().first().unitPrice, 40.0);
        cart.setUnitPrice(last, QStringLiteral("0"));
        QCOMPARE(cart.cart().lines().first().unitPrice, 0.0);
    }

    void searchNeedsTwoCharactersAndMatchesNameSkuBarcode() {
        auto c = counter(QStringLiteral("search.sqlite"));
        QTRY_VERIFY(c->pos.productCount() > 0);
        c->pos.setSearchText(QStringLiteral("t"));
        QVERIFY(c->pos.searchResults().isEmpty());
        for (const char *query : {"ta", "TEA-", "1111112"}) {
            c->pos.setSearchText(QString::fromLatin1(query));
            QCOMPARE(c->pos.searchResults().size(), 1);
        }
    }

    // --- the payload ---------------------------------------------------------------------------

    void saleCustomerRules_data() {
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("age");
        QTest::addColumn<QJsonObject>("expected");
        QTest::newRow("walk-in age 0")
            << false << "0" << QJsonObject{{"name", "Ravi"}, {"phone", "9876543210"}};
        QTest::newRow("walk-in age 150")
            << false << "150" << QJsonObject{{"name", "Ravi"}, {"phone", "9876543210"}};
        QTest::newRow("walk-in age 35")
            << false << "35" << QJsonObject{{"name", "Ravi"}, {"phone", "9876543210"}, {"age", 35}};
        QTest::newRow("chosen customer's own age")
            << true << "150"
            << QJsonObject{{"id", "7"}, {"name", "Meera"}, {"phone", ""}, {"age", 61}};
    }

    void saleCustomerRules() {
        QFETCH(bool, chosen);
        QFETCH(QString, age);
        QFETCH(QJsonObject, expected);
        std::optional<selling::CustomerRecord> customer;
        if (chosen)
            customer = selling::CustomerRecord::fromJson(
                QJsonObject{{"id", 7}, {"name", "Meera"}, {"age", 61}});
        const pos::WalkIn walkIn{QStringLiteral(" Ravi "), QStringLiteral(" 9876543210 "), age};
        QCOMPARE(pos::saleCustomer(customer, walkIn), expected);
    }

    void payloadLeavesOutAZeroDiscount() {
        PosCart cart;
        QVERIFY(!cart.add(
            product(R"({"id":"a","selling_price":100,"gst_rate":18,"current_stock":9})")));
        const QJsonObject payload =
            pos::salePayload(QStringLiteral("k"), {}, cart.lines(), QStringLiteral("cash"),
                             QStringLiteral("paid"), 0);
        QVERIFY(!payload.contains(QStringLiteral("discount_amount")));
        QCOMPARE(payload.value(QStringLiteral("items")).toArray().first().toObject(),
                 (QJsonObject{
                     {"product_id", "a"}, {"quantity", 1}, {"unit_price", 100}, {"gst_rate", 18}}));
        QCOMPARE(pos::salePayload(QStringLiteral("k"), {}, cart.lines(), QStringLiteral("cash"),
                                  QStringLiteral("paid"), 12.5)
                     .value(QStringLiteral("discount_amount")),
                 QJsonValue(12.5));
    }

    void creditPaidInPartRecordsCashWithTheDueNote() {
        const auto figures = pos::checkoutFigures(288.5, QStringLiteral("100"));
        const QDateTime now(QDate(2026, 12, 16), QTime(1, 30), QTimeZone("Asia/Kolkata"));
        const auto payment =
            pos::firstPayment(QStringLiteral("42"), figures, QStringLiteral("credit"), now);
        QVERIFY(payment);
        QCOMPARE(payment->toJson(), (QJsonObject{{"reference_type", "sale"},
                                                 {"reference_id", "42"},
                                                 {"amount", 100},
                                                 {"payment_mode", "cash"},
                                                 {"payment_date", "2026-12-15"},
                                                 {"notes", "Initial payment. Due: ₹188.50"}}));
        QVERIFY(!pos::firstPayment(QStringLiteral("42"), pos::checkoutFigures(288.5, "0"),
                                   QStringLiteral("cash"), now));
    }

    // --- whole sales ---------------------------------------------------------------------------

    void scanCheckoutQueueReplayAndAuto() {
        auto c = counter(QStringLiteral("sales.sqlite"));
        selling::PosController &pos = c->pos;
        QTRY_VERIFY(pos.productCount() > 0);
        QSignalSpy finished(&pos, &selling::PosController::saleFinished);
        QSignalSpy receipts(&pos, &selling::PosController::receiptRequested);
        QSignalSpy notes(&pos, &selling::PosController::notify);
        const qint64 salesBefore = salesOnBackEnd();
        const double stockBefore = stockOnBackEnd();

        // A scan, a walk-in, paid in full.
        pos.scanLookup().lookUp(QString::fromLatin1(scannedBarcode).toLower());
        QCOMPARE(pos.cart().count(), 1);
        pos.openCheckout();
        QCOMPARE(notes.last().first().toString(), QStringLiteral("Customer name is required"));
        pos.setWalkInName(QStringLiteral("Ravi"));
        pos.setWalkInPhone(QStringLiteral("98765 43210"));
        pos.openCheckout();
        QVERIFY(pos.checkoutOpen());
        QCOMPARE(pos.receivedText(), QStringLiteral("105.00"));
        pos.confirm();
        QVERIFY(pos.saving());
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.last().first().toBool(), false);
        QCOMPARE(receipts.size(), 1);
        QVERIFY(!receipts.first().first().toMap().value("invoice_number").toString().isEmpty());
        QVERIFY(!pos.checkoutOpen());
        QCOMPARE(notes.last().first().toString(), QStringLiteral("Sale completed"));
        QCOMPARE(salesOnBackEnd(), salesBefore + 1);
        QCOMPARE(stockOnBackEnd(), stockBefore - 1);
        pos.reset();

        // The back end stops answering: the sale is queued, the cart cleared, no receipt.
        m_backEnd->setFault("/api/v1/sales", devserver::FaultMode::DropBefore);
        pos.addProduct(pos.products().findByBarcode(QString::fromLatin1(scannedBarcode))->id);
        pos.setWalkInName(QStringLiteral("Ravi"));
        pos.setWalkInPhone(QStringLiteral("9876543210"));
        pos.openCheckout();
        pos.confirm();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.last().first().toBool(), true);
        QCOMPARE(notes.last().first().toString(),
                 QStringLiteral("Sale queued for sync when online"));
        QCOMPARE(pos.cart().count(), 0);
        QCOMPARE(receipts.size(), 1);
        QCOMPARE(c->offline->queue().countPending(), 1);
        const QString key = c->offline->queue()
                                .list()
                                .first()
                                .payload.value(QStringLiteral("idempotency_key"))
                                .toString();

        // Back again: the health check finds it, the sync run delivers the sale exactly once.
        m_backEnd->clearFaults();
        QTRY_COMPARE_WITH_TIMEOUT(c->offline->queue().countPending(), 0, 10000);
        QCOMPARE(m_backEnd->server()
                     .db()
                     .queryOne("SELECT COUNT(*) AS n FROM sales WHERE tenant_id = ? AND "
                               "idempotency_key = ?",
                               {m_tenant, key.toStdString()})
                     ->integer("n"),
                 1);
        QCOMPARE(salesOnBackEnd(), salesBefore + 2);

        // "Auto": a scan completes a paid sale at once, without the walk-in checks.
        QTRY_VERIFY(c->session->store()->isOnline());
        pos.setAutoCheckout(true);
        pos.scanLookup().lookUp(QString::fromLatin1(scannedBarcode));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.last().first().toBool(), false);
        QCOMPARE(salesOnBackEnd(), salesBefore + 3);
        QCOMPARE(receipts.size(), 2);
    }

    void aScanNeverConfirmsTheCheckout() {
        auto c = counter(QStringLiteral("guard.sqlite"));
        QQmlEngine engine;
        host::confineEngine(engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Tavel.Selling\nimport Tavel.Core\n"
                          "Window { id: w; width: 1280; height: 800; visible: true\n"
                          "  required property Session session\n"
                          "  PosScreen { anchors.fill: parent; session: w.session } }",
                          QUrl(QStringLiteral("qrc:/tavel/test-pos.qml")));
        QScopedPointer<QObject> root(component.createWithInitialProperties(
            {{QStringLiteral("session"), QVariant::fromValue(c->session.get())}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(root.data());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->requestActivate();
        auto *pos = root->findChild<selling::PosController *>();
        QVERIFY(pos);
        QTRY_VERIFY(pos->productCount() > 0);
        // TAVEL_POS_SHOTS=<folder> keeps pictures of the screen on the way, to look at.
        const QString shots = qEnvironmentVariable("TAVEL_POS_SHOTS");
        const auto shot = [&](const char *name) {
            if (shots.isEmpty())
                return;
            QTest::qWait(300);
            window->grabWindow().save(QStringLiteral("%1/%2.png").arg(shots, QLatin1String(name)));
        };
        shot("pos-tiles");
        pos->addProduct(pos->products().findByBarcode(QString::fromLatin1(scannedBarcode))->id);
        pos->setWalkInName(QStringLiteral("Ravi"));
        pos->setWalkInPhone(QStringLiteral("9876543210"));
        if (!shots.isEmpty()) {
            for (const auto &p : pos->products().products())
                if (p.sku != u"TEA-1")
                    pos->addProduct(p.id);
            pos->setDiscountText(QStringLiteral("10"));
            shot("pos-cart");
            pos->reset();
            pos->addProduct(pos->products().findByBarcode(QString::fromLatin1(scannedBarcode))->id);
            pos->setWalkInName(QStringLiteral("Ravi"));
            pos->setWalkInPhone(QStringLiteral("9876543210"));
        }
        pos->openCheckout();
        QTRY_VERIFY(window->activeFocusItem() &&
                    window->activeFocusItem()->parentItem()->parentItem()->objectName() ==
                        QStringLiteral("amountReceived"));
        shot("pos-checkout-paid");
        if (!shots.isEmpty()) {
            pos->setReceivedText(QStringLiteral("50"));
            shot("pos-checkout-partial");
            pos->setReceivedText(QStringLiteral("0"));
            pos->setPaymentMethod(QStringLiteral("credit"));
            shot("pos-checkout-credit");
            pos->setPaymentMethod(QStringLiteral("cash"));
            pos->setReceivedText(QStringLiteral("105.00"));
        }
        QSignalSpy finished(pos, &selling::PosController::saleFinished);

        // A scanner's burst while the amount is focused: its Enter must not confirm the sale,
        // and the amount keeps what the cashier had.
        QTest::keyClick(window, Qt::Key_End);
        for (const char key : QByteArray(scannedBarcode))
            QTest::keyClick(window, key);
        QTest::keyClick(window, Qt::Key_Return);
        QTest::qWait(300);
        QVERIFY(finished.isEmpty());
        QVERIFY(!pos->saving());
        QCOMPARE(pos->receivedText(), QStringLiteral("105.00"));
        QVERIFY(pos->checkoutOpen());

        // The cashier's own Enter confirms.
        QTest::qWait(100);
        QTest::keyClick(window, Qt::Key_Return);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toBool(), false);
        QTRY_VERIFY(pos->receiptOpen());
        shot("pos-receipt");
    }
};

QTEST_MAIN(TestPos)
#include "tst_pos.moc"
