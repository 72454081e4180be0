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
};

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
