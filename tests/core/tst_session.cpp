#include "core/AppStore.h"
#include "core/MemorySecretStore.h"
#include "core/MutationBus.h"
#include "core/NavigationModel.h"
#include "core/Router.h"
#include "core/Session.h"

#include <QSignalSpy>
#include <memory>
#include <QTest>

using namespace tavel::core;

class TestSession : public QObject {
    Q_OBJECT

private slots:
    void storeWakesOnlyTheChangedField() {
        AppStore store(true);
        QSignalSpy online(&store, &AppStore::isOnlineChanged);
        QSignalSpy pending(&store, &AppStore::pendingSyncCountChanged);
        store.setPendingSyncCount(3);
        store.setPendingSyncCount(3); // same value: nobody is woken
        QCOMPARE(pending.size(), 1);
        QCOMPARE(online.size(), 0);
        store.setOnline(false);
        QCOMPARE(online.size(), 1);
        QCOMPARE(pending.size(), 1);
    }

    void logoutIsOneUpdateOfThreeFields() {
        AppStore store;
        SignedInUser user;
        user.email = QStringLiteral("owner@shop.test");
        store.setCurrentUser(user);
        store.setTenantContext(QJsonObject{{"tenant_name", "Shop"}});
        store.setTenantSettings(QJsonObject{{"business_name", "Shop"}});
        store.setPendingSyncCount(2);
        QSignalSpy changed(&store, &AppStore::changed);
        store.logout();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().value<AppStore::Fields>(),
                 AppStore::CurrentUser | AppStore::TenantContext | AppStore::TenantSettings);
        QVERIFY(!store.currentUser() && !store.tenantContext() && !store.tenantSettings());
        QCOMPARE(store.pendingSyncCount(), 2);
    }

    void mutationListenersRunInOrderAndCanBeRemoved() {
        MutationBus bus;
        QStringList calls;
        auto removeFirst = bus.onMutation([&](const QString &kind) { calls << "a:" + kind; });
        bus.onMutation([&](const QString &kind) { calls << "b:" + kind; });
        bus.emitMutation(QStringLiteral("sale"));
        removeFirst();
        removeFirst(); // a second removal does nothing
        bus.emitMutation(QStringLiteral("return"));
        QCOMPARE(calls, (QStringList{"a:sale", "b:sale", "b:return"}));
    }

    void routes_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("framed");
        QTest::newRow("root") << "/"
                              << "/pos"
                              << "POS" << true;
        QTest::newRow("unknown") << "/nowhere"
                                 << "/pos"
                                 << "POS" << true;
        QTest::newRow("trailing slash") << "/sales/"
                                        << "/pos"
                                        << "POS" << true;
        QTest::newRow("login") << "/login"
                               << "/login"
                               << "" << false;
        QTest::newRow("gstr1") << "/reports/gstr1"
                               << "/reports/gstr1"
                               << "GSTR Export" << true;
        QTest::newRow("ledger") << "/party-ledger/customer/42"
                                << "/party-ledger/customer/42"
                                << "Party Ledger" << true;
        QTest::newRow("ledger without id") << "/party-ledger/customer"
                                           << "/pos"
                                           << "POS" << true;
        QTest::newRow("team") << "/team"
                              << "/team"
                              << "Team" << true;
    }

    void routes() {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        QFETCH(QString, section);
        QFETCH(bool, framed);
        Router router(path);
        QCOMPARE(router.path(), shown);
        QCOMPARE(router.section(), section);
        QCOMPARE(router.framed(), framed);
    }

    void routeParameters() {
        Router router(QStringLiteral("/party-ledger/customer/42"));
        QCOMPARE(router.params().value("partyType").toString(), QStringLiteral("customer"));
        QCOMPARE(router.params().value("partyId").toString(), QStringLiteral("42"));
    }

    void redirectsReplaceTheHistoryEntry() {
        Router router(QStringLiteral("/"));
        QCOMPARE(router.history(), QStringList{"/pos"});
        router.navigate(QStringLiteral("/sales"));
        router.navigate(QStringLiteral("/no-such-screen"));
        QCOMPARE(router.history(), (QStringList{"/pos", "/sales", "/pos"}));
        router.replace(QStringLiteral("/login"));
        QCOMPARE(router.history(), (QStringList{"/pos", "/sales", "/login"}));
        router.back();
        QCOMPARE(router.path(), QStringLiteral("/sales"));
    }

    void aLeaveGuardHoldsNavigationUntilAnswered() {
        Router router(QStringLiteral("/purchases"));
        router.navigate(QStringLiteral("/suppliers"));
        bool holding = true;
        auto owner = std::make_unique<QObject>();
        router.setLeaveGuard(owner.get(), {[&holding] { return holding; }, "T", "X"});

        router.navigate(QStringLiteral("/pos"));
        QVERIFY(router.leaveAsked());
        QCOMPARE(router.leaveTitle(), QStringLiteral("T"));
        QCOMPARE(router.path(), QStringLiteral("/suppliers"));
        router.stay();
        QVERIFY(!router.leaveAsked());
        QCOMPARE(router.path(), QStringLiteral("/suppliers"));

        router.back(); // back waits too, and goes once answered
        QVERIFY(router.leaveAsked());
        router.confirmLeave();
        QCOMPARE(router.path(), QStringLiteral("/purchases"));
        QVERIFY(!router.leaveAsked());
        router.navigate(QStringLiteral("/sales")); // the answered guard is gone
        QCOMPARE(router.path(), QStringLiteral("/sales"));

        router.setLeaveGuard(owner.get(), {[&holding] { return holding; }, "T", "X"});
        router.navigate(QStringLiteral("/pos"));
        router.replace(QStringLiteral("/login")); // a redirect does not wait and ends the question
        QVERIFY(!router.leaveAsked());
        QCOMPARE(router.path(), QStringLiteral("/login"));

        router.navigateNow(QStringLiteral("/sales"));
        QCOMPARE(router.path(), QStringLiteral("/sales"));
        holding = false; // nothing held: no question
        router.navigate(QStringLiteral("/pos"));
        QCOMPARE(router.path(), QStringLiteral("/pos"));
        holding = true;
        owner.reset(); // the guard lapses with its owner
        router.navigate(QStringLiteral("/sales"));
        QCOMPARE(router.path(), QStringLiteral("/sales"));
    }

    void activeEntry_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("active");
        QTest::newRow("same") << "/reports"
                              << "/reports" << true;
        QTest::newRow("below") << "/reports"
                               << "/reports/gstr1" << true;
        QTest::newRow("longer name") << "/reports"
                                     << "/reportsx" << false;
        QTest::newRow("other") << "/pos"
                               << "/sales" << false;
    }

    void activeEntry() {
        QFETCH(QString, entry);
        QFETCH(QString, current);
        QFETCH(bool, active);
        QCOMPARE(isActivePath(entry, current), active);
    }

    void sidebarShowsPermittedEntries() {
        Router router(QStringLiteral("/reports/gstr1"));
        NavigationModel navigation(router);
        const auto &rows = navigation.rows();
        const auto at = [&](int row, const char *key) {
            return rows.value(row, key);
        };
        QCOMPARE(rows.count(), 15); // no permission check yet: everything shows
        const QStringList staff{"sales:create", "sales:view"};
        navigation.setPermissionCheck([&](const QString &p) { return staff.contains(p); });
        QStringList labels;
        for (int row = 0; row < rows.count(); ++row)
            labels << at(row, "label").toString();
        QCOMPARE(labels, (QStringList{"POS", "Sales History", "Inventory", "Integrations"}));

        navigation.setPermissionCheck({});
        QStringList active;
        for (int row = 0; row < rows.count(); ++row)
            if (at(row, "active").toBool())
                active << at(row, "label").toString();
        QCOMPARE(active, QStringList{"Reports"});
        QVERIFY(!navigation.settingsActive());
        router.navigate(QStringLiteral("/settings"));
        QVERIFY(navigation.settingsActive());
    }

    void failureTextsNeverCarryTheToken() {
        Session session(std::make_unique<MemorySecretStore>(), QStringLiteral("http://localhost:9"),
                        true);
        QCoro::waitFor(session.tokens().setToken(QStringLiteral("s3cr3t-t0ken")));
        QCOMPARE(session.reportable(QStringLiteral(
                     "  qrc:/x.qml:4: Error: bad header Bearer s3cr3t-t0ken for s3cr3t-t0ken\n")),
                 QStringLiteral("qrc:/x.qml:4: Error: bad header Bearer [token] for [token]"));
        QCOMPARE(session.reportable(QStringLiteral(" \n")), QString());
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
