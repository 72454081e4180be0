// The point of sale: totals and checkout figures in paise, cart rules, the sale payload with the
// money received, the controllers against a fake back end that answers when the test says, and
// whole sales against the in-process local back end (online, queued and replayed, automatic,
// with the screen gone), with the keys and fields of the real screen.

#include "FakeServices.h"
#include "core/MemorySecretStore.h"
#include "core/Session.h"
#include "devserver/Db.h"
#include "documents/CounterPrinting.h"
#include "devserver/routes/Payments.h"
#include "devserver/routes/Sales.h"
#include "devserver/routes/Stock.h"
#include "host/QmlConfinement.h"
#include "offline/OfflineServices.h"
#include "products/ProductRecord.h"
#include "selling/PosCartController.h"
#include "selling/PosCheckout.h"
#include "selling/PosController.h"
#include "stock/CounterWarehouse.h"
#include "support/LocalBackEnd.h"
#include "ui/Format.h"
#include "ui/ToastCenter.h"

#include "AppModules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <algorithm>

using namespace tavel;
using core::Money;
using products::ProductRecord;
using selling::PosCart;
namespace pos = selling::pos;

namespace {

// Parses a JSON literal into a product the way the back end's product list is read, so tests can
// give prices and stock as numbers or as strings and see how the cart treats each.
ProductRecord product(const char *json) {
    return ProductRecord::fromJson(QJsonDocument::fromJson(json).object());
}

// The tea's barcode, shared by the back end's seeded product, the fake shelf and every scan or
// look-up in the whole-sale tests; the screen finds the tea through it rather than by position.
const char *const scannedBarcode = "8901111111112";

Money paise(std::int64_t amount) {
    return Money::fromPaise(amount);
}

/// A stored amount (rupees as a double) in paise.
std::int64_t paiseOf(double rupees) {
    // Back-end records hold rupees as doubles, so this rounds to the nearest paisa (halves away
    // from zero) before comparing with the counter's integer paise; comparing the doubles directly
    // could fail on a binary fraction such as 100.01.
    return std::llround(rupees * 100);
}

/// The point of sale as the cashier has it: the real screen in a window.
struct Screen {
    // Declared before the engine and the root so that it is destroyed after them: members go in
    // reverse order, so the QML objects that hold a pointer to it are gone first.
    ui::ToastCenter toasts;
    QQmlEngine engine;
    // Owns the Window created from the inline QML; being declared after the engine, it is deleted
    // before the engine that built it.
    QScopedPointer<QObject> root;
    QQuickWindow *window = nullptr;
    // Found by type inside the loaded PosScreen; not owned here, it lives as long as the root.
    selling::PosController *pos = nullptr;

    /// The text field inside the first Input named `name`, list delegates included.
    QQuickItem *field(const char *name) const {
        // Walks the item tree breadth-first from the window's content item. Once an item with the
        // name is found, the search carries on if its field property is null, so an unfinished
        // Input does not end the search.
        QList<QQuickItem *> items{window->contentItem()};
        while (!items.isEmpty()) {
            QQuickItem *item = items.takeFirst();
            if (item->objectName() == QLatin1String(name))
                if (auto *inner = item->property("field").value<QQuickItem *>())
                    return inner;
            items += item->childItems();
        }
        // Null when no such Input exists yet, for example before a delegate has been created;
        // callers wrap the look-up in QTRY_VERIFY for that reason.
        return nullptr;
    }
    // Sends each key in order to the window, so whatever item has the active focus gets it, just
    // as it would from a cashier's keyboard.
    void keys(const QList<Qt::Key> &keys) const {
        for (const Qt::Key key : keys)
            QTest::keyClick(window, key);
    }
};

/// The counter on a session whose back end is a fake, with the toasts it asked for.
struct FakeCounter {
    // productsFailure is handed to the fake back end unchanged; the product-load tests pass 0, 401
    // or 500 and expect no error, a session-expired toast or a connection toast.
    explicit FakeCounter(QList<ProductRecord> products, int productsFailure = 0,
                         std::unique_ptr<documents::CounterPrinting> printing = nullptr) {
        // Printing is an optional service, added only by the print-at-once test; without it the
        // counter shows the receipt dialog after a sale.
        if (printing)
            session.addService(std::move(printing));
        auto fake = std::make_unique<testing::FakePosService>();
        fake->products = std::move(products);
        fake->productsFailure = productsFailure;
        // Kept as a raw pointer so tests can read the sent sales and answer them; the session owns
        // the fake once it is added below.
        backEnd = fake.get();
        session.addService(std::move(fake));
        // Toasts are collected from the controller's notify signal rather than from a ToastCenter,
        // so a test can compare the whole list of message and kind pairs, or the last one.
        QObject::connect(pos.get(), &selling::PosController::notify,
                         [this](const QString &message, const QString &kind) {
                             toasts.append({message, kind});
                         });
        // The session is set last, after the fake holds its products and the notify connection
        // exists, so the products loaded when the session is attached are there and any load
        // failure toast is captured.
        pos->setSession(&session);
    }

    /// A walk-in buying one of the product with this id, with the checkout open.
    void inCheckout(const QString &productId) {
        // Adding, naming and phoning come before open() because open() refuses a walk-in with no
        // name or phone, as the keyboard and scan tests show.
        pos->addProduct(productId);
        pos->customer()->setWalkInName(QStringLiteral("Ravi"));
        pos->customer()->setWalkInPhone(QStringLiteral("9876543210"));
        pos->checkout()->open();
    }

    // Empty when nothing was said, so a test expecting no toast can compare with an empty string.
    QString lastToast() const { return toasts.isEmpty() ? QString() : toasts.last().first; }

    // A session with an in-memory secret store and a base URL that nothing listens on; every call
    // goes to the fake service added in the constructor.
    core::Session session{std::make_unique<core::MemorySecretStore>(),
                          QStringLiteral("http://localhost:9"), true};
    testing::FakePosService *backEnd = nullptr;
    // Held by pointer so a test can destroy the controller while a sale is still unanswered and
    // check that the late answer reaches nobody.
    std::unique_ptr<selling::PosController> pos = std::make_unique<selling::PosController>();
    QList<std::pair<QString, QString>> toasts;
};

/// Tea at ₹100.00 + 5 % GST, 50 in stock, with a barcode; butter at ₹250.00 + 12 %.
QList<ProductRecord> shelf() {
    // The same tea barcode as the back end's seeded tea, and a second barcode for butter that the
    // in-flight tests scan to show it is refused while a sale is saving.
    return {product(R"({"id":"tea","name":"Chaimala Tea","sku":"TEA-1","barcode":"8901111111112",
                        "selling_price":100,"gst_rate":5,"current_stock":50})"),
            product(R"({"id":"butter","name":"Nandgaon Butter","sku":"BUT-1","barcode":"8902222222229",
                        "selling_price":250,"gst_rate":12,"current_stock":20})")};
}

} // namespace

