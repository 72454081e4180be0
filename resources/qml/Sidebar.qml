pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Tavel.Core
import Tavel.Host
import Tavel.Ui

// The sidebar: the mark and name, the entries the user may see, and "Settings" at the foot.
Rectangle {
    id: sidebar

    required property Router router
    required property var navigation

    color: Theme.navBg

    component Entry: ItemDelegate {
        id: entry

        required property string path
        required property string label
        required property string iconName
        required property bool active

        objectName: "nav" + path
        width: ListView.view ? ListView.view.width : parent.width
        height: 38
        hoverEnabled: true
        Accessible.name: label
        Accessible.role: Accessible.Link
        onClicked: sidebar.router.navigate(path)

        background: Rectangle {
            color: entry.active ? Theme.navActive : (entry.hovered ? Theme.navHover : "transparent")

            Rectangle {
                visible: entry.active
                width: 2
                height: parent.height
                color: Theme.accent
            }
        }

        contentItem: Row {
            spacing: 12
            leftPadding: 8

            NavIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: entry.iconName
                color: entry.active ? Theme.accent : Theme.navText
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: entry.label
                color: entry.active ? Theme.navTextActive : Theme.navText
                font.pixelSize: 13
                font.weight: entry.active ? Font.Medium : Font.Normal
            }
        }
    }

    Row {
        id: header

        x: 16
        y: 16
        spacing: 10

        LogoMark {
            anchors.verticalCenter: parent.verticalCenter
            size: 36
            animated: false
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter

            Text {
                text: AppInfo.name
                color: Theme.text
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }

            Text {
                text: AppInfo.tagline
                color: Theme.textMuted
                font.pixelSize: 10
            }
        }
    }

    Rectangle {
        id: headerRule

        anchors { left: parent.left; right: parent.right; top: header.bottom; topMargin: 16 }
        height: 1
        color: Theme.borderSubtle
    }

    ListView {
        id: entries

        anchors { left: parent.left; right: parent.right; top: headerRule.bottom; bottom: foot.top; topMargin: 8 }
        clip: true
        model: sidebar.navigation.rows
        boundsBehavior: Flickable.StopAtBounds
        delegate: Entry {}
    }

    Rectangle {
        id: foot

        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: settingsEntry.height + 17
        color: "transparent"

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.borderSubtle
        }

        Entry {
            id: settingsEntry

            y: 9
            width: parent.width
            path: "/settings"
            label: qsTr("Settings")
            iconName: "settings"
            active: sidebar.navigation.settingsActive
        }
    }
}
