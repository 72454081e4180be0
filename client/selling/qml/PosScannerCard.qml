pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic as QQC
import QtQuick.Layouts
import Tavel.Documents
import Tavel.Selling
import Tavel.Ui

// The scanner's status, the "Auto" switch (a scan completes a paid sale at once) and what a
// paid sale leads to on this counter: its receipt dialog, or the receipt printed at once on the
// remembered printer.
Card {
    id: root

    required property PosScannerController scanner
    required property ReceiptDialogController receipt

    padding: "sm"

    ColumnLayout {
        width: parent.width
        spacing: 4

        RowLayout {
            Layout.fillWidth: true

            Column {
                Layout.fillWidth: true
                spacing: 2

                PosCardTitle {
                    text: qsTr("Scanner")
                }
                Text {
                    text: root.scanner.status
                    color: Theme.toneColor(root.scanner.tone)
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                }
            }
            QQC.CheckBox {
                id: autoBox

                text: qsTr("Auto")
                checked: root.scanner.autoCheckout
                onToggled: root.scanner.autoCheckout = checked
                Accessible.name: text
                indicator: Rectangle {
                    x: autoBox.leftPadding
                    y: (autoBox.height - height) / 2
                    implicitWidth: 18
                    implicitHeight: 18
                    radius: Theme.radiusSmall
                    color: autoBox.checked ? Theme.accent : Theme.surface
                    border.width: autoBox.visualFocus ? 2 : 1
                    border.color: autoBox.visualFocus ? Theme.focusRing : Theme.border

                    Text {
                        anchors.centerIn: parent
                        visible: autoBox.checked
                        text: "✓"
                        color: Theme.white
                        font.pixelSize: 12
                        font.weight: Font.Bold
                    }
                }
                contentItem: Text {
                    leftPadding: autoBox.indicator.width + autoBox.spacing
                    text: autoBox.text
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBase
                    verticalAlignment: Text.AlignVCenter
                }
            }

            PrintAtOnceBox {
                controller: root.receipt
                compact: true
            }
        }
    }
}
