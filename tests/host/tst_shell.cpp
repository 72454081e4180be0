// The host's two windows as the user sees them: the hand-over between them and the start-up error
// page that stands in for a main scene that cannot be created.

#include "host/Shell.h"

#include <QElapsedTimer>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <thread>

Q_IMPORT_QML_PLUGIN(Tavel_HostPlugin)

using namespace tavel::host;
using namespace std::chrono_literals;

namespace {

QStringList g_fatalLogs;
QtMessageHandler g_previous = nullptr;

void collectFatalLogs(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (message.contains(u"[fatal]"))
        g_fatalLogs << message;
    g_previous(type, context, message);
}

QString textOf(QQuickWindow *window, const char *name) {
    QObject *item = window->findChild<QObject *>(QString::fromLatin1(name));
    return item ? item->property("text").toString() : QString();
}

} // namespace

class TestShell : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        g_previous = qInstallMessageHandler(collectFatalLogs);
    }

    void init() { g_fatalLogs.clear(); }

    void splashClosesAPauseAfterTheMainWindowIsShown() {
        QQmlEngine engine;
        Shell shell(engine);
        QVERIFY(shell.createWindows(QUrl(QStringLiteral("qrc:/tavel-host-tests/MainScene.qml"))));
        QElapsedTimer clock;
        clock.start();
        qint64 shownAt = -1;
        qint64 closedAt = -1;
        connect(shell.mainWindow(), &QWindow::visibleChanged, this, [&](bool visible) {
            if (visible)
                shownAt = clock.elapsed();
        });
        connect(shell.splashWindow(), &QWindow::visibleChanged, this, [&](bool visible) {
            if (!visible)
                closedAt = clock.elapsed();
        });

        // The interface asks for the hand-over and then keeps its thread busy for a while.
        shell.commands().closeSplashscreen();
        std::this_thread::sleep_for(400ms);

        QTRY_VERIFY(closedAt >= 0);
        QVERIFY(shownAt >= 0);
        QVERIFY2(closedAt - shownAt >= HandOver::defaultPause.count(),
                 qPrintable(QStringLiteral("shown at %1 ms, splash closed at %2 ms")
                                .arg(shownAt)
                                .arg(closedAt)));
    }

    void failingMainSceneShowsTheStartupErrorPage() {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("Main.qml"));
        QQmlEngine engine;
        Shell shell(engine);
        QVariantMap clearedWith;
        int clears = 0;
        shell.setClearData([&](const QVariantMap &properties) {
            ++clears;
            clearedWith = properties;
        });

        QVERIFY(!shell.createWindows(QUrl::fromLocalFile(file),
                                     {{QStringLiteral("color"), QStringLiteral("#0C1015")}}));
        QQuickWindow *page = shell.mainWindow();
        QVERIFY(page);
        QCOMPARE(textOf(page, "errorHeading"), QStringLiteral("Startup Error"));
        const QString message = textOf(page, "errorMessage");
        QVERIFY2(message.contains(file) && message.contains(u"No such file or directory"),
                 qPrintable(message));
        QCOMPARE(g_fatalLogs.size(), 1);
        QVERIFY2(g_fatalLogs.first().contains(u"No such file or directory"),
                 qPrintable(g_fatalLogs.first()));

        // Nobody is left to ask for the hand-over: the host does it at once.
        QTRY_VERIFY(page->isVisible());
        QTRY_VERIFY(!shell.splashWindow()->isVisible());

        // "Clear data & restart" empties the store and builds the main scene again, which now
        // works.
        QFile scene(file);
        QVERIFY(scene.open(QIODevice::WriteOnly));
        scene.write("import QtQuick\nWindow { required property QtObject host; color: 'black' }\n");
        scene.close();
        QObject *restart = page->findChild<QObject *>(QStringLiteral("restart"));
        QVERIFY(restart);
        QMetaObject::invokeMethod(restart, "clicked");
        QCOMPARE(clears, 1);
        QCOMPARE(clearedWith.value(QStringLiteral("color")), QVariant(QStringLiteral("#0C1015")));
        QVERIFY(shell.mainWindow() != page);
        QVERIFY(shell.mainWindow()->property("host").isValid());
        QTRY_VERIFY(shell.mainWindow()->isVisible());
    }
};

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
