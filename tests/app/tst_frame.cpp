// The frame around the screens: routes drawn in it, the section error boundary, start-up.

#include "AppModules.h"

#include "core/MemorySecretStore.h"
#include "core/Session.h"
#include "core/TokenStore.h"
#include "host/QmlConfinement.h"
#include "host/Shell.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

using namespace tavel;

namespace {

// Counts only section-level boundary logs, because the tag is matched with its opening bracket and
// so "[AppErrorBoundary]" lines are left out; each test resets it before it counts.
int g_boundaryLogs = 0;
// Collects every boundary log, section or whole-interface, because it matches the tag without its
// opening bracket; the tests read the first entry for its wording.
QStringList g_errorLogs;
// Set once in initTestCase; the handler below calls it on every message, so it must be installed
// there before any message is logged.
QtMessageHandler g_previous = nullptr;

void countBoundaryLogs(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (message.contains(u"[ErrorBoundary]"))
        ++g_boundaryLogs;
    // Without the bracket this also matches "[AppErrorBoundary]", so both kinds of boundary land
    // here.
    if (message.contains(u"ErrorBoundary]"))
        g_errorLogs << message;
    // Forwarding keeps every message printed as usual, so the handler only watches.
    g_previous(type, context, message);
}

/// Points the interface's own view at a file that does not exist, so that it cannot be built.
class BreakInterface : public QQmlAbstractUrlInterceptor {
public:
    // Only a QML file load of the interface's own view is redirected; every other URL and data
    // type passes unchanged, so just that one component fails to load, with a missing-file error.
    QUrl intercept(const QUrl &url, DataType type) override {
        if (type == QmlFile && url.path().endsWith(u"/Tavel/App/Interface.qml"))
            return QUrl(QStringLiteral("qrc:/tavel/missing/Interface.qml"));
        return url;
    }
};

} // namespace

class TestFrame : public QObject {
    Q_OBJECT

    QQmlEngine *m_engine = nullptr;

    // Builds a 1280×800 window holding the interface from inline QML on the shared, confined
    // engine. It returns null after logging the component's errors when the document cannot be
    // built; callers check that with QVERIFY.
    std::unique_ptr<QQuickWindow> show(core::Session &session, const QVariantMap &sources = {}) {
        QQmlComponent component(m_engine);
        component.setData("import QtQuick\nimport Tavel.App\nimport Tavel.Core\n"
                          "Window { id: w; width: 1280; height: 800; visible: true\n"
                          "  required property Session session\n"
                          "  Interface { anchors.fill: parent; session: w.session;"
                          " toasts: null } }",
                          QUrl(QStringLiteral("qrc:/tavel/test-frame.qml")));
        // Screen sources go onto the session before the window exists, so the first screen drawn
        // already uses them; the default empty map leaves the session's sources empty.
        session.setScreenSources(sources);
        // The inline window declares the session as required, so it must be passed as an initial
        // property or creation fails.
        std::unique_ptr<QObject> root(component.isReady()
                                          ? component.createWithInitialProperties(
                                                {{"session", QVariant::fromValue(&session)}})
                                          : nullptr);
        if (!root)
            qWarning() << component.errorString();
        // qobject_cast gives null when the root is not a QQuickWindow.
        return std::unique_ptr<QQuickWindow>(qobject_cast<QQuickWindow *>(root.release()));
    }

