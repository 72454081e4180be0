import QtQuick
import Tavel.Core
import Tavel.Ui

// Stands in for a screen that is still to be built.
Item {
    id: placeholder

    property Session session
    property string section
    property var toasts

    implicitHeight: 240

    Column {
        anchors.centerIn: parent
        spacing: 8

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: placeholder.section
            color: Theme.text
            font.pixelSize: 22
            font.weight: Font.DemiBold
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("This screen is on its way.")
            color: Theme.textMuted
        }
    }
}
