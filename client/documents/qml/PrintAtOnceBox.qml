import QtQuick
import QtQuick.Controls.Basic as QQC
import Tavel.Documents
import Tavel.Ui

// This device's choice after a paid sale: print the receipt at once on the remembered printer,
// or show the receipt dialog. Shown on the point of sale and in its receipt dialog.
QQC.CheckBox {
    id: box

    required property ReceiptDialogController controller
    // The short label, where space is tight; the accessible name is always the full one.
    property bool compact: false

    objectName: "printAtOnce"
    text: compact ? controller.printAtOnceShortText : controller.printAtOnceText
    checked: controller.printAtOnce
    onToggled: controller.printAtOnce = checked
    Accessible.name: controller.printAtOnceText
    indicator: Rectangle {
        x: box.leftPadding
        y: (box.height - height) / 2
        implicitWidth: 18
        implicitHeight: 18
        radius: Theme.radiusSmall
        color: box.checked ? Theme.accent : Theme.surface
        border.width: box.visualFocus ? 2 : 1
        border.color: box.visualFocus ? Theme.focusRing : Theme.border

        Text {
            anchors.centerIn: parent
            visible: box.checked
            text: "✓"
            color: Theme.white
            font.pixelSize: 12
            font.weight: Font.Bold
        }
    }
    contentItem: Text {
        leftPadding: box.indicator.width + box.spacing
        text: box.text
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: box.compact ? Theme.fontBase : Theme.fontSmall
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
}
