pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Tavel.Host

// The main window. Size, limits and position come from the window table; the host shows it when
// it hands over from the splash.
ApplicationWindow {
    id: window

    required property HostCommands host

    color: "#0c1015"

    // The interface tells the host it is up 2 s after it starts; the host then shows this window
    // and closes the splash.
    Timer {
        interval: 2000
        running: true
        onTriggered: window.host.closeSplashscreen()
    }

    Column {
        anchors.centerIn: parent
        spacing: 16

        LogoMark {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 72
        }

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: AppInfo.name
            color: "#e6ebf1"
            font.pixelSize: 24
            font.weight: Font.DemiBold
        }

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Version %1").arg(AppInfo.version)
            color: "#9aa4b0"
        }
    }
}
