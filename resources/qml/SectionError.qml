import QtQuick
import QtQuick.Layouts
import Tavel.Ui

// What a screen that failed to draw shows in the content area.
Item {
    id: page

    property string section

    signal tryAgain
    signal reloadPage

    implicitHeight: column.implicitHeight + 96

    ColumnLayout {
        id: column

        anchors.centerIn: parent
        width: Math.min(440, parent.width)
        spacing: 12

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "⚠️"
            font.pixelSize: 40
            color: Theme.warning
        }

        Text {
            objectName: "sectionErrorTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: page.section.length > 0 ? qsTr("%1 encountered an error").arg(page.section)
                                           : qsTr("Something went wrong")
            color: Theme.text
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }

        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTr("Your data is safe. This is a display error — please refresh or navigate to another page.")
            color: Theme.textSecondary
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            spacing: 12

            Button {
                objectName: "tryAgain"
                text: qsTr("Try Again")
                onClicked: page.tryAgain()
            }

            Button {
                text: qsTr("Reload Page")
                variant: "secondary"
                onClicked: page.reloadPage()
            }
        }
    }
}
