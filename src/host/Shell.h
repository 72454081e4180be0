#pragma once

#include "HandOver.h"
#include "HostCommands.h"
#include "LinkOpener.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QQmlEngine;

namespace tavel::host {

/// The host's windows and services: creates the splash and the main window from the window
/// table, and owns the hand-over between them.
class Shell : public QObject, private WindowOps {
    Q_OBJECT
public:
    static const QUrl splashSceneUrl;
    static const QUrl startupErrorSceneUrl;

    /// Empties the persistent store for "Clear data & restart" on the start-up error page; given
    /// the main scene's initial properties.
    using ClearData = std::function<void(const QVariantMap &properties)>;

    explicit Shell(QQmlEngine &engine, QObject *parent = nullptr);
    ~Shell() override;

    /// Creates the splash window (shown, focused) and then the hidden main window from
    /// `mainScene`, whose root must be a window with a required `host` property; `properties`
    /// are further initial properties of the main scene. Returns false and logs why when either
    /// scene cannot be created. When the main scene is what failed, the start-up error page takes
    /// the main window's place and the hand-over runs at once, as nothing else would ask for it.
    bool createWindows(const QUrl &mainScene, const QVariantMap &properties = {});

    void setClearData(ClearData clearData) { m_clearData = std::move(clearData); }

    QQuickWindow *splashWindow() const { return m_splash; }
    QQuickWindow *mainWindow() const { return m_main; }
    HandOver &handOver() { return m_handOver; }
    HostCommands &commands() { return m_commands; }

private slots:
    /// "Clear data & restart" on the start-up error page: the main scene is created again.
    void restartMain();

private:
    void showAndFocusMain() override;
    void closeSplash() override;
    /// The window that `scene` creates, or null with `error` saying why.
    QQuickWindow *createWindow(const QUrl &scene, const QVariantMap &properties, QString &error);
    /// Creates the main window, or the start-up error page in its place.
    bool createMain();
    void showStartupError(QString message);
    /// Puts `window` in the main window's place, replacing an earlier one.
    void setMain(QQuickWindow *window);

    QQmlEngine &m_engine;
    // Lets a hand-over thread wait until the GUI thread has shown the main window; declared
    // before the hand-over and the commands, whose threads may still wait while they go.
    std::mutex m_opsMutex;
    std::condition_variable m_opsDone;
    bool m_closing = false;
    LinkOpener m_links;
    HandOver m_handOver;
    HostCommands m_commands;
    QPointer<QQuickWindow> m_splash;
    QPointer<QQuickWindow> m_main;
    QUrl m_mainScene;
    QVariantMap m_mainProperties;
    ClearData m_clearData;
};

/// Builds the main scene's further initial properties; objects it creates should be children of
/// `owner`, which outlives the windows.
using SceneProperties = std::function<QVariantMap(QObject *owner)>;

/// Process start: application identity, the confined engine, the fallback thread, both windows,
/// then the event loop until the main window closes (also when the start-up error page stands in
/// for it).
int runApplication(int argc, char *argv[], const QUrl &mainScene,
                   const SceneProperties &properties = {}, const Shell::ClearData &clearData = {});

} // namespace tavel::host
