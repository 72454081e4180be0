// The frame around the screens: routes drawn in it, the section error boundary, start-up.

#include "AppModules.h"

#include "core/MemorySecretStore.h"
#include "core/Session.h"
#include "core/TokenStore.h"
#include "host/QmlConfinement.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

using namespace tavel;

namespace {

int g_boundaryLogs = 0;
QtMessageHandler g_previous = nullptr;

void countBoundaryLogs(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (message.contains(u"[ErrorBoundary]"))
        ++g_boundaryLogs;
    g_previous(type, context, message);
}

} // namespace

class TestFrame : public QObject {
    Q_OBJECT

    QQmlEngine *m_engine = nullptr;

    std::unique_ptr<QQuickWindow> show(core::Session &session, const QVariantMap &sources = {}) {
        QQmlComponent component(m_engine);
        component.setData("import QtQuick\nimport Tavel.App\nimport Tavel.Core\n"
                          "Window { id: w; width: 1280; height: 800; visible: true\n"
                          "  required property Session session\n"
                          "  Interface { anchors.fill: parent; session: w.session;"
                          " toasts: null } }",
                          QUrl(QStringLiteral("qrc:/tavel/test-frame.qml")));
        session.setScreenSources(sources);
        std::unique_ptr<QObject> root(component.isReady()
                                          ? component.createWithInitialProperties(
                                                {{"session", QVariant::fromValue(&session)}})
                                          : nullptr);
        if (!root)
            qWarning() << component.errorString();
        return std::unique_ptr<QQuickWindow>(qobject_cast<QQuickWindow *>(root.release()));
    }

    static std::unique_ptr<core::Session> newSession(bool signedIn = true) {
        auto session = std::make_unique<core::Session>(std::make_unique<core::MemorySecretStore>(),
                                                       QStringLiteral("http://localhost:9"), true);
        if (signedIn) {
            QCoro::waitFor(session->tokens().setToken(QStringLiteral("token")));
            core::SignedInUser user;
            user.id = QStringLiteral("1");
            user.email = QStringLiteral("owner@shop.test");
            user.role = QStringLiteral("owner");
            session->store()->setCurrentUser(user);
        }
        return session;
    }

private slots:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        g_previous = qInstallMessageHandler(countBoundaryLogs);
        m_engine = new QQmlEngine(this);
        host::confineEngine(*m_engine);
    }

    void failingScreenShowsSectionErrorInContentOnly() {
        auto session = newSession();
        session->router()->navigate(QStringLiteral("/inventory"));
        g_boundaryLogs = 0;
        auto window = show(*session, {{"inventory", "qrc:/tavel/no-such-screen.qml"}});
        QVERIFY(window);
        auto *error = window->findChild<QQuickItem *>(QStringLiteral("sectionError"));
        QVERIFY(error);
        QTRY_VERIFY(error->isVisible());
        auto *title = window->findChild<QQuickItem *>(QStringLiteral("sectionErrorTitle"));
        QCOMPARE(title->property("text").toString(),
                 QStringLiteral("Inventory encountered an error"));
        QCOMPARE(g_boundaryLogs, 1);

        // "Try Again" draws the screen anew (it fails again here, and says so again).
        QMetaObject::invokeMethod(window->findChild<QObject *>(QStringLiteral("tryAgain")),
                                  "clicked");
        QTRY_COMPARE(g_boundaryLogs, 2);

        // Another screen draws normally in the same frame.
        session->router()->navigate(QStringLiteral("/sales"));
        QTRY_VERIFY(!error->isVisible());
    }

    void startUpStartsSyncOnceAndReadsPendingCount() {
        auto session = newSession();
        int syncStarts = 0;
        session->setHooks({[&] { ++syncStarts; }, [] { return 3; },
                           [] {
                               return false;
                           }});
        session->interfaceReady();
        session->interfaceReady();
        QCOMPARE(syncStarts, 1);
        QCOMPARE(session->store()->pendingSyncCount(), 3);
        QVERIFY(!session->store()->isOnline());
        QVERIFY(session->store()->lastSyncTime().isEmpty());
    }

    void withoutSignedInUserEveryScreenShowsLogin() {
        auto session = newSession(false);
        QCOMPARE(session->router()->path(), QStringLiteral("/login"));
        session->router()->navigate(QStringLiteral("/team"));
        QCOMPARE(session->router()->path(), QStringLiteral("/login"));
        auto window = show(*session);
        QVERIFY(window);
        QTRY_VERIFY(window->findChild<QObject *>(QStringLiteral("signIn")));
    }

    void signOutShowsLoginAndForgetsUser() {
        auto session = newSession();
        session->signOut();
        QCOMPARE(session->router()->path(), QStringLiteral("/login"));
        QVERIFY(!session->store()->signedIn());
    }
};

QTEST_MAIN(TestFrame)
#include "tst_frame.moc"
