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

QQuickWindow *Shell::createWindow(const QUrl &scene, const QVariantMap &properties) {
    QQmlComponent component(&m_engine, scene);
    // Creating from a component in error crashes Qt 6.4, so the state is checked first.
    std::unique_ptr<QObject> root(
        component.isReady() ? component.createWithInitialProperties(properties) : nullptr);
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        qCCritical(lcShell).noquote()
            << "[fatal] cannot create" << scene.toString() << ":" << component.errorString();
        return nullptr;
    }
    root.release();
    return window;
}

bool Shell::createWindows(const QUrl &mainScene, const QVariantMap &properties) {
    m_splash = createWindow(splashSceneUrl, {});
    if (!m_splash)
        return false;
    applyWindowSpec(*m_splash, splashWindowSpec);
    m_splash->show();
    m_splash->requestActivate();

    QVariantMap mainProperties = properties;
    mainProperties.insert(QStringLiteral("host"), QVariant::fromValue(&m_commands));
    m_main = createWindow(mainScene, mainProperties);
    if (!m_main)
        return false;
    applyWindowSpec(*m_main, mainWindowSpec);
    return true;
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
                   const SceneProperties &properties) {
    // A widgets application: the system print dialog is a widget.
    QApplication app(argc, argv);
    applyAppIdentity(app);
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    QQmlEngine engine;
    confineEngine(engine);
    QObject::connect(&engine, &QQmlEngine::quit, &app, &QApplication::quit);
    Shell shell(engine);
    shell.handOver().startFallback();
    if (!shell.createWindows(mainScene, properties ? properties(&shell) : QVariantMap{}))
        return EXIT_FAILURE;
    return app.exec();
}

} // namespace tavel::host
