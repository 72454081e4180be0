// The bank screen itself against the local back end, driven by keyboard and mouse.

#include "admin/BankController.h"
#include "core/MemorySecretStore.h"
#include "core/Session.h"
#include "devserver/Db.h"
#include "support/LocalBackEnd.h"
#include "support/ScreenWindow.h"
#include "support/Steps.h"

#include <QCoroTask>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>

using tavel::admin::BankController;

class TestBankScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
    }

    // The whole screen against the local back end: the statement opened and chosen in the file
    // dialog by keyboard, then matched with a click.
    void aStatementImportedAndReconciledOnTheScreen() {
        tavel::testing::LocalBackEnd backEnd;
        auto &server = backEnd.server();
        const auto tenant = server.createTenant("Reconcile Shop");
        const QString owner = QStringLiteral("owner@reconcile.test");
        const QString password = QStringLiteral("Reconcile@Pass1");
        server.createUser(tenant, owner.toStdString(), password.toStdString(), "owner");
        // The sale paid by UPI that the statement's first credit pays in, and the shop's account.
        server.db().insert(
            "INSERT INTO sales (tenant_id, sale_number, invoice_number, financial_year, "
            "invoice_seq, sale_date, gst_type, subtotal_paise, gst_total_paise, cgst_paise, "
            "sgst_paise, igst_paise, "
            "total_paise, payment_method, payment_status, amount_paid_paise, created_at) VALUES "
            "(?, 'S-1', 'INV-0101', '2026-27', 1, '2026-11-01', 'intra', 125000, 0, 0, 0, "
            "0, 125000, 'upi', 'paid', 125000, '2026-11-01T10:00:00.000Z')",
            {tenant});
        server.db().insert("INSERT INTO payments (tenant_id, reference_type, reference_id, "
                           "amount_paise, payment_mode, payment_date, created_at) VALUES (?, "
                           "'sale', 1, 125000, "
                           "'upi', '2026-11-01', '2026-11-01T10:00:00.000Z')",
                           {tenant});
        server.db().insert("INSERT INTO bank_accounts (tenant_id, name, created_at) VALUES "
                           "(?, 'HDFC Current', '2026-10-30T10:00:00.000Z')",
                           {tenant});

        tavel::core::Session session(std::make_unique<tavel::core::MemorySecretStore>(),
                                     backEnd.baseUrl(), true);
        session.interfaceReady();
        QVERIFY(QCoro::waitFor(tavel::testing::signIn(&session.api(), owner, password)));

        tavel::testing::ScreenWindow shown(QStringLiteral("Tavel.Admin"),
                                           QStringLiteral("BankScreen"), &session);
        QVERIFY2(shown.window(), qPrintable(shown.error()));
        QVERIFY(shown.activate());
        QQuickWindow *window = shown.window();
        auto *screen = shown.find<BankController>();
        QVERIFY(screen);
        QTRY_COMPARE(screen->account(), QStringLiteral("HDFC Current"));
        QTRY_COMPARE(screen->total(), QStringLiteral("0"));

        auto *chooser = shown.find<QObject>(QStringLiteral("statementChooser"));
        QVERIFY(chooser);
        // Where the shop keeps its statements.
        chooser->setProperty(
            "currentFolder",
            QUrl::fromLocalFile(
                QFileInfo(QFINDTESTDATA("statements/current-account-comma.csv")).absolutePath()));
        QVERIFY(tavel::testing::tabTo(window, QStringLiteral("importStatement")));
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(chooser->property("visible").toBool());
        // The dialog lists the folder's three statements by name; the second is the one.
        QTRY_COMPARE(tavel::testing::focusedName(window), QStringLiteral("fileDialogDelegate0"));
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(screen->total(), QStringLiteral("5"));
        QCOMPARE(screen->reconcileText(), QStringLiteral("Auto-Reconcile (5)"));

        auto *reconcile = tavel::testing::findItem(window->contentItem(), u"autoReconcile");
        QVERIFY(reconcile);
        QTest::mouseClick(
            window, Qt::LeftButton, {},
            reconcile->mapToScene(QPointF(reconcile->width() / 2, reconcile->height() / 2))
                .toPoint());
        QTRY_COMPARE(screen->matched(), QStringLiteral("1"));
        QCOMPARE(screen->reconcileText(), QStringLiteral("Auto-Reconcile (4)"));
        QCOMPARE(
            server.db()
                .queryOne("SELECT COUNT(*) AS n FROM bank_transactions WHERE tenant_id = ? AND "
                          "match_status = 'matched' AND description LIKE 'UPI-RAVI%'",
                          {tenant})
                ->integer("n"),
            std::int64_t(1));
    }
};

QTEST_MAIN(TestBankScreen)
#include "tst_bank_screen.moc"
