// Loads the whole interface offscreen, as the program does at start-up, and fails on any QML
// warning or creation failure.

#include "AppModules.h"

#include "host/QmlConfinement.h"
#include "host/Shell.h"

#include <QQmlEngine>
#include <QQuickStyle>
#include <QStandardPaths>
#include <QTest>

namespace {

// Cleared before each test by init(), so each test sees only its own warnings.
QStringList g_warnings;
QtMessageHandler g_previous = nullptr;

// Platform chatter of the offscreen plugin, not the interface's.
bool isPlatformNoise(const QString &message) {
    // Both texts come from the offscreen platform plugin and not from the interface.
    return message.contains(u"XDG_RUNTIME_DIR") || message.contains(u"does not support raise()");
}

void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    // Warnings, criticals and fatals are kept; debug and info are not.
    if (type != QtDebugMsg && type != QtInfoMsg && !isPlatformNoise(message))
        g_warnings << message;
    g_previous(type, context, message);
}

} // namespace

class TestSmoke : public QObject {
    Q_OBJECT

private slots:
    // The handler is installed before any window is created, so warnings from loading are caught
    // too.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        g_previous = qInstallMessageHandler(collectWarnings);
    }

    void init() { g_warnings.clear(); }

    void startsWithSplashThenHandsOverToMain() {
        QQmlEngine engine;
        tavel::host::confineEngine(engine);
        tavel::host::Shell shell(engine);
        // sceneProperties gets the shell, so the scene can ask it for the hand-over.
        QVERIFY(
            shell.createWindows(tavel::app::mainSceneUrl(), tavel::app::sceneProperties(&shell)));

        QQuickWindow *splash = shell.splashWindow();
        QQuickWindow *main = shell.mainWindow();
        // Until the hand-over the splash is shown and the main window is still hidden.
        QVERIFY(splash->isVisible());
        QVERIFY(!main->isVisible());
        QCOMPARE(splash->size(), QSize(480, 360));
        QVERIFY(splash->flags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(splash->flags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(main->size(), QSize(1280, 800));
        QCOMPARE(main->minimumSize(), QSize(1024, 600));

        // The main scene asks for the hand-over itself, 2 s after it starts.
        QTRY_VERIFY_WITH_TIMEOUT(main->isVisible(), 4000);
        QTRY_VERIFY(!splash->isVisible());
        QVERIFY(shell.handOver().done());
        QTest::qWait(200); // let animations run a few frames
        // Any warning fails the test, and all of them are joined into the message.
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    // QML and JavaScript are allowed only from the program's resources; plain URL strings may be
    // https or data but not http or file.
    void refusesCodeFromOutsideTheProgram() {
        tavel::host::ResourceOnlyInterceptor interceptor;
        using I = QQmlAbstractUrlInterceptor;
        QVERIFY(interceptor.allows(tavel::app::mainSceneUrl(), I::QmlFile));
        QVERIFY(!interceptor.allows(QUrl("file:///tmp/Evil.qml"), I::QmlFile));
        QVERIFY(!interceptor.allows(QUrl("https://example.com/Evil.qml"), I::QmlFile));
        QVERIFY(!interceptor.allows(QUrl("https://example.com/evil.js"), I::JavaScriptFile));
        QVERIFY(interceptor.allows(QUrl("https://example.com/logo.png"), I::UrlString));
        QVERIFY(interceptor.allows(QUrl("data:image/png;base64,AAAA"), I::UrlString));
        QVERIFY(!interceptor.allows(QUrl("http://example.com/logo.png"), I::UrlString));
        QVERIFY(!interceptor.allows(QUrl("file:///etc/passwd"), I::UrlString));
    }
};

QTEST_MAIN(TestSmoke)
#include "tst_smoke.moc"
