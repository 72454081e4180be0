import QtQuick
import QtQuick.Controls
import Tavel.Host
import Tavel.Core

// The main window. Size, limits and position come from the window table; the host shows it when
// it hands over from the splash.
ApplicationWindow {
    id: window

    required property HostCommands host
    required property Session session
    required property var toasts

    title: AppInfo.name
    color: "#0C1015"

    // The interface tells the host it is up 2 s after it starts; the host then shows this window
    // and closes the splash.
    Timer {
        interval: 2000
        running: true
        onTriggered: window.host.closeSplashscreen()
    }

    // Application-level boundary: when the interface cannot be drawn, a full-window page offers
    // to clear the stored data and start again.
    ViewErrors {
        id: viewErrors
    }

    Loader {
        id: app

        // Why the interface could not be built, as the engine reported it.
        property string failure

        function build() {
            setSource("Interface.qml", { session: window.session, toasts: window.toasts,
                                        links: window.host.links })
        }

        anchors.fill: parent
        Component.onCompleted: build()
        onStatusChanged: {
            if (status === Loader.Error) {
                failure = window.session.reportable(viewErrors.last)
                console.error("[AppErrorBoundary] Render crash:", failure)
            }
        }
    }

    // Start-up work begins once the first frame is in place.
    Connections {
        target: window
        enabled: app.status === Loader.Ready

        function onFrameSwapped() {
            window.session.interfaceReady()
        }
    }

    AppError {
        anchors.fill: parent
        visible: app.status === Loader.Error
        message: app.failure
        onRestart: window.session.restart(true)
    }

    Connections {
        target: window.session

        function onRebuildRequested() {
            app.source = ""
            app.build()
        }
    }
}