// Most tests share one in-process back end, with one tenant and one user set up once in
// initTestCase, so stock and sale counts carry over from test to test; tests compare against
// counts taken at their start instead of absolute numbers.
class TestPos : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::LocalBackEnd> m_backEnd;
    // The shop, user and seeded tea ids on the back end, with the cashier's token, filled once by
    // initTestCase and read by every counter and query helper.
    std::int64_t m_tenant = 0;
    std::int64_t m_userId = 0;
    std::int64_t m_productId = 0;
    std::string m_token;
    // Holds one offline queue file per counter, named by each test, so a sale queued in one test
    // never replays in another.
    QTemporaryDir m_dir;

    // Member order matters: the controller is declared last, so it is destroyed before the session
    // it points to, and offline points into the session's services without owning them.
    struct Counter {
        std::unique_ptr<core::Session> session;
        offline::OfflineServices *offline = nullptr;
        selling::PosController pos;
    };

    // Builds a counter signed in to the shared back end: token set, cashier and shop stored,
    // offline services with a network flag set to online and short timings, sync started, then the
    // controller attached. Tests wait for products and for isOnline before selling.
    std::unique_ptr<Counter> counter(const QString &queueName) {
        auto c = std::make_unique<Counter>();
        c->session = std::make_unique<core::Session>(std::make_unique<core::MemorySecretStore>(),
                                                     m_backEnd->baseUrl(), true);
        // waitFor blocks until the token is stored, so the first request the counter makes already
        // carries it.
        QCoro::waitFor(c->session->tokens().setToken(QString::fromStdString(m_token)));
        // Signed in as the cashier: what the counter queues belongs to them and their shop.
        core::SignedInUser cashier;
        cashier.id = QString::number(m_userId);
        cashier.tenantId = QString::number(m_tenant);
        cashier.tenantName = QStringLiteral("Counter Shop");
        cashier.role = QStringLiteral("owner");
        // The offline queue records who owns each queued sale, so the user must be set before the
        // offline services are built and sync starts.
        c->session->store()->setCurrentUser(cashier);
        auto services = std::make_unique<offline::OfflineServices>(
            *c->session, std::make_unique<offline::ManualNetworkFlag>(true),
            m_dir.filePath(queueName),
            offline::ProbeTiming{std::chrono::milliseconds(50), std::chrono::milliseconds(200)},
            offline::SyncTiming{std::chrono::milliseconds(60'000), std::chrono::milliseconds(10),
                                std::chrono::milliseconds(10), std::chrono::milliseconds(5000)});
        c->offline = services.get();
        c->session->addService(std::move(services));
        // Sync is started before the controller is attached so that a sale queued later is picked
        // up by the running health check and sync loop without further calls.
        c->offline->sync().start();
        c->pos.setSession(c->session.get());
        return c;
    }

    // Counts only this test tenant's sales, read straight from the back end's database rather than
    // through the API.
    std::int64_t salesOnBackEnd() {
        return m_backEnd->server()
            .db()
            .queryOne("SELECT COUNT(*) AS n FROM sales WHERE tenant_id = ?", {m_tenant})
            ->integer("n");
    }

    double stockOnBackEnd() {
        // Dereferenced without a check: the seeded tea always exists once initTestCase has run.
        return *devserver::stock::stockOf(m_backEnd->server().db(), m_tenant, m_productId);
    }

    // COALESCE gives 0 when the tenant has no sales yet, so a test can expect before + 1 from an
    // empty table.
    std::int64_t lastSaleId() {
        return m_backEnd->server()
            .db()
            .queryOne("SELECT COALESCE(MAX(id), 0) AS id FROM sales WHERE tenant_id = ?",
                      {m_tenant})
            ->integer("id");
    }

    /// The screen on `c`'s session, shown and active, with its products loaded.
    std::unique_ptr<Screen> screenOf(Counter &c) {
        // Loads the real PosScreen in a 1280 by 800 window, passing the counter's session and the
        // screen's own ToastCenter as required properties.
        auto screen = std::make_unique<Screen>();
        // The engine gets the same confinement as the application before anything is loaded, so
        // the screen runs under the same limits as in production.
        host::confineEngine(screen->engine);
        QQmlComponent component(&screen->engine);
        component.setData("import QtQuick\nimport Tavel.Selling\nimport Tavel.Core\n"
                          "Window { id: w; width: 1280; height: 800; visible: true\n"
                          "  required property Session session\n"
                          "  required property var toasts\n"
                          "  PosScreen { anchors.fill: parent; session: w.session;"
                          " toasts: w.toasts } }",
                          QUrl(QStringLiteral("qrc:/tavel/test-pos.qml")));
        screen->root.reset(component.createWithInitialProperties(
            {{QStringLiteral("session"), QVariant::fromValue(c.session.get())},
             {QStringLiteral("toasts"), QVariant::fromValue(&screen->toasts)}}));
        // Each failure returns null rather than failing here, so the calling test's
        // QVERIFY(screen) reports it; the QML errors are logged first.
        if (!screen->root) {
            qWarning() << component.errorString();
            return nullptr;
        }
        screen->window = qobject_cast<QQuickWindow *>(screen->root.data());
        screen->window->requestActivate();
        // An active window is needed so that key clicks reach the focused item; without activation
        // the keyboard tests would type into nothing.
        if (!QTest::qWaitForWindowActive(screen->window))
            return nullptr;
        screen->pos = screen->root->findChild<selling::PosController *>();
        // The controller is created by the screen itself; waiting for its product count ensures
        // tiles, search and barcode look-ups have data before a test acts.
        if (!screen->pos ||
            !QTest::qWaitFor([&] { return screen->pos->search()->productCount() > 0; }))
            return nullptr;
        return screen;
    }

    /// A product of the back end, as the screen has it.
    ProductRecord productOnBackEnd(const char *sku) {
        // Reads the product row from the database and rebuilds the JSON the API would send,
        // turning stored paise into rupees by dividing by 100.0, so the quick-form test can emit a
        // record like one just created.
        const auto row = m_backEnd->server().db().queryOne(
            "SELECT id, name, sku, barcode, selling_price_paise, gst_rate, current_stock FROM "
            "products "
            "WHERE tenant_id = ? AND sku = ?",
            {m_tenant, std::string(sku)});
        QJsonObject json{{"id", QString::number(row->integer("id"))},
                         {"name", QString::fromStdString(row->text("name"))},
                         {"sku", QString::fromStdString(row->text("sku"))},
                         {"selling_price", row->integer("selling_price_paise") / 100.0},
                         {"gst_rate", row->real("gst_rate")},
                         {"current_stock", row->real("current_stock")}};
        // Only products with a barcode carry the key, so a product without one is built with no
        // barcode at all rather than an empty string.
        if (const auto barcode = row->optText("barcode"))
            json.insert("barcode", QString::fromStdString(*barcode));
        return ProductRecord::fromJson(json);
    }

    std::int64_t createProduct(const std::string &sku, double price, double rate,
                               std::optional<std::string> barcode = std::nullopt) {
        // Every created product starts with 100 in stock, enough for the rounding tests to add up
        // to three units of a line.
        devserver::stock::NewProduct p;
        p.sku = sku;
        p.name = "Item " + sku;
        p.barcode = std::move(barcode);
        p.gstRate = rate;
        p.sellingPrice = price;
        p.openingStock = 100;
        return devserver::stock::createProduct(m_backEnd->server().db(), m_tenant, p);
    }

    /// A walk-in buying one Chaimala Tea (₹105.00 with GST) at `pos`, with the checkout open.
    void teaInCheckout(selling::PosController &pos) {
        // Found by barcode, not by position, because the product list order is whatever the back
        // end returns.
        pos.addProduct(
            pos.search()->products().findByBarcode(QString::fromLatin1(scannedBarcode))->id);
        pos.customer()->setWalkInName(QStringLiteral("Ravi"));
        pos.customer()->setWalkInPhone(QStringLiteral("9876543210"));
        pos.checkout()->open();
    }

private slots:
    void initTestCase() {
        // Test mode sends QStandardPaths to test locations, so preferences and caches written by
        // the screen stay away from a real user's.
        QStandardPaths::setTestModeEnabled(true);
        // The Basic style is fixed so the screen lays out the same whatever style the machine
        // would pick.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QVERIFY(m_dir.isValid());
        m_backEnd = std::make_unique<testing::LocalBackEnd>();
        auto &server = m_backEnd->server();
        m_tenant = server.createTenant("Counter Shop");
        // An owner account; its token is issued once and given to every counter built by
        // counter().
        m_userId = server.createUser(m_tenant, "cashier@pos.test", "Pw@1", "owner");
        m_token = server.issueToken(m_userId);
        devserver::stock::NewProduct p;
        p.sku = "TEA-1";
        p.name = "Chaimala Premium Tea 250 g";
        p.barcode = scannedBarcode;
        p.gstRate = 5;
        p.sellingPrice = 100;
        p.openingStock = 50;
        // The tea is the product whose stock and sales the whole-sale tests follow, through
        // m_productId.
        m_productId = devserver::stock::createProduct(server.db(), m_tenant, p);
        // Two more products without barcodes, so the catalogue has three products and tests
        // needing two lines can pick the first two; each starts with 20 in stock.
        for (const auto &[sku, name, rate, price] :
             {std::tuple{"BUT-1", "Nandgaon Butter 500 g", 12.0, 250.0},
              std::tuple{"BIS-1", "Biskoot Glucose Biscuits 12-pack", 18.0, 96.0}}) {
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
        QTest::addColumn<qint64>("discount");
        QTest::addColumn<QString>("total");
        // The cart below is two of a at ₹100 with 18 % GST and one b at ₹50 with 5 %: subtotal
        // 250.00, GST 18.00 × 2 + 2.50 = 38.50, total 288.50.
        QTest::newRow("no discount") << qint64(0) << "288.50";
        // 850 paise come off the total after GST: 288.50 − 8.50 = 280.00, while subtotal and GST
        // stay as they were.
        QTest::newRow("discount after GST") << qint64(850) << "280.00";
        // A discount of ₹300 on 288.50 would go below zero; the total stops at 0.00.
        QTest::newRow("discount above the total") << qint64(30000) << "0.00";
        // A negative discount would raise the total; it is treated as none.
        QTest::newRow("negative discount ignored") << qint64(-1000) << "288.50";
    }

    void totalsKeepPaiseAndNeverGoNegative() {
        QFETCH(qint64, discount);
        QFETCH(QString, total);
        PosCart cart;
        // add returns a refusal only when the product cannot be added, so an empty result means
        // success; adding the same id twice gives one line of quantity 2.
        QVERIFY(!cart.add(
            product(R"({"id":"a","selling_price":100,"gst_rate":18,"current_stock":9})")));
        QVERIFY(!cart.add(
            product(R"({"id":"a","selling_price":100,"gst_rate":18,"current_stock":9})")));
        // Price and rate given as strings still count as numbers, the way the back end may send
        // them.
        QVERIFY(!cart.add(
            product(R"({"id":"b","selling_price":"50","gst_rate":"5","current_stock":3})")));
        const selling::CartTotals t = cart.totals(paise(discount));
        QCOMPARE(t.subtotal.text(), QStringLiteral("250.00"));
        QCOMPARE(t.gst.text(), QStringLiteral("38.50"));
        QCOMPARE(t.total.text(), total);
    }

    void checkoutFiguresAndTexts_data() {
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<double>("due");
        QTest::addColumn<double>("change");
        // With nothing received the sale is all due: status pending, the full 288.50 due and no
        // change.
        QTest::newRow("nothing received") << 288.5 << "0"
                                          << "pending"
                                          << "Save as Credit / Due" << 288.5 << 0.0;
        // 100 received on 288.50 is partial: 188.50 due, and the button names both the amount
        // collected and the amount left as due.
        QTest::newRow("part") << 288.5 << "100"
                              << "partial"
                              << "Collect ₹100.00 — Save ₹188.50 as Due" << 188.5 << 0.0;
        // 500 received covers the total: status paid, nothing due and 500 − 288.50 = 211.50
        // change.
        QTest::newRow("more than the total") << 288.5 << "500"
                                             << "paid"
                                             << "Confirm Payment" << 0.0 << 211.5;
        // Text that is not a number, like a negative amount below, is read as nothing received.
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
        // The received amount comes in as the text the cashier typed; the figures take it from
        // there.
        const pos::CheckoutFigures f = pos::checkoutFigures(Money::fromRupees(total), received);
        QCOMPARE(f.status, status);
        QCOMPARE(pos::confirmText(f), confirm);
        QCOMPARE(f.due, Money::fromRupees(due));
        QCOMPARE(f.change, Money::fromRupees(change));
    }

    void statusPanelFollowsTheFigures() {
        // Each case gives the panel's headline, figure, tone, badge and badge tone for a bill of
        // 288.50 paise-exact.
        const auto panel = [](const char *received) {
            const auto p =
                pos::statusPanel(pos::checkoutFigures(paise(28850), QString::fromLatin1(received)));
            return QStringList{p.headline, p.figure, p.tone, p.badge, p.badgeTone};
        };
        QCOMPARE(panel("500"),
                 (QStringList{"Change to return", "₹211.50", "success", "Paid", "success"}));
        QCOMPARE(panel("100"),
                 (QStringList{"Amount due", "₹188.50", "warning", "Partial", "warning"}));
        // Nothing received is still a due amount, but its badge is Credit / Due with the error
        // tone, unlike the warning of a part payment.
        QCOMPARE(panel("0"),
                 (QStringList{"Amount due", "₹288.50", "warning", "Credit / Due", "error"}));
        // Exactly the total: no due and no change, so the figure is a tick instead of an amount.
        QCOMPARE(panel("288.50"), (QStringList{"Fully paid", "✓", "success", "Paid", "success"}));
    }

    void quickAmountsDropDuplicates_data() {
        QTest::addColumn<double>("total");
        QTest::addColumn<QStringList>("labels");
        // At 300.00 the round amount equals the exact total, so it is dropped and only two buttons
        // remain.
        QTest::newRow("300.00") << 300.0 << QStringList{"Due / Credit", "Exact"};
        // At 288.50 the next round amount, 300.00, differs from the exact total and is offered as
        // a third button.
        QTest::newRow("288.50") << 288.5 << QStringList{"Due / Credit", "Exact", "300.00"};
    }

    void quickAmountsDropDuplicates() {
        QFETCH(double, total);
        QFETCH(QStringList, labels);
        QStringList got;
        // Each quick amount is a map; only its label is compared here.
        for (const QVariant &button : pos::quickAmounts(Money::fromRupees(total)))
            got.append(button.toMap().value(QStringLiteral("label")).toString());
        QCOMPARE(got, labels);
    }

    // --- the cart ------------------------------------------------------------------------------

    void cartRules() {
        selling::PosCartController cart;
        QSignalSpy notes(&cart, &selling::PosCartController::notify);
        // Out of stock.
        auto refusal = cart.add(product(R"({"id":"z","current_stock":0,"selling_price":5})"));
        // Out of stock is refused at add with an error-kind message rather than through the notify
        // signal.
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
        QCOMPARE(cart.cart().lines().last().unitPrice, paise(4000));
        // Quantity beyond stock refused with a warning; emptied removes the line.
        const QString lineId = cart.cart().lines().first().id;
        cart.setLineQuantity(lineId, QStringLiteral("3"));
        QCOMPARE(notes.size(), 1);
        QCOMPARE(notes.last().at(0).toString(),
                 QStringLiteral("Cannot exceed available stock (2)"));
        QCOMPARE(notes.last().at(1).toString(), QStringLiteral("warning"));
        // The refused quantity leaves the line at 2 instead of taking the stock as a new value.
        QCOMPARE(cart.cart().lines().first().quantity, 2);
        // An empty quantity removes the line without a notice, which is why the count of notices
        // stays at 1; the line with stock 2 is the one that goes.
        cart.setLineQuantity(lineId, QString());
        QCOMPARE(notes.size(), 1);
        QCOMPARE(cart.count(), 1);
        // The table rows follow the cart after a removal, row 0 being the cart's new first line.
        QCOMPARE(cart.rows().at(0).line.id, cart.cart().lines().first().id);
        // A negative price is ignored, 0 is taken.
        const QString last = cart.cart().lines().first().id;
        cart.setLinePrice(last, QStringLiteral("-3"));
        QCOMPARE(cart.cart().lines().first().unitPrice, paise(4000));
        cart.setLinePrice(last, QStringLiteral("0"));
        // A typed 0 is a valid price, unlike a negative one, so the line becomes free.
        QCOMPARE(cart.cart().lines().first().unitPrice, Money());
    }

    /// Numbers a cashier types or the back end sends that no amount can hold are refused with
    /// "Amount too large" (or "Quantity too large"), and the cart keeps what it had: its totals
    /// never wrap into a negative figure.
    void figuresTooLargeAreRefused_data() {
        // Each row adds one product, optionally types a price and a quantity into its line, and
        // then checks the refusal text and the cart's total.
        QTest::addColumn<QString>("product"); // JSON
        QTest::addColumn<QString>("price");    // typed into the line; empty: none typed
        QTest::addColumn<QString>("quantity"); // typed into the line; empty: none typed
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("total");    // the cart's total after
        // Stock of 1e12 so that no quantity in these rows is refused for stock, only for size.
        const QString plenty = R"({"id":"p","selling_price":10,"gst_rate":0,"current_stock":1e12})";
        // The price of 13 nines is taken; the quantity 10,000 would make the line too large, so it
        // is refused and the line keeps quantity 1, leaving the total at that price.
        QTest::newRow("largest typed price times 10,000")
            << plenty << "9999999999999" << "10000" << "Amount too large" << "9999999999999.00";
        // Fourteen nines are refused as a price instead of being read as zero or wrapping, so the
        // line keeps its ₹10.00.
        QTest::newRow("a price past 13 digits is not read as 0")
            << plenty << "99999999999999" << "" << "Amount too large" << "10.00";
        // 13 nines plus 18 % GST cannot be held, so the price is refused and the total stays 10.00
        // + 1.80 = 11.80.
        QTest::newRow("largest price with GST")
            << R"({"id":"p","selling_price":10,"gst_rate":18,"current_stock":5})"
            << "9999999999999" << "" << "Amount too large" << "11.80";
        // A quantity no count can hold gives its own refusal text, distinct from the amount one.
        QTest::newRow("a quantity past any count")
            << R"({"id":"p","selling_price":10,"gst_rate":0,"current_stock":1e300})" << ""
            << "100000000000000000000" << "Quantity too large" << "10.00";
        // ₹1,000,000,000 times 100,000,000 cannot be held as a line amount, so the quantity is
        // refused and the line stays at one unit.
        QTest::newRow("a quantity that makes the line too large")
            << R"({"id":"p","selling_price":1000000000,"gst_rate":0,"current_stock":1e12})" << ""
            << "100000000" << "Amount too large" << "1000000000.00";
        // The product is refused at add, so the cart stays empty and its total is 0.00.
        QTest::newRow("a price from the back end past the limit")
            << R"({"id":"p","selling_price":1e300,"gst_rate":0,"current_stock":5})" << "" << ""
            << "Amount too large" << "0.00";
        QTest::newRow("a GST rate from nowhere")
            << R"({"id":"p","selling_price":10,"gst_rate":1e300,"current_stock":5})" << "" << ""
            << "Amount too large" << "0.00";
        // An ordinary case: 84.75 × 12 at 0 % = 1017.00, with no refusal.
        QTest::newRow("ordinary figures") << plenty << "84.75" << "12" << "" << "1017.00";
    }

    void figuresTooLargeAreRefused() {
        QFETCH(QString, product);
        QFETCH(QString, price);
        QFETCH(QString, quantity);
        QFETCH(QString, refusal);
        QFETCH(QString, total);
        selling::PosCartController cart;
        QSignalSpy notes(&cart, &selling::PosCartController::notify);
        QString said;
        // A refusal at add is read from the returned message; refusals from the typed edits below
        // come through the notify signal instead.
        if (const auto refused = cart.add(::product(product.toUtf8().constData())))
            said = refused->message;
        // When the add was refused there is no line to type into, so only the add's message is
        // checked.
        if (cart.count() > 0) {
            const QString line = cart.cart().lines().first().id;
            if (!price.isEmpty())
                cart.setLinePrice(line, price);
            if (!quantity.isEmpty())
                cart.setLineQuantity(line, quantity);
        }
        // The last notice wins, so a price accepted and a quantity refused report the quantity's
        // refusal.
        if (!notes.isEmpty())
            said = notes.last().at(0).toString();
        QCOMPARE(said, refusal);
        const selling::CartTotals t = cart.cart().totals(Money());
        QCOMPARE(t.total.text(), total);
        // Whatever was refused, neither figure may have wrapped into a negative amount.
        QVERIFY(t.total >= Money() && t.subtotal >= Money());
    }

    // The table hears of each change on the row it touches only, never a reset, so a field being
    // typed in another row (or the same one) keeps its focus and its text; a locked cart ignores
    // the cashier's edits.
    void aLineChangeTellsOnlyItsRow() {
        selling::PosCartController cart;
        QVERIFY(!cart.add(product(R"({"id":"a","current_stock":9,"selling_price":10})")));
        QVERIFY(!cart.add(product(R"({"id":"b","current_stock":9,"selling_price":20})")));
        // The rows are watched through the base model so the standard dataChanged and modelReset
        // signals can be spied on.
        const core::RowModelBase &rows = static_cast<const core::RowModelBase &>(cart.rows());
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
        QSignalSpy totals(&cart, &selling::PosCartController::totalsChanged);
        // Collects the first and last row of every dataChanged since the last call and clears the
        // spy, so each edit's rows can be checked on their own.
        const auto changedRows = [&] {
            QList<int> seen;
            for (const QList<QVariant> &args : std::as_const(changed))
                seen << args.at(0).toModelIndex().row() << args.at(1).toModelIndex().row();
            changed.clear();
            return seen;
        };
        const QString second = cart.cart().lines().at(1).id;

        // A half-typed "4." is kept as typed in the row, so the field does not jump while the
        // cashier types, yet the line already costs 400 paise and the total is 10 + 4 = 14.00.
        cart.setLinePrice(second, QStringLiteral("4."));
        QCOMPARE(changedRows(), (QList<int>{1, 1}));
        QCOMPARE(rows.value(1, QStringLiteral("unitPrice")), QVariant(QStringLiteral("4.")));
        QCOMPARE(cart.cart().lines().at(1).unitPrice, paise(400));
        QCOMPARE(cart.total(), QStringLiteral("₹14.00"));
        // Finishing the edit rewrites the same row with the usual two-decimal form, without
        // changing the totals.
        cart.finishLinePrice(second);
        QCOMPARE(changedRows(), (QList<int>{1, 1}));
        QCOMPARE(rows.value(1, QStringLiteral("unitPrice")), QVariant(QStringLiteral("4.00")));

        // Adding the same product again raises the quantity of its existing row 0 instead of
        // adding a row.
        QVERIFY(!cart.add(product(R"({"id":"a","current_stock":9,"selling_price":10})")));
        QCOMPARE(changedRows(), (QList<int>{0, 0}));
        QCOMPARE(rows.value(0, QStringLiteral("quantity")), QVariant(2));
        // Three of the second line at 4.00 each makes its line total 12.00.
        cart.setLineQuantity(second, QStringLiteral("3"));
        QCOMPARE(changedRows(), (QList<int>{1, 1}));
        QCOMPARE(rows.value(1, QStringLiteral("lineTotal")), QVariant(QStringLiteral("₹12.00")));
        QCOMPARE(resets.size(), 0);
        // Three total changes: the price edit, the addition and the quantity edit; finishing the
        // price does not count.
        QCOMPARE(totals.size(), 3);

        // Once locked, price, quantity and removal are ignored: no row change, no totals change,
        // and the total stays 2 × 10 + 3 × 4 = 32.00.
        cart.setLocked(true);
        totals.clear();
        cart.setLinePrice(second, QStringLiteral("9"));
        cart.setLineQuantity(second, QStringLiteral("1"));
        cart.removeLine(second);
        QCOMPARE(cart.count(), 2);
        QCOMPARE(changedRows(), QList<int>());
        QCOMPARE(totals.size(), 0);
        QCOMPARE(cart.total(), QStringLiteral("₹32.00"));
    }

    void searchNeedsTwoCharactersAndMatchesNameSkuBarcode() {
        // Searches the three products the back end was seeded with in initTestCase.
        auto c = counter(QStringLiteral("search.sqlite"));
        QTRY_VERIFY(c->pos.search()->productCount() > 0);
        // One character is too short to search, so there are no results.
        c->pos.search()->setSearchText(QStringLiteral("t"));
        QVERIFY(c->pos.search()->results().isEmpty());
        // A part of the name, a part of the SKU and a part of the barcode each find the tea and
        // nothing else.
        for (const char *query : {"ch", "TEA-", "1111112"}) {
            c->pos.search()->setSearchText(QString::fromLatin1(query));
            QCOMPARE(c->pos.search()->results().count(), 1);
        }
    }

    // --- the payload ---------------------------------------------------------------------------

    void saleCustomerRules_data() {
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("age");
        QTest::addColumn<QJsonObject>("expected");
        // A walk-in age of 0 or 150 is left out of the payload; name and phone are still sent.
        QTest::newRow("walk-in age 0")
            << false << "0" << QJsonObject{{"name", "Ravi"}, {"phone", "9876543210"}};
        QTest::newRow("walk-in age 150")
            << false << "150" << QJsonObject{{"name", "Ravi"}, {"phone", "9876543210"}};
        // A plausible age is sent as a number beside name and phone.
        QTest::newRow("walk-in age 35")
            << false << "35" << QJsonObject{{"name", "Ravi"}, {"phone", "9876543210"}, {"age", 35}};
        // A chosen customer is sent with its own id (as text), name, an empty phone and its own
        // age; the walk-in fields, including the age of 150, are not used.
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
        // Name and phone carry spaces around them; the expected payloads show them trimmed.
        const pos::WalkIn walkIn{QStringLiteral(" Ravi "), QStringLiteral(" 9876543210 "), age};
        QCOMPARE(pos::saleCustomer(customer, walkIn), expected);
    }

    void payloadLeavesOutAZeroDiscount() {
        PosCart cart;
        QVERIFY(!cart.add(
            product(R"({"id":"a","selling_price":100,"gst_rate":18,"current_stock":9})")));
        // paidInFull gives checkout figures for 11800 paise received on an 11800 total, the bill
        // of one ₹100 line at 18 %.
        const auto paid = pos::paidInFull(paise(11800));
        const QJsonObject payload = pos::salePayload(QStringLiteral("k"), {}, cart.lines(),
                                                     QStringLiteral("cash"), paid, Money());
        QVERIFY(!payload.contains(QStringLiteral("discount_amount")));
        // Each item carries product id, quantity, unit price in rupees and GST rate, and nothing
        // else.
        QCOMPARE(payload.value(QStringLiteral("items")).toArray().first().toObject(),
                 (QJsonObject{
                     {"product_id", "a"}, {"quantity", 1}, {"unit_price", 100}, {"gst_rate", 18}}));
        // A discount of 1250 paise goes on the wire as 12.5 rupees.
        QCOMPARE(pos::salePayload(QStringLiteral("k"), {}, cart.lines(), QStringLiteral("cash"),
                                  paid, paise(1250))
                     .value(QStringLiteral("discount_amount")),
                 QJsonValue(12.5));
    }

    void theMoneyReceivedTravelsInThePayload_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QJsonObject>("payment");
        // On credit with cash taken, the payment mode sent is cash and the note gives the due,
        // 288.50 − 100 = 188.50.
        QTest::newRow("credit part paid in cash")
            << "credit"
            << "100"
            << QJsonObject{{"payment_status", "partial"},
                           {"amount_received", 100},
                           {"payment_mode", "cash"},
                           {"payment_notes", "Initial payment. Due: ₹188.50"}};
        // With UPI the mode stays upi; one paisa short of 288.50 is still partial, with ₹0.01 due.
        QTest::newRow("upi part paid")
            << "upi"
            << "288.49"
            << QJsonObject{{"payment_status", "partial"},
                           {"amount_received", 288.49},
                           {"payment_mode", "upi"},
                           {"payment_notes", "Initial payment. Due: ₹0.01"}};
        // Paid in full with change: the whole 500 received is sent, status paid, and there is no
        // note.
        QTest::newRow("paid with change")
            << "cash"
            << "500"
            << QJsonObject{
                   {"payment_status", "paid"}, {"amount_received", 500}, {"payment_mode", "cash"}};
        // Nothing received sends only the pending status: no amount, mode or note.
        QTest::newRow("nothing received") << "credit"
                                          << "0" << QJsonObject{{"payment_status", "pending"}};
    }

    void theMoneyReceivedTravelsInThePayload() {
        QFETCH(QString, method);
        QFETCH(QString, received);
        QFETCH(QJsonObject, payment);
        const QJsonObject payload =
            pos::salePayload(QStringLiteral("k"), {}, {}, method,
                             pos::checkoutFigures(paise(28850), received), Money());
        QJsonObject got;
        // Only the payment keys are compared, so a key that is absent from the payload is absent
        // from got as well.
        for (const char *key :
             {"payment_status", "amount_received", "payment_mode", "payment_notes"})
            if (payload.contains(QLatin1String(key)))
                got.insert(QLatin1String(key), payload.value(QLatin1String(key)));
        QCOMPARE(got, payment);
    }

    // Bills whose GST falls on half a paisa: what the counter shows, prefills and sends is what
    // the back end stores.
    void figuresAgreeWithTheBackEndToThePaisa_data() {
        // Each row is a bill of lines given by price, GST rate and quantity, with an optional
        // discount, and the total the counter must show.
        QTest::addColumn<QList<double>>("prices");
        QTest::addColumn<QList<double>>("rates");
        QTest::addColumn<QList<int>>("quantities");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("total");
        // 84.75 at 18 % is 15.255 of GST, rounded half up to 15.26, so 84.75 + 15.26 = 100.01.
        QTest::newRow("84.75 at 18 %")
            << QList<double>{84.75} << QList<double>{18} << QList<int>{1} << ""
            << "100.01";
        // GST is rounded per line: 15.255 → 15.26, 3 × 12.25 = 36.75 at 18 % is 6.615 → 6.62, 0.50
        // at 5 % is 0.025 → 0.03, so 122.00 + 21.91 = 143.91; rounding the sum 21.895 once would
        // give 143.90.
        QTest::newRow("ties on three lines")
            << QList<double>{84.75, 12.25, 0.5} << QList<double>{18, 18, 5} << QList<int>{1, 3, 1}
            << ""
            << "143.91";
        // A discount of one paisa takes the 100.01 bill to 100.00.
        QTest::newRow("a discount of a paisa")
            << QList<double>{84.75} << QList<double>{18} << QList<int>{1} << "0.01"
            << "100.00";
        // 2.90 at 5 % is 0.145, which in binary floating point falls just below the half; the
        // expected 3.05 shows the tie is rounded up as an exact decimal.
        QTest::newRow("a tie binary fractions miss")
            << QList<double>{2.9} << QList<double>{5} << QList<int>{1} << ""
            << "3.05";
        // 99.99 at 12.5 % is 12.49875, which rounds to 12.50, so the total is 112.49.
        QTest::newRow("12.5 %") << QList<double>{99.99} << QList<double>{12.5} << QList<int>{1}
                                << ""
                                << "112.49";
    }

    void figuresAgreeWithTheBackEndToThePaisa() {
        QFETCH(QList<double>, prices);
        QFETCH(QList<double>, rates);
        QFETCH(QList<int>, quantities);
        QFETCH(QString, discount);
        QFETCH(QString, total);
        PosCart cart;
        for (qsizetype i = 0; i < prices.size(); ++i) {
            // The SKU includes the data tag and the line's index, so every row creates its own
            // products on the shared back end and the rows never collide.
            const std::string sku =
                "TIE-" + std::string(QTest::currentDataTag()) + "-" + std::to_string(i);
            const std::int64_t id = createProduct(sku, prices[i], rates[i]);
            const ProductRecord p =
                ProductRecord::fromJson(QJsonObject{{"id", QString::number(id)},
                                                    {"selling_price", prices[i]},
                                                    {"gst_rate", rates[i]},
                                                    {"current_stock", 100}});
            // Each unit is added on its own, so a quantity of 3 is three adds into one line.
            for (int n = 0; n < quantities[i]; ++n)
                QVERIFY(!cart.add(p));
        }
        // Money::read takes the discount as typed; an empty discount means none.
        const selling::CartTotals sums = cart.totals(Money::read(discount));
        QCOMPARE(sums.total.text(), total);

        // The amount prefilled at checkout pays the bill exactly, as does the automatic checkout.
        const pos::CheckoutFigures exact = pos::checkoutFigures(sums.total, sums.total.text());
        QCOMPARE(exact.status, QStringLiteral("paid"));
        QCOMPARE(pos::confirmText(exact), QStringLiteral("Confirm Payment"));
        QCOMPARE(pos::statusPanel(exact).headline, QStringLiteral("Fully paid"));
        QCOMPARE(pos::paidInFull(sums.total).received, sums.total);

        // Every amount on the wire is a number with at most two decimals.
        const QJsonObject payload =
            pos::salePayload(QStringLiteral("tie-%1").arg(QTest::currentDataTag()), {},
                             cart.lines(), QStringLiteral("cash"), exact, sums.discount);
        const QByteArray wire = QJsonDocument(payload).toJson(QJsonDocument::Compact);
        // Any digit, point and three digits anywhere in the compact JSON would mean an amount with
        // more than two decimals; the wire itself is printed if it fails.
        QVERIFY2(!QRegularExpression(QStringLiteral(R"(\d\.\d{3})"))
                      .match(QString::fromUtf8(wire))
                      .hasMatch(),
                 wire.constData());
        QCOMPARE(payload.value(QStringLiteral("amount_received")).toDouble(), sums.total.rupees());

        // The back end prices the same bill to the same paisa and takes it as paid in full.
        auto &db = m_backEnd->server().db();
        // The payload is parsed and recorded the way the back end does for a posted sale, with its
        // idempotency key, so the stored figures come from the back end's own arithmetic.
        const std::int64_t saleId = devserver::sales::recordSale(
            db, m_tenant, std::nullopt,
            devserver::sales::readSale(nlohmann::json::parse(wire.toStdString())),
            payload.value(QStringLiteral("idempotency_key")).toString().toStdString());
        const nlohmann::json stored = *devserver::sales::saleRecord(db, m_tenant, saleId);
        // Each stored figure is brought back to paise and must equal the counter's, including
        // amount paid equal to the total.
        QCOMPARE(paiseOf(stored["subtotal"].get<double>()), sums.subtotal.paise());
        QCOMPARE(paiseOf(stored["gst_total"].get<double>()), sums.gst.paise());
        QCOMPARE(paiseOf(stored["total"].get<double>()), sums.total.paise());
        QCOMPARE(paiseOf(stored["amount_paid"].get<double>()), sums.total.paise());
        QCOMPARE(QString::fromStdString(stored["payment_status"].get<std::string>()),
                 QStringLiteral("paid"));
        // The receipt's halves of the GST are the back end's halves.
        const documents::SaleRecord receipt =
            pos::counterSaleRecord({}, {}, std::nullopt, cart.lines(), sums, QStringLiteral("cash"),
                                   exact.status, QDateTime::currentDateTime());
        QCOMPARE(paiseOf(receipt.cgst.value_or(-1)), paiseOf(stored["cgst"].get<double>()));
        QCOMPARE(paiseOf(receipt.sgst.value_or(-1)), paiseOf(stored["sgst"].get<double>()));
    }

    // A bill the back end made inter-state prints IGST, not the halves the counter would work out.
    void theReceiptShowsTheTaxHeadsTheBackEndDecided() {
        PosCart cart;
        QVERIFY(!cart.add(product(
            R"({"id":"1","name":"Ghee 1 L","selling_price":580,"gst_rate":12,"current_stock":5})")));
        const selling::CartTotals sums = cart.totals(Money());
        // The answer says the sale is inter-state with all its GST as IGST: 12 % of 580 = 69.60.
        const QJsonObject answer = QJsonDocument::fromJson(R"({"sale_id":"9","sale":{
            "gst_type":"inter","cgst":0,"sgst":0,"igst":69.6}})")
                                       .object();
        // Built from the answer, so the receipt takes the back end's tax heads instead of
        // splitting 69.60 into halves.
        const documents::SaleRecord receipt =
            pos::counterSaleRecord(answer, {}, std::nullopt, cart.lines(), sums,
                                   QStringLiteral("cash"), QStringLiteral("paid"),
                                   QDateTime::currentDateTime());
        QVERIFY(receipt.isInterState());
        QCOMPARE(receipt.igst.value_or(-1), 69.6);
        QCOMPARE(receipt.cgst.value_or(-1), 0.0);
    }

    // --- whole sales ---------------------------------------------------------------------------

    void scanCheckoutQueueReplayAndAuto() {
        // Runs four sales in turn on one counter: online, queued while the back end drops
        // requests, replayed once it answers, and automatic on a scan.
        auto c = counter(QStringLiteral("sales.sqlite"));
        selling::PosController &pos = c->pos;
        QTRY_VERIFY(pos.search()->productCount() > 0);
        QSignalSpy finished(pos.checkout(), &selling::PosCheckoutController::saleFinished);
        documents::ReceiptDialogController &receipt = *pos.checkout()->receipt();
        QSignalSpy receipts(&receipt, &documents::ReceiptDialogController::saleChanged);
        QSignalSpy notes(&pos, &selling::PosController::notify);
        // Counts taken before this test's sales, since earlier tests may already have sold from
        // the shared tenant.
        const qint64 salesBefore = salesOnBackEnd();
        const double stockBefore = stockOnBackEnd();

        // A scan, a walk-in, paid in full.
        pos.scanner()->lookup().lookUp(QString::fromLatin1(scannedBarcode).toLower());
        QCOMPARE(pos.cart()->count(), 1);
        pos.checkout()->open();
        // open() without a walk-in name refuses and says why, leaving the dialog closed.
        QCOMPARE(notes.last().first().toString(), QStringLiteral("Customer name is required"));
        pos.customer()->setWalkInName(QStringLiteral("Ravi"));
        // A phone typed with a space inside is accepted for checkout.
        pos.customer()->setWalkInPhone(QStringLiteral("98765 43210"));
        pos.checkout()->open();
        QVERIFY(pos.checkout()->dialogOpen());
        // The amount received is prefilled with the total: ₹100 at 5 % GST is 105.00.
        QCOMPARE(pos.checkout()->receivedText(), QStringLiteral("105.00"));
        pos.checkout()->confirm();
        QVERIFY(pos.checkout()->saving());
        // The argument of saleFinished is whether the sale was queued; false here means the back
        // end took it.
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.last().first().toBool(), false);
        QCOMPARE(receipts.size(), 1);
        QVERIFY(receipt.isOpen());
        QVERIFY(!receipt.sale()->invoiceNumber.isEmpty());
        QVERIFY(!pos.checkout()->dialogOpen());
        QCOMPARE(notes.last().first().toString(), QStringLiteral("Sale completed"));
        QCOMPARE(salesOnBackEnd(), salesBefore + 1);
        // One sale more on the back end and one tea less in stock.
        QCOMPARE(stockOnBackEnd(), stockBefore - 1);
        // Closing the receipt starts the next sale.
        receipt.close();
        QVERIFY(!pos.checkout()->sold());
        QCOMPARE(pos.cart()->count(), 0);

        // The back end stops answering: the sale is queued, the cart cleared, no receipt.
        m_backEnd->setFault("/api/v1/sales", devserver::FaultMode::DropBefore);
        pos.addProduct(
            pos.search()->products().findByBarcode(QString::fromLatin1(scannedBarcode))->id);
        pos.customer()->setWalkInName(QStringLiteral("Ravi"));
        pos.customer()->setWalkInPhone(QStringLiteral("9876543210"));
        pos.checkout()->open();
        pos.checkout()->confirm();
        QVERIFY(finished.wait(10000));
        // Queued this time: the cart is cleared, no receipt opens, so the receipt count stays at
        // 1, and one entry waits in the queue.
        QCOMPARE(finished.last().first().toBool(), true);
        QCOMPARE(notes.last().first().toString(),
                 QStringLiteral("Sale queued for sync when online"));
        QCOMPARE(pos.cart()->count(), 0);
        QCOMPARE(receipts.size(), 1);
        QCOMPARE(c->offline->queue().countPending(), 1);
        // The queued payload's idempotency key is kept to check below that the replay created
        // exactly one sale with it.
        const QString key = c->offline->queue()
                                .list()
                                .first()
                                .payload.value(QStringLiteral("idempotency_key"))
                                .toString();

        // Back again: the health check finds it, the sync run delivers the sale exactly once.
        m_backEnd->clearFaults();
        // Once faults are cleared the health check sees the back end again and the sync run sends
        // the queued sale and removes it from the queue.
        QTRY_VERIFY_WITH_TIMEOUT(c->offline->queue().list().isEmpty(), 10000); // sent and removed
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
        pos.scanner()->setAutoCheckout(true);
        // With automatic checkout on, the scan alone adds the tea and completes a paid sale,
        // without the walk-in name and phone the first sale needed.
        pos.scanner()->lookup().lookUp(QString::fromLatin1(scannedBarcode));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.last().first().toBool(), false);
        QCOMPARE(salesOnBackEnd(), salesBefore + 3);
        QCOMPARE(receipts.size(), 2);
    }

    // The cash taken at the counter is on the back end exactly once, whichever way the sale went,
    // and the counter sends no payment of its own after the sale.
    void theMoneyReceivedIsRecordedExactlyOnce_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("received");
        QTest::addColumn<qint64>("paid");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("note");
        // The tea sells at 105.00; 40 received is 4000 paise paid, leaving 65.00 due.
        QTest::newRow("online, part paid") << "online"
                                           << "40" << qint64(4000) << "partial"
                                           << "Initial payment. Due: ₹65.00";
        // 500 received covers the bill; the payment recorded is the 10500 paise of the bill, not
        // the 500 taken, with the note for a sale paid in full.
        QTest::newRow("online, paid with change") << "online"
                                                  << "500" << qint64(10500) << "paid"
                                                  << "Paid at sale";
        // Dropped before the back end: the sale is queued and replayed later.
        QTest::newRow("queued offline, replayed") << "queued"
                                                  << "40" << qint64(4000) << "partial"
                                                  << "Initial payment. Due: ₹65.00";
        // Dropped after the back end recorded it: the counter never hears, queues it, and the
        // replay must not record it a second time.
        QTest::newRow("answer lost, replayed") << "lost"
                                               << "40" << qint64(4000) << "partial"
                                               << "Initial payment. Due: ₹65.00";
        // The answer is delayed 300 ms and the controller is destroyed meanwhile; the back end
        // still records the sale.
        QTest::newRow("screen gone before the answer") << "gone"
                                                       << "40" << qint64(4000) << "partial"
                                                       << "Initial payment. Due: ₹65.00";
    }

    void theMoneyReceivedIsRecordedExactlyOnce() {
        QFETCH(QString, way);
        QFETCH(QString, received);
        QFETCH(qint64, paid);
        QFETCH(QString, status);
        QFETCH(QString, note);
        // A fresh counter per row with its own queue file, and below a controller of its own that
        // the gone row can destroy.
        auto c = counter(QStringLiteral("received-%1.sqlite").arg(QTest::currentDataTag()));
        auto pos = std::make_unique<selling::PosController>();
        pos->setSession(c->session.get());
        QTRY_VERIFY(pos->search()->productCount() > 0);
        QTRY_VERIFY(c->session->store()->isOnline());
        QSignalSpy finished(pos->checkout(), &selling::PosCheckoutController::saleFinished);
        const std::int64_t before = lastSaleId();

        // Any payment call from the counter would meet this fault and use it up.
        devserver::Fault watch;
        watch.path = "/api/v1/payments";
        watch.mode = devserver::FaultMode::Status;
        watch.status = 500;
        watch.remaining = 1;
        m_backEnd->server().faults().set(watch);
        devserver::Fault fault;
        fault.path = "/api/v1/sales";
        if (way == u"queued")
            fault.mode = devserver::FaultMode::DropBefore;
        else if (way == u"lost")
            fault.mode = devserver::FaultMode::DropAfter;
        else if (way == u"gone")
            fault.mode = devserver::FaultMode::Delay, fault.delayMs = 300;
        if (way != u"online")
            m_backEnd->server().faults().set(fault);

        teaInCheckout(*pos);
        // The method is credit, yet the received money is recorded with mode cash, as the payment
        // rows checked below show.
        pos->cart()->setPaymentMethod(QStringLiteral("credit"));
        pos->checkout()->setReceivedText(received);
        pos->checkout()->confirm();
        if (way == u"gone") {
            // The controller is destroyed with its sale still unanswered; the delayed request
            // still reaches the back end.
            pos.reset();
        } else {
            QVERIFY(finished.wait(10000));
            // Queued and lost both end as queued sales, so finished carries true for them and
            // false when online.
            QCOMPARE(finished.last().first().toBool(), way == u"queued" || way == u"lost");
        }
        // The sales fault is removed so that replays and later requests get through; the payments
        // fault stays armed until the end.
        m_backEnd->server().faults().remove("/api/v1/sales");
        if (way == u"queued" || way == u"lost") {
            // The queued payload must carry the money received as typed, so the replay records it.
            QCOMPARE(c->offline->queue()
                         .list()
                         .first()
                         .payload.value(QStringLiteral("amount_received"))
                         .toDouble(),
                     received.toDouble());
            QTRY_VERIFY_WITH_TIMEOUT(c->offline->queue().list().isEmpty(), 10000); // sent and removed
        }
        // The sale is the tenant's highest id; waiting for exactly one new id covers the replays
        // that arrive through sync.
        QTRY_COMPARE_WITH_TIMEOUT(lastSaleId(), before + 1, 10000);

        auto &db = m_backEnd->server().db();
        const std::int64_t saleId = lastSaleId();
        const auto sale = *devserver::sales::saleRecord(db, m_tenant, saleId);
        QCOMPARE(QString::fromStdString(sale["payment_status"].get<std::string>()), status);
        QCOMPARE(paiseOf(sale["amount_paid"].get<double>()), paid);
        // The payments linked to this sale: exactly one, with the amount paid, mode cash and the
        // note of the case.
        const auto payments = db.query(
            "SELECT amount_paise, payment_mode, notes FROM payments WHERE tenant_id = ? AND "
            "reference_type = 'sale' AND reference_id = ?",
            {m_tenant, saleId});
        QCOMPARE(payments.size(), std::size_t(1));
        QCOMPARE(qint64(payments.front().integer("amount_paise")), paid);
        QCOMPARE(payments.front().text("payment_mode"), std::string("cash"));
        QCOMPARE(QString::fromStdString(payments.front().text("notes")), note);

        // What the payments screen reads: the receivable shows the amount received.
        if (status != u"paid") {
            const auto open =
                devserver::payments::receivables(db, m_tenant, devserver::businessday::today());
            const auto row = std::find_if(
                open["data"].begin(), open["data"].end(),
                [&](const nlohmann::json &r) { return r["sale_id"] == std::to_string(saleId); });
            QVERIFY(row != open["data"].end());
            QCOMPARE(paiseOf((*row)["amount_paid"].get<double>()), paid);
            QCOMPARE(paiseOf((*row)["balance_due"].get<double>()), 10500 - paid);
        }
        const auto faults = m_backEnd->server().faults().list();
        // The payments fault still listed proves no request from the counter reached the payments
        // endpoint.
        QVERIFY(std::any_of(faults.begin(), faults.end(), [](const devserver::Fault &f) {
            return f.path == "/api/v1/payments";
        }));
        m_backEnd->clearFaults();
    }

    void aSaleInFlightKeepsItsDialogAndItsCart() {
        auto c = counter(QStringLiteral("inflight.sqlite"));
        selling::PosController &pos = c->pos;
        QTRY_VERIFY(pos.search()->productCount() > 0);
        QTRY_VERIFY(c->session->store()->isOnline());
        QSignalSpy notes(&pos, &selling::PosController::notify);
        // The session must outlive the sale, whatever the outcome of the checks.
        const auto settle = qScopeGuard([&] {
            (void)QTest::qWaitFor([&] { return !pos.checkout()->saving(); }, 10000);
            m_backEnd->clearFaults();
        });
        // Every sale request gets a 500 with a message, so the sale stays in flight until that
        // answer and then fails.
        m_backEnd->setFault("/api/v1/sales", devserver::FaultMode::Status, 500,
                            R"({"success":false,"message":"Database is busy"})");
        // The first product of the loaded list, then the tea through teaInCheckout: the cart holds
        // two lines before confirm.
        pos.addProduct(pos.search()->products().products().first().id);
        teaInCheckout(pos);
        pos.checkout()->confirm();
        QVERIFY(pos.checkout()->saving());
        const QString lineId = pos.cart()->cart().lines().first().id;
        // Everything a cashier could do to the dialog or the cart meanwhile.
        pos.checkout()->close();
        pos.reset();
        pos.requestClear();
        pos.escapePressed();
        pos.cart()->setLineQuantity(lineId, QStringLiteral("0"));
        pos.cart()->removeLine(lineId);
        pos.addProduct(
            pos.search()->products().findByBarcode(QString::fromLatin1(scannedBarcode))->id);
        QVERIFY(pos.checkout()->dialogOpen());
        // Still two lines and the first still at quantity 1, so none of the calls above changed
        // the cart.
        QCOMPARE(pos.cart()->count(), 2);
        QCOMPARE(pos.cart()->cart().lines().first().quantity, 1);
        QTRY_VERIFY(!pos.checkout()->saving());
        // The failure is shown where the sale can be tried again.
        QVERIFY(pos.checkout()->dialogOpen());
        QCOMPARE(pos.cart()->count(), 2);
        // The back end's message from the 500 answer is what the cashier sees, with the dialog
        // still open to try again.
        QCOMPARE(notes.last().first().toString(), QStringLiteral("Database is busy"));
    }

    void aLateScanNeverJoinsASaleInFlight() {
        auto c = counter(QStringLiteral("late-scan.sqlite"));
        selling::PosController &pos = c->pos;
        QTRY_VERIFY(pos.search()->productCount() > 0);
        QTRY_VERIFY(c->session->store()->isOnline());
        // Not in the list the screen loaded: its look-up asks the back end.
        createProduct("LATE-1", 20, 5, "8902222222229");
        QSignalSpy finished(pos.checkout(), &selling::PosCheckoutController::saleFinished);
        QSignalSpy notes(&pos, &selling::PosController::notify);
        devserver::Fault slow;
        slow.path = "/api/v1/sales";
        slow.mode = devserver::FaultMode::Delay;
        // The sale is held for 500 ms so that the late look-up answers while the sale is still
        // saving.
        slow.delayMs = 500;
        m_backEnd->server().faults().set(slow);
        const auto settle = qScopeGuard([&] {
            (void)QTest::qWaitFor([&] { return !pos.checkout()->saving(); }, 10000);
            m_backEnd->clearFaults();
        });
        const qint64 salesBefore = salesOnBackEnd();

        pos.scanner()->setAutoCheckout(true);
        // This scan is not in the loaded list and waits for the back end; the tea's scan next is
        // found at once and starts the automatic checkout.
        pos.scanner()->lookup().lookUp(QStringLiteral("8902222222229"));
        pos.scanner()->lookup().lookUp(QString::fromLatin1(scannedBarcode));
        QVERIFY(pos.checkout()->saving());
        QVERIFY(finished.wait(10000));
        // The late product's answer arrives during the sale and is refused, so no second automatic
        // checkout follows.
        QVERIFY(!pos.checkout()->saving()); // no second automatic checkout
        QCOMPARE(salesOnBackEnd(), salesBefore + 1);
        // The recorded sale has one item, the tea, so the late product never joined it.
        const auto items = (*devserver::sales::saleRecord(m_backEnd->server().db(), m_tenant,
                                                          lastSaleId()))["items"];
        QCOMPARE(items.size(), std::size_t(1));
        QCOMPARE(items[0]["product_sku"].get<std::string>(), std::string("TEA-1"));
        // The first notice is the refusal naming the late product, asking for it to be scanned
        // again.
        QCOMPARE(notes.first().first().toString(),
                 QStringLiteral("\"Item LATE-1\" was not added: a sale is being saved. Scan it "
                                "again."));
    }

    void theSearchIsEmptyAfterEveryAddition_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("a search result") << "result";
        QTest::newRow("a tile") << "tile";
        QTest::newRow("a scan") << "scan";
        QTest::newRow("the quick form") << "quick";
    }

    void theSearchIsEmptyAfterEveryAddition() {
        QFETCH(QString, how);
        auto c = counter(QStringLiteral("search-%1.sqlite").arg(how));
        selling::PosController &pos = c->pos;
        QTRY_VERIFY(pos.search()->productCount() > 0);
        // A scanner types its code into the search field before its burst is recognised.
        const QString code = QString::fromLatin1(scannedBarcode);
        pos.search()->setSearchText(code);
        QCOMPARE(pos.search()->results().count(), 1);
        const ProductRecord tea = *pos.search()->products().findByBarcode(code);
        // Four ways in: the search result, the tile (by id), the scanner look-up and the quick
        // form's productCreated signal.
        if (how == u"result")
            pos.addProduct(pos.search()->results().at(0).id);
        else if (how == u"tile")
            pos.addProduct(tea.id);
        else if (how == u"scan")
            pos.scanner()->lookup().lookUp(code);
        else
            emit pos.quickForm()->productCreated(productOnBackEnd("TEA-1"));
        QCOMPARE(pos.cart()->count(), 1);
        QCOMPARE(pos.search()->searchText(), QString());
        QVERIFY(pos.search()->results().isEmpty());
        // Products reload after the quick form and after every sale: still no drop-down, so an
        // Enter has nothing to add again.
        pos.search()->setProducts(pos.search()->products().products());
        QVERIFY(pos.search()->results().isEmpty());
    }

    // --- against a fake back end ----------------------------------------------------------------

    // While the back end has not answered, nothing the cashier does changes the sale: the dialog
    // stays, the cart keeps its lines, additions are refused with a word, and a second confirm
    // sends nothing. Once taken, the receipt shows it and the sold cart stays behind it.
    void aSaleWaitingForItsAnswerHoldsTheCounter() {
        // The fake holds each sale until the test answers it, so everything in between happens
        // while the sale is in flight.
        FakeCounter c(shelf());
        selling::PosController &pos = *c.pos;
        QSignalSpy finished(pos.checkout(), &selling::PosCheckoutController::saleFinished);
        // Counts mutation notices on the session; only the sale taken below should raise one.
        QSignalSpy mutations(c.session.mutations(), &core::MutationBus::mutated);
        c.inCheckout(QStringLiteral("tea"));
        pos.checkout()->confirm();
        QVERIFY(pos.checkout()->saving());
        QCOMPARE(c.backEnd->sales.size(), 1);
        const QJsonObject sale = c.backEnd->sales.first();
        QCOMPARE(sale.value("customer").toObject(),
                 (QJsonObject{{"name", "Ravi"}, {"phone", "9876543210"}}));
        QCOMPARE(sale.value("items").toArray().size(), 1);
        // The whole 105.00 was prefilled and sent as received.
        QCOMPARE(sale.value("amount_received"), QJsonValue(105));

        const QString lineId = pos.cart()->cart().lines().first().id;
        // Toasts from before are dropped, so only the refusals of the calls below are compared.
        c.toasts.clear();
        pos.cart()->setLineQuantity(lineId, QStringLiteral("3"));
        pos.cart()->setLinePrice(lineId, QStringLiteral("1"));
        pos.cart()->removeLine(lineId);
        pos.addProduct(QStringLiteral("butter"));
        pos.scanner()->lookup().lookUp(QStringLiteral("8902222222229"));
        pos.checkout()->close();
        pos.requestClear();
        pos.escapePressed();
        pos.reset();
        // A second confirm sends nothing: the fake still holds a single sale.
        pos.checkout()->confirm();
        QCOMPARE(c.backEnd->sales.size(), 1);
        QVERIFY(pos.checkout()->dialogOpen());
        QCOMPARE(pos.cart()->count(), 1);
        QCOMPARE(pos.cart()->cart().lines().first().quantity, 1);
        QCOMPARE(pos.cart()->total(), QStringLiteral("₹105.00"));
        QCOMPARE(pos.customer()->walkInName(), QStringLiteral("Ravi"));
        // The scanner's look-up is disabled while the sale is saving.
        QVERIFY(!pos.scanner()->lookup().enabled());
        // Only the two additions speak: adding by id asks to add the product once the sale is
        // done, scanning asks to scan again; the other calls are silent.
        QCOMPARE(c.toasts,
                 (QList<std::pair<QString, QString>>{
                     {"A sale is being saved: add \"Nandgaon Butter\" once it is done", "warning"},
                     {"\"Nandgaon Butter\" was not added: a sale is being saved. Scan it again.",
                      "warning"}}));

        // The fake now answers the held sale as taken, with a sale id and an invoice number.
        c.backEnd->saleAnswers.answer(
            {testing::Answer::Taken,
             QJsonObject{{"sale_id", "s-9"}, {"invoice", QJsonObject{{"invoice_number", "INV-9"}}}},
             {}});
        QVERIFY(!pos.checkout()->saving());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        documents::ReceiptDialogController *receipt = pos.checkout()->receipt();
        QVERIFY(receipt->isOpen());
        QCOMPARE(receipt->sale()->invoiceNumber, QStringLiteral("INV-9"));
        QCOMPARE(receipt->sale()->total, 105.0);
        QCOMPARE(receipt->sale()->customer->name, QStringLiteral("Ravi"));
        QVERIFY(!pos.checkout()->dialogOpen());
        QCOMPARE(c.lastToast(), QStringLiteral("Sale completed"));
        // Exactly one mutation notice for the sale, and one more product load because the sale
        // changed stock.
        QCOMPARE(mutations.size(), 1);
        QCOMPARE(c.backEnd->productLoads, 2); // stock changed with the sale

        // The sold cart is never sold or changed again; the next addition starts a new sale.
        pos.cart()->removeLine(lineId);
        QCOMPARE(pos.cart()->count(), 1);
        // A sold cart counts as no items, so opening checkout again is refused with that notice.
        pos.checkout()->open();
        QVERIFY(!pos.checkout()->dialogOpen());
        QCOMPARE(c.lastToast(), QStringLiteral("Add at least one item to complete sale"));
        // Adding a product replaces the sold cart with a new unlocked sale of that product and
        // clears the walk-in.
        pos.addProduct(QStringLiteral("butter"));
        QCOMPARE(pos.cart()->count(), 1);
        QCOMPARE(pos.cart()->cart().lines().first().product.id, QStringLiteral("butter"));
        QVERIFY(!pos.cart()->isLocked());
        QCOMPARE(pos.customer()->walkInName(), QString());
        // Closing the receipt leaves the new sale as it is (the counter was reset before).
        receipt->close();
        QCOMPARE(pos.cart()->count(), 0);
    }

    void theOutcomeOfASale_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("receipt");
        QTest::addColumn<int>("linesAfter");
        QTest::addColumn<bool>("dialogAfter");
        const int taken = testing::Answer::Taken;
        const int queued = testing::Answer::Queued;
        const int refused = testing::Answer::Refused;
        // Each row gives the fake's answer, the message it carries, the amount received, then the
        // expected toast and kind, whether the receipt opens, lines left and whether the dialog
        // stays.
        QTest::newRow("taken, paid") << taken << ""
                                     << "105.00"
                                     << "Sale completed"
                                     << "success" << true << 1 << false;
        // 50 received on 105.00 leaves 55.00 due, said in an info toast.
        QTest::newRow("taken, part paid") << taken << ""
                                          << "50"
                                          << "Sale saved — ₹55.00 due"
                                          << "info" << true << 1 << false;
        QTest::newRow("taken on credit") << taken << ""
                                         << "0"
                                         << "Sale saved — full amount due"
                                         << "info" << true << 1 << false;
        // Queued: no receipt, the cart is emptied and the dialog closes.
        QTest::newRow("queued") << queued << ""
                                << "105.00"
                                << "Sale queued for sync when online"
                                << "info" << false << 0 << false;
        // Refused: the message is shown as an error, the cart keeps its line and the dialog stays
        // for another try.
        QTest::newRow("refused") << refused << "Database is busy"
                                 << "105.00"
                                 << "Database is busy"
                                 << "error" << false << 1 << true;
        // Without a message, the refusal falls back to a general failure text.
        QTest::newRow("refused without a message") << refused << ""
                                                   << "105.00"
                                                   << "Failed to complete sale"
                                                   << "error" << false << 1 << true;
    }

    void theOutcomeOfASale() {
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(QString, received);
        QFETCH(QString, toast);
        QFETCH(QString, kind);
        QFETCH(bool, receipt);
        QFETCH(int, linesAfter);
        QFETCH(bool, dialogAfter);
        FakeCounter c(shelf());
        selling::PosController &pos = *c.pos;
        QSignalSpy finished(pos.checkout(), &selling::PosCheckoutController::saleFinished);
        c.inCheckout(QStringLiteral("tea"));
        pos.checkout()->setReceivedText(received);
        pos.checkout()->confirm();
        c.backEnd->saleAnswers.answer(
            {testing::Answer::Kind(answer), QJsonObject{{"sale_id", "s-1"}}, message});

        QVERIFY(!pos.checkout()->saving());
        QCOMPARE(c.toasts.last(), std::pair(toast, kind));
        QCOMPARE(pos.checkout()->receipt()->isOpen(), receipt);
        QCOMPARE(pos.cart()->count(), linesAfter);
        QCOMPARE(pos.checkout()->dialogOpen(), dialogAfter);
        // The cart is locked only when a receipt is open behind it.
        QCOMPARE(pos.cart()->isLocked(), receipt);
        if (answer == testing::Answer::Refused) {
            // Shown where it is tried again, as a new operation.
            QCOMPARE(finished.size(), 0);
            // Confirming again after a refusal sends a second sale with a new idempotency key, so
            // the back end treats it as a new operation.
            pos.checkout()->confirm();
            QCOMPARE(c.backEnd->sales.size(), 2);
            QVERIFY(c.backEnd->sales.at(1).value("idempotency_key") !=
                    c.backEnd->sales.at(0).value("idempotency_key"));
            // The second sale is answered too, so none is left held when the fake goes.
            c.backEnd->saleAnswers.answer({testing::Answer::Refused, {}, message});
        } else {
            QCOMPARE(finished.size(), 1);
            QCOMPARE(finished.first().first().toBool(), answer == testing::Answer::Queued);
        }
        // Queued, the counter starts afresh for the next walk-in.
        if (answer == testing::Answer::Queued)
            QCOMPARE(pos.customer()->walkInName(), QString());
    }

    // A batch past its expiry is sold only when the cashier says so: the back end's question is
    // shown in the checkout, "Sell Anyway" sends the same sale with the consent, "Back to Cart"
    // leaves the cart to be changed.
    void anExpiredBatchIsSoldOnlyWhenTheCashierSaysSo_data() {
        QTest::addColumn<bool>("sellAnyway");
        QTest::newRow("sold anyway") << true;
        QTest::newRow("back to the cart") << false;
    }

    void anExpiredBatchIsSoldOnlyWhenTheCashierSaysSo() {
        QFETCH(bool, sellAnyway);
        FakeCounter c(shelf());
        selling::PosController &pos = *c.pos;
        selling::PosCheckoutController &checkout = *pos.checkout();
        c.inCheckout(QStringLiteral("tea"));
        checkout.confirm();
        // The back end's own question is shown as given; the text is never built by the counter.
        const QString question = QStringLiteral(
            "Batch B7 of Chaimala Tea expired on 2026-12-01. Confirm to sell it anyway.");
        // A refusal with status 409 and code BATCH_EXPIRED, as opposed to a plain refusal.
        c.backEnd->saleAnswers.answer(
            {testing::Answer::Refused, {}, question, 409, QStringLiteral("BATCH_EXPIRED")});

        QCOMPARE(checkout.expiredQuestion(), question);
        QVERIFY(checkout.dialogOpen());
        // The question replaces the toast: nothing is said in a toast, and the first sale was sent
        // without allow_expired.
        QVERIFY(c.toasts.isEmpty());
        QVERIFY(!c.backEnd->sales.first().contains("allow_expired"));
        if (!sellAnyway) {
            // Keeping the batch back clears the question; the cart keeps its line and nothing more
            // is sent.
            checkout.keepExpiredBack();
            checkout.close();
            QCOMPARE(checkout.expiredQuestion(), QString());
            QVERIFY(!checkout.dialogOpen());
            QCOMPARE(pos.cart()->count(), 1);
            QCOMPARE(c.backEnd->sales.size(), 1);
            return;
        }
        // Selling anyway resends the same sale with allow_expired set and the same amount
        // received.
        checkout.sellExpired();
        QCOMPARE(c.backEnd->sales.size(), 2);
        const QJsonObject again = c.backEnd->sales.at(1);
        QCOMPARE(again.value("allow_expired"), QJsonValue(true));
        QCOMPARE(again.value("amount_received"), c.backEnd->sales.at(0).value("amount_received"));
        QCOMPARE(checkout.expiredQuestion(), QString());
        // The resent sale is taken like any other, with the receipt opening.
        c.backEnd->saleAnswers.answer({testing::Answer::Taken, QJsonObject{{"sale_id", "s-1"}}, {}});
        QCOMPARE(c.lastToast(), QStringLiteral("Sale completed"));
        QVERIFY(checkout.receipt()->isOpen());
    }

    // The counter's warehouse is a choice of this device for each shop: the warehouses screen
    // offers the shop's warehouses (main first), and this counter's sales name the chosen one;
    // the main warehouse, or a choice the shop no longer lists, sends none.
    void aCounterSellsFromItsOwnWarehouse() {
        FakeCounter c(shelf());
        core::SignedInUser cashier;
        cashier.id = QStringLiteral("7");
        cashier.tenantId = QStringLiteral("3");
        // The choice is kept per shop, under the tenant id of the signed-in user, so a user is set
        // before the service is added.
        c.session.store()->setCurrentUser(cashier);
        auto preferences = std::make_unique<documents::MemoryPreferences>();
        documents::MemoryPreferences *kept = preferences.get();
        c.session.addService(std::make_unique<stock::CounterWarehouse>(std::move(preferences)));

        stock::CounterWarehouseChoice choice;
        choice.setSession(&c.session);
        // Two warehouses, the main one listed second; the options put the main one first and mark
        // it in its label.
        choice.setWarehouses({{QStringLiteral("12"), QStringLiteral("Branch"), false},
                              {QStringLiteral("1"), QStringLiteral("Shop"), true}});
        QVERIFY(choice.shown());
        QCOMPARE(choice.options().first().toMap().value("label"), QVariant("Shop (main)"));
        QCOMPARE(choice.current(), QStringLiteral("1"));
        // Sells one tea, reads the warehouse id the sale sent, then answers it as queued so the
        // counter is free for the next sale.
        const auto sellTea = [&] {
            c.inCheckout(QStringLiteral("tea"));
            c.pos->checkout()->confirm();
            const QJsonObject sent = c.backEnd->sales.last();
            c.backEnd->saleAnswers.answer({testing::Answer::Queued, {}, {}});
            return sent.value("warehouse_id").toString();
        };
        // The main warehouse is the default and sends no warehouse id.
        QCOMPARE(sellTea(), QString());

        choice.choose(QStringLiteral("12"));
        QCOMPARE(choice.current(), QStringLiteral("12"));
        // Choosing keeps both the id and the name in the preferences under the shop's tenant id.
        QCOMPARE(kept->value(QStringLiteral("counter/3/warehouse_name")), QStringLiteral("Branch"));
        QCOMPARE(sellTea(), QStringLiteral("12"));

        // Another shop signed in on this device sells from its own main warehouse.
        cashier.tenantId = QStringLiteral("4");
        c.session.store()->setCurrentUser(cashier);
        QCOMPARE(sellTea(), QString());

        cashier.tenantId = QStringLiteral("3");
        c.session.store()->setCurrentUser(cashier);
        // Choosing the main warehouse again goes back to sending none.
        choice.choose(QStringLiteral("1"));
        QCOMPARE(sellTea(), QString());
        // A choice the shop no longer lists shows as the main warehouse.
        kept->setValue(QStringLiteral("counter/3/warehouse_id"), QStringLiteral("99"));
        QCOMPARE(choice.current(), QStringLiteral("1"));
        // With a single warehouse there is nothing to choose, so the choice is hidden.
        choice.setWarehouses({{QStringLiteral("1"), QStringLiteral("Shop"), true}});
        QVERIFY(!choice.shown());
    }

    // A counter that prints at once: the paid sale's receipt goes to the remembered printer and
    // the counter is empty for the next customer, with no dialog in between; without a printer
    // the receipt dialog shows as before, with the cart behind it.
    void aCounterThatPrintsAtOnceStartsTheNextSale_data() {
        QTest::addColumn<QStringList>("printers");
        QTest::addColumn<bool>("printed");
        // The remembered printer is either in the list of printers or absent from it.
        QTest::newRow("printer there") << QStringList{"TVS RP3160"} << true;
        QTest::newRow("printer gone") << QStringList{} << false;
    }

    void aCounterThatPrintsAtOnceStartsTheNextSale() {
        QFETCH(QStringList, printers);
        QFETCH(bool, printed);
        // A fake printer list that reports the given names and counts each print, always reporting
        // success.
        struct Printers final : documents::PrinterList {
            QStringList available;
            int count = 0;
            QStringList names() const override { return available; }
            bool print(const QString &, const documents::Document &) override {
                ++count;
                return true;
            }
        };
        auto list = std::make_unique<Printers>();
        list->available = printers;
        Printers *seen = list.get();
        auto printing = std::make_unique<documents::CounterPrinting>(
            std::make_unique<documents::MemoryPreferences>(), std::move(list));
        // The printer is remembered for a receipt format and printing at once is turned on before
        // the counter is built.
        printing->remember(QStringLiteral("thermal_80"), QStringLiteral("TVS RP3160"));
        printing->setPrintAtOnce(true);
        FakeCounter c(shelf(), 0, std::move(printing));
        selling::PosController &pos = *c.pos;
        QSignalSpy finished(pos.checkout(), &selling::PosCheckoutController::saleFinished);
        c.inCheckout(QStringLiteral("tea"));
        pos.checkout()->confirm();
        c.backEnd->saleAnswers.answer({testing::Answer::Taken, QJsonObject{{"sale_id", "s-1"}}, {}});

        QCOMPARE(finished.size(), 1);
        // With the printer there the receipt is printed once and the counter is emptied and
        // unlocked for the next walk-in; without it the receipt dialog opens with the locked cart
        // and the walk-in behind it.
        QCOMPARE(seen->count, printed ? 1 : 0);
        QCOMPARE(pos.checkout()->receipt()->isOpen(), !printed);
        QCOMPARE(pos.cart()->count(), printed ? 0 : 1);
        QCOMPARE(pos.cart()->isLocked(), !printed);
        QCOMPARE(pos.customer()->walkInName(), printed ? QString() : QStringLiteral("Ravi"));
        // Sale completed is said in either case, so the list is searched rather than its last
        // entry.
        QVERIFY(c.toasts.contains(std::pair(QStringLiteral("Sale completed"),
                                            QStringLiteral("success"))));
        // The next scan starts a sale of its own.
        pos.addProduct(QStringLiteral("butter"));
        QCOMPARE(pos.cart()->count(), 1);
        QCOMPARE(pos.cart()->cart().lines().first().product.id, QStringLiteral("butter"));
    }

    void productsLoadIntoTilesOrAToast_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("tiles");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("toast");
        // 13 products fill the 12 tiles, with a note pointing to the search for the rest.
        QTest::newRow("more than the tiles")
            << 13 << 0 << 12 << "Showing 12 of 13 products. Use search for more."
            << "";
        QTest::newRow("none") << 0 << 0 << 0 << "No products available"
                              << "";
        // A 401 while loading gives no tiles and a session-expired toast.
        QTest::newRow("session expired") << 3 << 401 << 0 << "No products available"
                                         << "Session expired. Please login again.";
        // A 500 gives no tiles and a connection toast.
        QTest::newRow("no answer") << 3 << 500 << 0 << "No products available"
                                   << "Failed to load products. Please check your connection.";
    }

    void productsLoadIntoTilesOrAToast() {
        QFETCH(int, count);
        QFETCH(int, failure);
        QFETCH(int, tiles);
        QFETCH(QString, note);
        QFETCH(QString, toast);
        QList<ProductRecord> products;
        // Product i has stock i, so product 0 has none, and the price is given as the text "12.5".
        for (int i = 0; i < count; ++i)
            products.append(ProductRecord::fromJson(QJsonObject{{"id", QString::number(i)},
                                                                {"name", "Item"},
                                                                {"selling_price", "12.5"},
                                                                {"current_stock", i}}));
        FakeCounter c(products, failure);
        const selling::PosSearchController &search = *c.pos->search();
        QCOMPARE(search.tiles().count(), tiles);
        QCOMPARE(search.tilesNote(), note);
        QCOMPARE(c.lastToast(), toast);
        if (!toast.isEmpty())
            QCOMPARE(c.toasts.last().second, QStringLiteral("error"));
        if (tiles > 1) {
            // The first has no stock: shown faded, not offered.
            QCOMPARE(search.tiles().value(0, QStringLiteral("disabled")), QVariant(true));
            QCOMPARE(search.tiles().value(1, QStringLiteral("disabled")), QVariant(false));
            QCOMPARE(search.tiles().value(1, QStringLiteral("price")),
                     QVariant(QStringLiteral("₹12.50")));
        }
    }

    // A code that neither the list nor the back end knows opens the quick form with the code
    // filled in; the scanner says so until the form is closed again.
    void aScanNobodyKnowsOpensTheQuickForm() {
        FakeCounter c(shelf());
        selling::PosController &pos = *c.pos;
        // A barcode the fake list does not hold, and the fake back end has no product for it
        // either.
        pos.scanner()->lookup().lookUp(QStringLiteral("4000000000006"));
        QVERIFY(pos.quickForm()->isOpen());
        QCOMPARE(pos.quickForm()->prefilledBarcode(), QStringLiteral("4000000000006"));
        QCOMPARE(c.toasts.last(), std::pair(QStringLiteral("No product found for barcode: "
                                                           "4000000000006"),
                                            QStringLiteral("warning")));
        QCOMPARE(pos.scanner()->status(), QStringLiteral("Not found"));
        QCOMPARE(pos.scanner()->tone(), QStringLiteral("error"));
        // The open quick form counts as a dialog, and the scanner's look-up stays off until it
        // closes.
        QVERIFY(pos.anyDialogOpen());
        QVERIFY(!pos.scanner()->lookup().enabled());
        pos.quickForm()->setOpen(false);
        QVERIFY(pos.scanner()->lookup().enabled());
    }

    // The screen may go while its sale is in flight: the answer reaches nobody.
    void theQuickFormsToastIsShownOnce() {
        auto c = counter(QStringLiteral("quick-toast.sqlite"));
        const auto screen = screenOf(*c);
        QVERIFY(screen);
        // The quick form's notice is sent once through its own signal; the screen's toast list
        // must get exactly one entry, not one per listener.
        emit screen->pos->quickForm()->notify(QStringLiteral("Product created"),
                                              QStringLiteral("success"));
        QCOMPARE(screen->toasts.count(), 1);
    }

    void theScreenGoesWhileItsSaleIsInFlight() {
        FakeCounter c(shelf());
        c.inCheckout(QStringLiteral("tea"));
        c.pos->checkout()->confirm();
        // The controller goes before its sale is answered; the answer that arrives afterwards
        // reaches no toast and only the one sale was sent.
        c.pos.reset();
        c.backEnd->saleAnswers.answer(
            {testing::Answer::Taken, QJsonObject{{"sale_id", "s-1"}}, {}});
        QCOMPARE(c.backEnd->sales.size(), 1);
        QVERIFY(c.toasts.isEmpty());
    }

    // --- the real screen -----------------------------------------------------------------------

    void thePriceFieldKeepsWhatIsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<QString>("lineTotal");
        // ₹45 at 5 % is 45 + 2.25 = 47.25.
        QTest::newRow("45") << "45" << qint64(4500) << "47.25";
        // ₹4.50 at 5 % is 0.225 of GST, rounded half up to 0.23: 4.73.
        QTest::newRow("4.5") << "4.5" << qint64(450) << "4.73";
        // ₹120.75 at 5 % is 6.0375 of GST, rounded to 6.04: 126.79.
        QTest::newRow("120.75") << "120.75" << qint64(12075) << "126.79";
    }

    void thePriceFieldKeepsWhatIsTyped() {
        QFETCH(QString, typed);
        QFETCH(qint64, price);
        QFETCH(QString, lineTotal);
        auto c = counter(QStringLiteral("price-%1.sqlite").arg(QTest::currentDataTag()));
        const auto screen = screenOf(*c);
        QVERIFY(screen);
        selling::PosController &pos = *screen->pos;
        pos.addProduct(
            pos.search()->products().findByBarcode(QString::fromLatin1(scannedBarcode))->id);
        // The line's price field exists only once the table has created the row's delegate.
        QTRY_VERIFY(screen->field("linePrice"));
        QQuickItem *field = screen->field("linePrice");
        QCOMPARE(field->property("text").toString(), QStringLiteral("100.00"));
        // The cashier selects the price and types over it.
        field->forceActiveFocus();
        // Selecting all first makes the typed keys replace the shown price rather than add to it.
        QMetaObject::invokeMethod(field, "selectAll");
        for (const QChar ch : typed)
            QTest::keyClick(screen->window, ch.toLatin1());
        // The field keeps the characters as typed, while the cart already holds the price in
        // paise.
        QCOMPARE(field->property("text").toString(), typed);
        const selling::CartLine line = pos.cart()->cart().lines().first();
        QCOMPARE(line.unitPrice, paise(price));
        QCOMPARE(pos.cart()->rows().value(0, QStringLiteral("lineTotal")),
                 QVariant(QStringLiteral("₹") + lineTotal));
        QCOMPARE(pos.cart()->total(), QStringLiteral("₹") + lineTotal);
        // The unit price sent in the payload is the typed price in rupees.
        QCOMPARE(pos::salePayload(QStringLiteral("k"), {}, pos.cart()->cart().lines(),
                                  QStringLiteral("cash"),
                                  pos::paidInFull(pos.cart()->totals().total), Money())
                     .value(QStringLiteral("items"))
                     .toArray()
                     .first()
                     .toObject()
                     .value(QStringLiteral("unit_price")),
                 QJsonValue(paise(price).rupees()));
        // Leaving the field shows the price the usual way.
        screen->field("posSearch")->forceActiveFocus();
        QCOMPARE(field->property("text").toString(), paise(price).text());
    }

    void escapeClearsTheSearchFirstAndAsksBeforeABigCart_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<Qt::Key>>("keys");
        QTest::addColumn<int>("linesAfter");
        QTest::addColumn<bool>("asking");
        const Qt::Key esc = Qt::Key_Escape;
        const Qt::Key enter = Qt::Key_Return;
        // With search text, the first Escape clears only the search; the two lines and the walk-in
        // stay.
        QTest::newRow("typing in the search") << 2 << "ta" << QList{esc} << 2 << false;
        // A single line is cleared by Escape at once, without asking.
        QTest::newRow("one line clears at once") << 1 << "" << QList{esc} << 0 << false;
        // Two lines or more ask before clearing.
        QTest::newRow("two lines ask") << 2 << "" << QList{esc} << 2 << true;
        // A second Escape dismisses the question and keeps the cart.
        QTest::newRow("Esc keeps the cart") << 2 << "" << QList{esc, esc} << 2 << false;
        // Enter on the question clears the cart.
        QTest::newRow("Enter clears") << 2 << "" << QList{esc, enter} << 0 << false;
        // Escape clears the search, the next one asks, Enter clears.
        QTest::newRow("search, then the cart") << 2 << "ta" << QList{esc, esc, enter} << 0 << false;
    }

    void escapeClearsTheSearchFirstAndAsksBeforeABigCart() {
        QFETCH(int, lines);
        QFETCH(QString, search);
        QFETCH(QList<Qt::Key>, keys);
        QFETCH(int, linesAfter);
        QFETCH(bool, asking);
        auto c = counter(QStringLiteral("esc-%1.sqlite").arg(QTest::currentDataTag()));
        const auto screen = screenOf(*c);
        QVERIFY(screen);
        selling::PosController &pos = *screen->pos;
        for (int i = 0; i < lines; ++i)
            pos.addProduct(pos.search()->products().products().at(i).id);
        // The walk-in name is cleared only with the cart, which the last check follows.
        pos.customer()->setWalkInName(QStringLiteral("Ravi"));
        QQuickItem *searchField = screen->field("posSearch");
        QVERIFY(searchField);
        // Keys go to whatever has focus, so the search field is focused before typing.
        searchField->forceActiveFocus();
        for (const QChar ch : search)
            QTest::keyClick(screen->window, ch.toLatin1());
        QCOMPARE(pos.search()->searchText(), search);
        screen->keys(keys);
        QCOMPARE(pos.cart()->count(), linesAfter);
        QCOMPARE(pos.clearConfirmOpen(), asking);
        QCOMPARE(pos.search()->searchText(), QString());
        QCOMPARE(searchField->property("text").toString(), QString());
        QCOMPARE(pos.customer()->walkInName(),
                 linesAfter == 0 ? QString() : QStringLiteral("Ravi"));
    }

    void aCartWithLinesIsAnOpenSale() {
        auto c = counter(QStringLiteral("sale-open.sqlite"));
        auto screen = screenOf(*c);
        QVERIFY(screen);
        selling::PosController &pos = *screen->pos;
        // The session's open-sale flag is set while the cart holds a line and cleared by a reset.
        QVERIFY(!c->session->saleOpen());
        pos.addProduct(pos.search()->products().products().at(0).id);
        QVERIFY(c->session->saleOpen());
        pos.reset();
        QVERIFY(!c->session->saleOpen());
        // Leaving the screen ends the sale's hold too.
        pos.addProduct(pos.search()->products().products().at(0).id);
        QVERIFY(c->session->saleOpen());
        // Destroying the screen clears the flag too, even with a line still in the cart.
        screen.reset();
        QVERIFY(!c->session->saleOpen());
    }

    // F12 with a walk-in's field missing says so and puts the keyboard in that field, so a
    // cashier fills it and presses F12 again without reaching for the mouse.
    void checkoutByKeyboardAsksForTheMissingField() {
        auto c = counter(QStringLiteral("keyboard-checkout.sqlite"));
        const auto screen = screenOf(*c);
        QVERIFY(screen);
        selling::PosController &pos = *screen->pos;
        QSignalSpy notes(&pos, &selling::PosController::notify);
        pos.addProduct(pos.search()->products().products().at(0).id);
        // Types the text key by key into whatever has focus.
        const auto type = [&](const QString &text) {
            for (const QChar ch : text)
                QTest::keyClick(screen->window, ch.toLatin1());
        };
        // F12 without a name says so and puts the focus in the name field.
        screen->keys({Qt::Key_F12});
        QCOMPARE(notes.last().first().toString(), QStringLiteral("Customer name is required"));
        QTRY_VERIFY(screen->field("posWalkInName")->hasActiveFocus());
        type(QStringLiteral("Ravi"));
        // With the name filled, F12 asks for the phone and moves the focus there.
        screen->keys({Qt::Key_F12});
        QCOMPARE(notes.last().first().toString(),
                 QStringLiteral("Customer phone number is required"));
        QTRY_VERIFY(screen->field("posWalkInPhone")->hasActiveFocus());
        type(QStringLiteral("9876543210"));
        // With both filled, F12 opens the checkout dialog with what was typed.
        screen->keys({Qt::Key_F12});
        QVERIFY(pos.checkout()->dialogOpen());
        QCOMPARE(pos.customer()->walkInName(), QStringLiteral("Ravi"));
        QCOMPARE(pos.customer()->walkInPhone(), QStringLiteral("9876543210"));
    }

    void aScanNeverConfirmsTheCheckout() {
        auto c = counter(QStringLiteral("guard.sqlite"));
        // This screen is loaded without a ToastCenter, unlike screenOf, and waits for exposure
        // before activating.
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
        QTRY_VERIFY(pos->search()->productCount() > 0);
        // TAVEL_POS_SHOTS=<folder> keeps pictures of the screen on the way, to look at.
        const QString shots = qEnvironmentVariable("TAVEL_POS_SHOTS");
        const auto shot = [&](const char *name) {
            if (shots.isEmpty())
                return;
            // A short wait lets the screen draw before it is grabbed.
            QTest::qWait(300);
            window->grabWindow().save(QStringLiteral("%1/%2.png").arg(shots, QLatin1String(name)));
        };
        shot("pos-tiles");
        pos->addProduct(
            pos->search()->products().findByBarcode(QString::fromLatin1(scannedBarcode))->id);
        pos->customer()->setWalkInName(QStringLiteral("Ravi"));
        pos->customer()->setWalkInPhone(QStringLiteral("9876543210"));
        // For the screenshots only: every other product, a discount, the clear question, then back
        // to a cart of one tea for the rest of the test.
        if (!shots.isEmpty()) {
            for (const auto &p : pos->search()->products().products())
                if (p.sku != u"TEA-1")
                    pos->addProduct(p.id);
            pos->cart()->setDiscountText(QStringLiteral("10"));
            shot("pos-cart");
            pos->requestClear();
            shot("pos-clear-confirm");
            pos->confirmClear();
            pos->addProduct(
                pos->search()->products().findByBarcode(QString::fromLatin1(scannedBarcode))->id);
            pos->customer()->setWalkInName(QStringLiteral("Ravi"));
            pos->customer()->setWalkInPhone(QStringLiteral("9876543210"));
        }
        pos->checkout()->open();
        // The checkout puts the focus in the amount received field, whose Input is two parents
        // above the focused item.
        QTRY_VERIFY(window->activeFocusItem() &&
                    window->activeFocusItem()->parentItem()->parentItem()->objectName() ==
                        QStringLiteral("amountReceived"));
        shot("pos-checkout-paid");
        // For the screenshots only: part paid, on credit, then back to cash with the full 105.00.
        if (!shots.isEmpty()) {
            pos->checkout()->setReceivedText(QStringLiteral("50"));
            shot("pos-checkout-partial");
            pos->checkout()->setReceivedText(QStringLiteral("0"));
            pos->cart()->setPaymentMethod(QStringLiteral("credit"));
            shot("pos-checkout-credit");
            pos->cart()->setPaymentMethod(QStringLiteral("cash"));
            pos->checkout()->setReceivedText(QStringLiteral("105.00"));
        }
        QSignalSpy finished(pos->checkout(), &selling::PosCheckoutController::saleFinished);

        // A scanner's burst while the amount is focused: its Enter must not confirm the sale,
        // and the amount keeps what the cashier had.
        QTest::keyClick(window, Qt::Key_End);
        for (const char key : QByteArray(scannedBarcode))
            QTest::keyClick(window, key);
        QTest::keyClick(window, Qt::Key_Return);
        // After the burst, no sale is finished or saving and the amount still reads 105.00.
        QTest::qWait(300);
        QVERIFY(finished.isEmpty());
        QVERIFY(!pos->checkout()->saving());
        QCOMPARE(pos->checkout()->receivedText(), QStringLiteral("105.00"));
        QVERIFY(pos->checkout()->dialogOpen());

        // The cashier's own Enter confirms.
        QTest::qWait(100);
        QTest::keyClick(window, Qt::Key_Return);
        // This Enter confirms, and the sale is taken by the back end, not queued.
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toBool(), false);
        QTRY_VERIFY(pos->checkout()->receiptOpen());
        shot("pos-receipt");
    }
};

// One test object runs every slot in order, starting with initTestCase, which sets up the back end
// the other slots share.
QTEST_MAIN(TestPos)
#include "tst_pos.moc"
