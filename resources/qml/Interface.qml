import QtQuick
import Tavel.Core
import Tavel.Host
import Tavel.Ui

// Everything inside the main window: the routed screen (in the frame when it is a signed-in
// screen) and the toasts above it.
Item {
    id: root

    required property Session session
    // The toasts of the whole interface (a ToastCenter).
    required property var toasts
    property LinkOpener links


    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    Frame {
        anchors.fill: parent
        visible: root.session.router.framed
        session: root.session
        screenSources: root.session.screenSources
        toasts: root.toasts
    }

    LoginScreen {
        anchors.fill: parent
        visible: root.session.router.screen === "login"
        session: root.session
        toasts: root.toasts
    }

    ToastHost {
        anchors.fill: parent
        center: root.toasts
    }
}
