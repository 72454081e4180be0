pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Tavel.Core
import Tavel.Ui
import Tavel.Updates

// The frame of every signed-in screen: sidebar on the left, top bar above the content area,
// which scrolls on its own with a 24 px margin.
Item {
    id: frame

    required property Session session
    property var screenSources: ({})
    // Where screens send their toasts (a ToastCenter).
    property var toasts

    Sidebar {
        id: sidebar

        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        width: 224
        router: frame.session.router
        navigation: frame.session.navigation
    }

    TopBar {
        id: topBar

        anchors { left: sidebar.right; right: parent.right; top: parent.top }
        height: 48
        session: frame.session
        onUpdateRequested: updates.openFromPill()
    }

    ScrollView {
        id: content

        anchors { left: sidebar.right; right: parent.right; top: topBar.bottom; bottom: parent.bottom }
        contentWidth: availableWidth
        clip: true

        SectionBoundary {
            x: 24
            y: 24
            width: content.availableWidth - 48
            height: Math.max(implicitHeight, content.availableHeight - 48)
            section: frame.session.router.section
            source: frame.screenSources[frame.session.router.screen] ?? ""
            session: frame.session
            toasts: frame.toasts
        }
    }

    UpdateDialogController {
        id: updates

        session: frame.session
    }

    UpdateDialog {
        controller: updates
    }

    // Asked when the screen shown holds work that leaving it would drop (the router's leave
    // guard); the screen supplies the question.
    Modal {
        objectName: "leaveScreen"
        open: frame.session.router.leaveAsked
        title: frame.session.router.leaveTitle
        size: "sm"
        onCloseRequested: frame.session.router.stay()

        Text {
            width: parent ? parent.width : implicitWidth
            text: frame.session.router.leaveText
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBase
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        footer: [
            Button {
                objectName: "stayOnScreen"
                text: qsTr("Keep Editing")
                variant: "secondary"
                onClicked: frame.session.router.stay()
            },
            Button {
                objectName: "leaveScreenAnyway"
                text: qsTr("Discard")
                variant: "danger-confirm"
                onClicked: frame.session.router.confirmLeave()
            }
        ]
    }
}
