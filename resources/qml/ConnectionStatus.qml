pragma ComponentBehavior: Bound

import QtQuick
import Tavel.Core
import Tavel.Ui

// The offline queue when it cannot be used, pending records, the connection, and the time of the
// last sync.
Row {
    id: status

    required property AppStore store

    spacing: 8

    component Pill: Rectangle {
        id: pill

        property color tint
        property color fill
        default property alias content: inner.children

        implicitWidth: inner.implicitWidth + 20
        implicitHeight: 24
        radius: 12
        color: fill
        border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.4)

        Row {
            id: inner

            anchors.centerIn: parent
            spacing: 6
        }
    }

    Pill {
        visible: status.store.offlineStorageMessage.length > 0
        tint: Theme.error
        fill: Theme.errorBg
        Accessible.name: storageText.text

        NavIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            name: "warning"
            color: Theme.error
        }

        Text {
            id: storageText

            anchors.verticalCenter: parent.verticalCenter
            text: status.store.offlineStorageMessage
            textFormat: Text.PlainText
            color: Theme.error
            font.pixelSize: 12
            font.weight: Font.Medium
        }
    }

    Pill {
        visible: status.store.pendingSyncCount > 0
        tint: Theme.warning
        fill: Theme.warningBg
        Accessible.name: text.text

        NavIcon {
            id: syncIcon

            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            name: "sync"
            color: Theme.warning

            SequentialAnimation on opacity {
                running: status.store.pendingSyncCount > 0
                loops: Animation.Infinite
                NumberAnimation { to: 0.35; duration: 800 }
                NumberAnimation { to: 1; duration: 800 }
            }
        }

        Text {
            id: text

            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("%1 pending").arg(status.store.pendingSyncCount)
            color: Theme.warning
            font.pixelSize: 12
            font.weight: Font.Medium
        }
    }

    Pill {
        tint: status.store.isOnline ? Theme.success : Theme.error
        fill: status.store.isOnline ? Theme.successBg : Theme.errorBg
        Accessible.name: onlineText.text

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 6
            height: 6
            radius: 3
            color: status.store.isOnline ? Theme.success : Theme.error
        }

        Text {
            id: onlineText

            anchors.verticalCenter: parent.verticalCenter
            text: status.store.isOnline ? qsTr("Online") : qsTr("Offline")
            color: status.store.isOnline ? Theme.success : Theme.error
            font.pixelSize: 12
            font.weight: Font.Medium
        }
    }

    Text {
        anchors.verticalCenter: parent.verticalCenter
        visible: status.store.lastSyncTime.length > 0
        text: qsTr("Last sync: %1").arg(status.store.lastSyncClock)
        color: Theme.textMuted
        font.pixelSize: 12
    }
}