    // With signedIn a token and an owner user are stored, so the router allows screens other than
    // login; with false, neither is set and the session starts at the login route.
    static std::unique_ptr<core::Session> newSession(bool signedIn = true) {
        auto session = std::make_unique<core::Session>(std::make_unique<core::MemorySecretStore>(),
                                                       QStringLiteral("http://localhost:9"), true);
        if (signedIn) {
            // waitFor runs the token write to completion here, so the token is stored before the
            // user is set.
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
        // Installed before any QML is created, so every boundary log from every test passes
        // through the counting handler.
        g_previous = qInstallMessageHandler(countBoundaryLogs);
        // Parented to the test object, the shared engine is deleted with it.
        m_engine = new QQmlEngine(this);
        host::confineEngine(*m_engine);
    }

    void failingScreenShowsSectionErrorInContentOnly() {
        auto session = newSession();
        // The route is chosen before the window exists, so the failing screen is the first one
        // drawn.
        session->router()->navigate(QStringLiteral("/inventory"));
        g_boundaryLogs = 0;
        g_errorLogs.clear();
        // The inventory screen is pointed at a resource that does not exist, so only that section
        // fails to build.
        auto window = show(*session, {{"inventory", "qrc:/tavel/no-such-screen.qml"}});
        QVERIFY(window);
        auto *error = window->findChild<QQuickItem *>(QStringLiteral("sectionError"));
        QVERIFY(error);
        QTRY_VERIFY(error->isVisible());
        auto *title = window->findChild<QQuickItem *>(QStringLiteral("sectionErrorTitle"));
        QCOMPARE(title->property("text").toString(),
                 QStringLiteral("Inventory encountered an error"));
        // Exactly one section log shows the failure was logged once and did not reach the
        // whole-interface boundary.
        QCOMPARE(g_boundaryLogs, 1);
        // The log says what went wrong, not only where.
        QVERIFY2(g_errorLogs.first().contains(u"Inventory") &&
                     g_errorLogs.first().contains(u"No such file or directory"),
                 qPrintable(g_errorLogs.first()));

        // "Try Again" draws the screen anew (it fails again here, and says so again).
        QMetaObject::invokeMethod(window->findChild<QObject *>(QStringLiteral("tryAgain")),
                                  "clicked");
        // A second log within the polling timeout shows Try Again rebuilt the screen rather than
        // keeping the old error.
        QTRY_COMPARE(g_boundaryLogs, 2);

        // Another screen draws normally in the same frame.
        session->router()->navigate(QStringLiteral("/sales"));
        // The same error item hides on another route, so the boundary covers one section and not
        // the whole frame.
        QTRY_VERIFY(!error->isVisible());
    }

    // Uses its own engine so the redirecting interceptor never touches the shared engine the other
    // tests use.
    void interfaceThatCannotBeBuiltShowsItsFailure() {
        BreakInterface breaker; // outlives the engine, which does not own it
        QQmlEngine engine;
        host::confineEngine(engine);
        engine.addUrlInterceptor(&breaker);
        auto session = newSession();
        host::Shell shell(engine);
        g_errorLogs.clear();
        // Creating the windows still succeeds; the broken view is caught inside the scene and
        // shown as an error message.
        QVERIFY(shell.createWindows(app::mainSceneUrl(),
                                    {{"session", QVariant::fromValue(session.get())},
                                     {"toasts", QVariant::fromValue<QObject *>(nullptr)}}));
        QQuickWindow *main = shell.mainWindow();
        auto *message = main->findChild<QQuickItem *>(QStringLiteral("errorMessage"));
        QVERIFY(message);
        QTRY_VERIFY(message->isVisible());
        const QString text = message->property("text").toString();
        QVERIFY2(text.contains(u"Interface.qml") && text.contains(u"No such file or directory"),
                 qPrintable(text));
        QCOMPARE(main->findChild<QQuickItem *>(QStringLiteral("errorHeading"))
                     ->property("text")
                     .toString(),
                 QStringLiteral("Something went wrong"));
        // One entry only: the whole-interface boundary logged it, and no section boundary added a
        // line.
        QCOMPARE(g_errorLogs.size(), 1);
        QVERIFY2(g_errorLogs.first().contains(u"[AppErrorBoundary] Render crash:") &&
                     g_errorLogs.first().contains(text),
                 qPrintable(g_errorLogs.first()));
    }

    void startUpStartsSyncOnceAndReadsPendingCount() {
        auto session = newSession();
        int syncStarts = 0;
        // The three hooks are counted as sync starts, give a pending count of 3, and return false,
        // after which the store reports offline.
        session->setHooks({[&] { ++syncStarts; }, [] { return 3; },
                           [] {
                               return false;
                           }});
        session->interfaceReady();
        // A second call must not start sync again: the count stays at 1.
        session->interfaceReady();
        QCOMPARE(syncStarts, 1);
        QCOMPARE(session->store()->pendingSyncCount(), 3);
        QVERIFY(!session->store()->isOnline());
        // No sync has finished, so no last-sync time is recorded.
        QVERIFY(session->store()->lastSyncTime().isEmpty());
    }

    void withoutSignedInUserEveryScreenShowsLogin() {
        auto session = newSession(false);
        // A session without a user starts on the login route, and a navigation to another route is
        // turned back to it.
        QCOMPARE(session->router()->path(), QStringLiteral("/login"));
        session->router()->navigate(QStringLiteral("/team"));
        QCOMPARE(session->router()->path(), QStringLiteral("/login"));
        auto window = show(*session);
        QVERIFY(window);
        QTRY_VERIFY(window->findChild<QObject *>(QStringLiteral("signIn")));
    }

    void signOutShowsLoginAndForgetsUser() {
        auto session = newSession();
        // Signing out moves the router to login and drops the stored user.
        session->signOut();
        QCOMPARE(session->router()->path(), QStringLiteral("/login"));
        QVERIFY(!session->store()->signedIn());
    }
};

QTEST_MAIN(TestFrame)
#include "tst_frame.moc"
