#include "Shell.h"

#include "AppInfo.h"
#include "QmlConfinement.h"
#include "WindowTable.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QThread>

Q_LOGGING_CATEGORY(lcShell, "tavel.host")

namespace tavel::host {

const QUrl Shell::splashSceneUrl(QStringLiteral("qrc:/qt/qml/Tavel/Host/Splash.qml"));
const QUrl Shell::startupErrorSceneUrl(QStringLiteral("qrc:/qt/qml/Tavel/Host/StartupError.qml"));

Shell::Shell(QQmlEngine &engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_handOver(*this)
    , m_commands(m_handOver, m_links) {}

Shell::~Shell() {
    {
        // A hand-over thread waiting for the GUI thread would wait forever from here on.
        std::lock_guard lock(m_opsMutex);
        m_closing = true;
    }
    m_opsDone.notify_all();
    delete m_main.data();
    delete m_splash.data();
}

QQuickWindow *Shell::createWindow(const QUrl &scene, const QVariantMap &properties,
                                  QString &error) {
    QQmlComponent component(&m_engine, scene);
    // Creating from a component in error crashes Qt 6.4, so the state is checked first.
    std::unique_ptr<QObject> root(
        component.isReady() ? component.createWithInitialProperties(properties) : nullptr);
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        error = component.errorString().trimmed();
        if (error.isEmpty() && root)
            error = QStringLiteral("%1: the scene is not a window").arg(scene.toString());
        qCCritical(lcShell).noquote()
            << "[fatal] cannot create" << scene.toString() << ":" << error;
        return nullptr;
    }
    root.release();
    return window;
}

bool Shell::createWindows(const QUrl &mainScene, const QVariantMap &properties) {
    QString error;
    m_splash = createWindow(splashSceneUrl, {}, error);
    if (!m_splash)
        return false;
    applyWindowSpec(*m_splash, splashWindowSpec);
    m_splash->show();
    m_splash->requestActivate();

    m_mainScene = mainScene;
    m_mainProperties = properties;
    m_mainProperties.insert(QStringLiteral("host"), QVariant::fromValue(&m_commands));
    return createMain();
}

bool Shell::createMain() {
    QString error;
    if (QQuickWindow *main = createWindow(m_mainScene, m_mainProperties, error)) {
        setMain(main);
        return true;
    }
    showStartupError(error);
    return false;
}

void Shell::showStartupError(QString message) {
    if (message.isEmpty())
        message = QStringLiteral("An unexpected error occurred on startup.");
    QString error;
    QQuickWindow *page =
        createWindow(startupErrorSceneUrl, {{QStringLiteral("message"), message}}, error);
    if (!page)
        return;
    connect(page, SIGNAL(restart()), this, SLOT(restartMain()));
    setMain(page);
    // The interface that would ask for the hand-over never started.
    m_commands.closeSplashscreen();
}

void Shell::setMain(QQuickWindow *window) {
    applyWindowSpec(*window, mainWindowSpec);
    QPointer<QQuickWindow> previous = m_main;
    m_main = window;
    // After the hand-over nobody else will show it.
    if (m_handOver.done())
        showAndFocusMain();
    // Goes once the new one is up, so the program never has no window. Later: the page being
    // replaced may be the one whose button asked for this.
    if (previous)
        previous->deleteLater();
}

void Shell::restartMain() {
    if (m_clearData)
        m_clearData(m_mainProperties);
    // Loads the scene afresh instead of repeating the failure the engine remembers.
    m_engine.trimComponentCache();
    createMain();
}

// The two window operations may be called from any thread; the windows are touched only on this
// object's (the GUI) thread, and a window that is gone by then is skipped. Both post under the
// lock, so nothing is posted once the destructor has begun.
void Shell::showAndFocusMain() {
    const auto show = [this] {
        if (!m_main)
            return;
        m_main->show();
        m_main->raise();
        m_main->requestActivate();
    };
    if (QThread::currentThread() == thread()) {
        show();
        return;
    }
    // The caller pauses after this returns, and that pause must run from when the window is on
    // screen: a busy GUI thread would otherwise show it and close the splash back to back.
    auto shown = std::make_shared<bool>(false);
    std::unique_lock lock(m_opsMutex);
    if (m_closing)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, show, shown] {
            show();
            {
                std::lock_guard done(m_opsMutex);
                *shown = true;
            }
            m_opsDone.notify_all();
        },
        Qt::QueuedConnection);
    m_opsDone.wait(lock, [&] { return *shown || m_closing; });
}

void Shell::closeSplash() {
    std::lock_guard lock(m_opsMutex);
    if (m_closing)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_splash)
                m_splash->close();
        },
        Qt::QueuedConnection);
}

int runApplication(int argc, char *argv[], const QUrl &mainScene,
                   const SceneProperties &properties, const Shell::ClearData &clearData) {
    // A widgets application: the system print dialog is a widget.
    QApplication app(argc, argv);
    applyAppIdentity(app);
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    QQmlEngine engine;
    confineEngine(engine);
    QObject::connect(&engine, &QQmlEngine::quit, &app, &QApplication::quit);
    Shell shell(engine);
    shell.setClearData(clearData);
    shell.handOver().startFallback();
    // A main scene that cannot be created leaves the start-up error page in its place.
    if (!shell.createWindows(mainScene, properties ? properties(&shell) : QVariantMap{}) &&
        !shell.mainWindow())
        return EXIT_FAILURE;
    return app.exec();
}

} // namespace tavel::host
