import QtQuick
import Tavel.Host

// Stands in for the main window when its scene cannot be created: the interface never started,
// so the host says why and offers to clear the stored data and try again. Size, limits and
// position come from the main window's row of the window table.
Window {
    id: window

    property string message

    signal restart

    title: AppInfo.name
    color: "#0C1015"

    ErrorPage {
        anchors.fill: parent
        heading: qsTr("Startup Error")
        message: window.message
        onRestart: window.restart()
    }
}
