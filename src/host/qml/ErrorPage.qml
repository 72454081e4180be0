import QtQuick
import QtQuick.Controls

// A full-window page for a failure the program cannot go on from: the start-up error and the
// interface's own error page. It carries its own colours, so it still shows when the theme itself
// is what failed.
Rectangle {
    id: page

    property string heading: qsTr("Something went wrong")
    property string message

    signal restart

    color: "#0C1015"

    Column {
        anchors.centerIn: parent
        width: Math.min(380, parent.width - 48)
        spacing: 16

        WarningTriangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48
            height: 48
            color: "#D45454"
        }

        Text {
            objectName: "errorHeading"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: page.heading
            color: "#E6EBF1"
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }

        Text {
            objectName: "errorMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: page.message.length > 0 ? page.message : qsTr("Unknown error")
            color: "#9AA4B0"
        }

        Button {
            id: restartButton

            objectName: "restart"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Clear data & restart")
            Accessible.name: text
            contentItem: Text {
                text: restartButton.text
                color: "white"
                font.weight: Font.Medium
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: 8
                color: "#4A8CB8"
                implicitHeight: 36
                implicitWidth: 180
            }
            onClicked: page.restart()
        }
    }
}
