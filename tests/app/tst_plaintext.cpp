// Names that come from the back end or from a user are drawn as they are written on every
// screen: a product, customer or business called "<b>…</b>" or "<img src=…>" is neither set in
// bold nor fetched.

#include "AppModules.h"

#include "core/MemorySecretStore.h"
#include "core/Session.h"
#include "host/QmlConfinement.h"
#include "offline/NetworkFlag.h"
#include "offline/OfflineServices.h"
#include "selling/PosController.h"
#include "ui/ToastCenter.h"

#include "devserver/routes/Customers.h"
#include "devserver/routes/Sales.h"
#include "devserver/routes/Stock.h"
#include "support/LocalBackEnd.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tavel;

namespace {

// Each value below holds a '<', so markupShown picks up every text that shows it; had any of them
// been drawn as rich text, its tags would be rendered and the image fetched.
const QString productName = QStringLiteral("<img src=https://example.com/t.png>Tea");
const QString productSku = QStringLiteral("<i>TEA</i>-1");
const QString customerName = QStringLiteral("<b>Meera</b> Joshi");
const QString businessName = QStringLiteral("<h1>Sharma</h1> Stores");
const QString email = QStringLiteral("<b>owner</b>@shop.test");
const QString toast = QStringLiteral("Saved <b>Tea</b>");

/// Every text item drawn in the window, popups and view delegates included.
QList<QQuickItem *> texts(QQuickWindow *window) {
    QList<QQuickItem *> found;
    QList<QQuickItem *> pending{window->contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        // isVisible is the effective visibility, so texts under a hidden parent are left out too.
        if (item->inherits("QQuickText") && item->isVisible())
            found << item;
        pending << item->childItems();
    }
    return found;
}

} // namespace

class TestPlainText : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::LocalBackEnd> m_backEnd;
    // Issued for the owner in initTestCase and set into the session in the test, so the screens
    // load data from the local back end.
    std::string m_token;
    // Holds the offline queue database; the directory is removed with the test object.
    QTemporaryDir m_dir;

    /// Checks that every text holding markup in the window is plain text and returns those
    /// texts.
    static QStringList markupShown(QQuickWindow *window, bool *allPlain) {
        // Only texts containing '<' are gathered, and each of them must be plain text. The default
        // AutoText fails as well, since only 0 passes. All gathered texts are returned, plain or
        // not, so the caller can also check which values reached the screen.
        QStringList shown;
        *allPlain = true;
        for (QQuickItem *item : texts(window)) {
            const QString text = item->property("text").toString();
            if (!text.contains(u'<'))
                continue;
            shown.append(text);
            if (item->property("textFormat").toInt() != 0) { // Text.PlainText
                // The parent's class name helps find the delegate that draws the text.
                qWarning().noquote() << text << "is drawn as rich text in"
                                     << item->parentItem()->metaObject()->className();
                *allPlain = false;
            }
        }
        return shown;
    }

