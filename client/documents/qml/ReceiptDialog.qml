pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic as QQC
import QtQuick.Layouts
import Tavel.Ui
import Tavel.Documents

// The receipt dialog: a completed sale as the 80 mm or 58 mm receipt or the A4 invoice, with
// PDF, print, quick print on the remembered printer (F9) and WhatsApp. It shows the ReceiptDialogController a screen holds, which C++ opens
// on a sale (`open(record)`); the dialog is shown while that controller is open:
//
//   ReceiptDialog { controller: pos.checkout.receipt; toasts: screen.toasts }
//
// Everything it decides is in ReceiptDialogController; this file shows and forwards.
Item {
    id: root

    required property ReceiptDialogController controller
    // Where the dialog's toasts go (a ToastCenter).
    property var toasts

    Connections {
        target: root.controller
        function onNotify(message: string, kind: string) {
            root.toasts?.show(message, kind);
        }
    }

    Modal {
        id: modal

        open: root.controller.open && root.controller.hasSale
        title: qsTr("Invoice")
        size: "full"
        onCloseRequested: root.controller.close()

        ColumnLayout {
            id: content

            width: parent ? parent.width : 0
            spacing: 12

            // F9 prints on the remembered printer and closes; Ctrl+P opens the print dialog.
            // Inside the dialog: while a modal dialog is open, shortcuts outside it do not fire.
            Shortcut {
                sequence: "F9"
                enabled: modal.open
                onActivated: root.controller.quickPrint()
            }
            Shortcut {
                sequence: "Ctrl+P"
                enabled: modal.open
                onActivated: root.controller.printDocument()
            }

            // The formats at the left, the output at the right.
            RowLayout {
                id: toolbar

                Layout.fillWidth: true
                spacing: 8

                Repeater {
                    model: root.controller.formats

                    Button {
                        required property var modelData

                        text: modelData.label
                        size: "sm"
                        variant: root.controller.format === modelData.value ? "primary" : "secondary"
                        accessibleName: modelData.label
                        onClicked: root.controller.chooseFormat(modelData.value)
                    }
                }

                Item {
                    Layout.fillWidth: true
                }

                Button {
                    objectName: "receiptPdf"
                    text: "↓ " + qsTr("PDF")
                    accessibleName: qsTr("PDF")
                    size: "sm"
                    variant: "secondary"
                    disabled: !root.controller.hasSale
                    onClicked: root.controller.savePdf()
                }

                Button {
                    objectName: "receiptPrint"
                    text: "⎙ " + qsTr("Print")
                    accessibleName: qsTr("Print")
                    size: "sm"
                    variant: "secondary"
                    disabled: !root.controller.hasSale
                    onClicked: root.controller.printDocument()
                }

                Button {
                    objectName: "receiptQuickPrint"
                    text: "⎙ " + root.controller.quickPrintText
                    accessibleName: qsTr("Quick Print")
                    size: "sm"
                    variant: "primary"
                    disabled: !root.controller.hasSale
                    onClicked: root.controller.quickPrint()
                }
            }

            // The document on its paper-grey ground, at its real size, scrolling both ways.
            Rectangle {
                id: previewBox

                readonly property real windowLimit: (root.Window.height > 0 ? root.Window.height : 800) * 0.6

                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(preview.implicitHeight + 2 * 17, windowLimit - toolbar.height - 12 - 40)
                color: root.controller.previewBackground
                border.width: 1
                border.color: Theme.border
                radius: Theme.radius

                Flickable {
                    id: flick

                    objectName: "receiptPreview"
                    anchors.fill: parent
                    anchors.margins: 17
                    clip: true
                    contentWidth: Math.max(width, preview.implicitWidth)
                    contentHeight: preview.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds
                    Accessible.role: Accessible.Pane
                    Accessible.name: root.controller.documentTitle

                    QQC.ScrollBar.vertical: QQC.ScrollBar {}
                    QQC.ScrollBar.horizontal: QQC.ScrollBar {}

                    DocumentPreview {
                        id: preview

                        controller: root.controller
                        x: Math.max(0, (flick.width - implicitWidth) / 2)
                        width: implicitWidth
                        height: implicitHeight
                    }
                }
            }
        }

        footer: [
            RowLayout {
                // As wide as the dialog's body, so WhatsApp sits at the left and the rest at the right.
                width: content.width + 8
                spacing: 8

                Button {
                    objectName: "receiptWhatsapp"
                    visible: root.controller.showWhatsapp
                    text: root.controller.whatsappText
                    accessibleName: root.controller.whatsappText
                    size: "md"
                    variant: "secondary"
                    disabled: !root.controller.whatsappEnabled
                    onClicked: root.controller.sendWhatsapp()
                }

                Text {
                    visible: root.controller.showWhatsapp && root.controller.whatsappError.length > 0
                    text: root.controller.whatsappError
                    color: Theme.error
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }

                Item {
                    Layout.fillWidth: true
                }

                PrintAtOnceBox {
                    visible: root.controller.showAfterSale
                    controller: root.controller
                }

                Button {
                    objectName: "receiptClose"
                    text: qsTr("Close")
                    variant: "secondary"
                    onClicked: root.controller.close()
                }

                Button {
                    objectName: "receiptPrintClose"
                    text: qsTr("Print & Close")
                    variant: "primary"
                    disabled: !root.controller.hasSale
                    onClicked: root.controller.printAndClose()
                }
            }
        ]
    }
}
