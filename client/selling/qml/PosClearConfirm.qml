pragma ComponentBehavior: Bound

import QtQuick
import Tavel.Selling
import Tavel.Ui

// Asked before a cart of more than one line is thrown away: Enter clears, Esc keeps it.
Modal {
    id: root

    required property PosController controller

    objectName: "clearConfirm"
    open: controller.clearConfirmOpen
    title: controller.clearConfirmTitle
    size: "sm"
    onCloseRequested: controller.keepCart()

    footer: [
        Button {
            variant: "secondary"
            text: root.controller.keepCartButton
            onClicked: root.controller.keepCart()
        },
        Button {
            variant: "danger-confirm"
            text: root.controller.clearConfirmButton
            onClicked: root.controller.confirmClear()
        }
    ]

    Text {
        width: parent.width
        text: root.controller.clearConfirmText
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBase
        wrapMode: Text.Wrap
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: root.controller.clearConfirmOpen
        onActivated: root.controller.confirmClear()
    }
}