private slots:
    // Seeds the back end with a business, a product, a customer and an unpaid sale whose names all
    // carry markup, so the counter and the payments screen have such text to draw.
    void initTestCase() {
        // Test mode keeps any files the session writes in standard locations apart from the user's
        // own.
        QStandardPaths::setTestModeEnabled(true);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QVERIFY(m_dir.isValid());
        m_backEnd = std::make_unique<testing::LocalBackEnd>();
        auto &server = m_backEnd->server();
        const auto tenant = server.createTenant(businessName.toStdString());
        const auto owner = server.createUser(tenant, "owner@plain.test", "Pw@1", "owner");
        m_token = server.issueToken(owner);
        devserver::stock::NewProduct tea;
        tea.sku = productSku.toStdString();
        tea.name = productName.toStdString();
        tea.gstRate = 5;
        tea.sellingPrice = 100;
        tea.openingStock = 20;
        const auto product = devserver::stock::createProduct(server.db(), tenant, tea);
        devserver::customers::NewCustomer meera;
        meera.name = customerName.toStdString();
        meera.phone = "9822012345";
        devserver::sales::NewSale sale;
        sale.customer.id = devserver::customers::createCustomer(server.db(), tenant, meera);
        sale.items = {{product, 1, 100.0}};
        // Left unpaid, the sale leaves the customer owing, which is what puts them on the payments
        // screen.
        sale.paidInFull = false;
        devserver::sales::recordSale(server.db(), tenant, owner, sale, "plain-credit-1");
    }

    // Stops the local back end at the end of the case.
    void cleanupTestCase() { m_backEnd.reset(); }

    void screensShowBackEndAndUserTextsAsWritten() {
        core::Session session(std::make_unique<core::MemorySecretStore>(), m_backEnd->baseUrl(),
                              true);
        // The real screen sources are used, so the screens checked are the ones the program draws.
        session.setScreenSources(app::screenSources());
        QCoro::waitFor(session.tokens().setToken(QString::fromStdString(m_token)));
        session.addService(std::make_unique<offline::OfflineServices>(
            session, std::make_unique<offline::ManualNetworkFlag>(true),
            m_dir.filePath(QStringLiteral("queue.sqlite"))));
        core::SignedInUser user;
        user.id = QStringLiteral("1");
        // The user's email and business name carry markup too, so the frame's own texts are
        // checked as well as the screens'.
        user.email = email;
        user.tenantName = businessName;
        user.role = QStringLiteral("owner");
        session.store()->setCurrentUser(user);
        ui::ToastCenter toasts;
        // A one-minute lifetime keeps the toast on screen through the waits below, so it is still
        // there when the texts are read.
        toasts.setLifetimeMs(60'000);

        QQmlEngine engine;
        host::confineEngine(engine);
        QQmlComponent component(&engine);
        // This window also requires a toast center, so Tavel.Ui is imported for its type.
        component.setData("import QtQuick\nimport Tavel.App\nimport Tavel.Core\nimport Tavel.Ui\n"
                          "Window { id: w; width: 1280; height: 800; visible: true\n"
                          "  required property Session session\n"
                          "  required property ToastCenter toasts\n"
                          "  Interface { anchors.fill: parent; session: w.session;"
                          " toasts: w.toasts } }",
                          QUrl(QStringLiteral("qrc:/tavel/test-plain-text.qml")));
        // Navigating before creation makes the counter the first screen drawn.
        session.router()->navigate(QStringLiteral("/pos"));
        std::unique_ptr<QObject> root(
            component.createWithInitialProperties({{"session", QVariant::fromValue(&session)},
                                                   {"toasts", QVariant::fromValue(&toasts)}}));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY2(window, qPrintable(component.errorString()));
        // Waiting for exposure lets the window lay out and show its items before the texts are
        // read.
        QVERIFY(QTest::qWaitForWindowExposed(window));

        // The counter: a tile, a search result, a cart line, the chosen customer and the picker.
        selling::PosController *pos = nullptr;
        // The counter's controller exists only once the screen has loaded, so it is polled; the
        // assignment in the condition keeps the pointer found.
        QTRY_VERIFY((pos = root->findChild<selling::PosController *>()));
        QTRY_VERIFY(pos->search()->productCount() > 0);
        pos->search()->setSearchText(QStringLiteral("tea"));
        // Adding the first search result puts a cart line on the counter, which draws the
        // product's name and SKU once more.
        pos->addProduct(pos->search()->products().products().first().id);
        QTRY_VERIFY(!pos->customer()->customers().isEmpty());
        // Only one customer exists, so index 0 is the one with the markup name.
        pos->customer()->choose(0);
        toasts.show(toast, QStringLiteral("success"));
        // A short wait lets bindings and delegates catch up with the changes before the texts are
        // read.
        QTest::qWait(100);
        bool allPlain = false;
        QStringList shown = markupShown(window, &allPlain);
        // filter() matches substrings, so a text such as "SKU: " followed by the SKU still counts.
        for (const QString &text :
             {productName, productSku, customerName, businessName, email, toast})
            QVERIFY2(!shown.filter(text).isEmpty(), qPrintable(text + " is not on the counter"));
        QVERIFY(allPlain);

        pos->customer()->setPickerOpen(true);
        QTest::qWait(100);
        // Counts the customer's name before the picker opens, so the check below proves the picker
        // itself drew it.
        const qsizetype chosenOnly = shown.filter(customerName).size();
        shown = markupShown(window, &allPlain);
        QVERIFY2(shown.filter(customerName).size() > chosenOnly, "the picker shows no customer");
        QVERIFY(allPlain);
        // The picker is closed before leaving the counter.
        pos->customer()->setPickerOpen(false);

        // The payments: the customer who owes.
        session.router()->navigate(QStringLiteral("/payments"));
        // Polled, because the payments screen loads its data after the navigation.
        QTRY_VERIFY(!markupShown(window, &allPlain).filter(customerName).isEmpty());
        QVERIFY(allPlain);
    }
};

QTEST_MAIN(TestPlainText)
#include "tst_plaintext.moc"
