pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Tavel.Core
import Tavel.Ui

// The bar above the content: the business on the left; the connection, an update offer, the
// user and sign-out on the right.
Rectangle {
    id: bar

    required property Session session
    readonly property AppStore store: session.store

    // The update pill was clicked: the frame opens the update dialog.
    signal updateRequested

    color: Theme.topbarBg

    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 1
        color: Theme.topbarBorder
    }

    Text {
        id: tenant

        anchors { left: parent.left; leftMargin: 24; verticalCenter: parent.verticalCenter }
        text: bar.store.tenantName
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: 14
        font.weight: Font.Medium
    }

    Row {
        id: right

        anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
        spacing: 16

        ConnectionStatus {
            anchors.verticalCenter: parent.verticalCenter
            store: bar.store
            // What the business name and the other items on the right leave free.
            maximumWidth: bar.width - tenant.x - tenant.implicitWidth - 24 - right.anchors.rightMargin
                - (updatePill.visible ? updatePill.implicitWidth + right.spacing : 0)
                - (email.visible ? email.implicitWidth + right.spacing : 0)
                - (signOut.visible ? signOut.implicitWidth + right.spacing : 0)
        }

        // An update on offer: "v<version>", which opens the update dialog again.
        AbstractButton {
            id: updatePill

            readonly property string version: bar.store.updateInfo ? bar.store.updateInfo.version : ""

            anchors.verticalCenter: parent.verticalCenter
            visible: version.length > 0
            text: "v" + version
            hoverEnabled: true
            Accessible.name: qsTr("Update to v%1").arg(version)
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Update to v%1").arg(version)
            onClicked: bar.updateRequested()
            contentItem: Text {
                text: updatePill.text
                textFormat: Text.PlainText
                color: Theme.info
                font.pixelSize: 12
                font.weight: Font.Medium
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitHeight: 24
                radius: 12
                color: Theme.infoBg
                border.color: Theme.info
            }
            leftPadding: 10
            rightPadding: 10
            topPadding: 0
            bottomPadding: 0
        }

        Text {
            id: email

            anchors.verticalCenter: parent.verticalCenter
            visible: bar.store.signedIn
            text: bar.store.userEmail
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.pixelSize: 13
        }

        AbstractButton {
            id: signOut

            anchors.verticalCenter: parent.verticalCenter
            visible: bar.store.signedIn
            hoverEnabled: true
            Accessible.name: qsTr("Sign out")
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Sign out")
            onClicked: bar.session.signOut()
            implicitWidth: 28
            implicitHeight: 28
            background: Rectangle {
                radius: 6
                color: signOut.hovered ? Theme.surfaceRaised : "transparent"
            }
            contentItem: Item {
                NavIcon {
                    anchors.centerIn: parent
                    name: "signout"
                    color: signOut.hovered ? Theme.text : Theme.textMuted
                }
            }
        }
    }
}
