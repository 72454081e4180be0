pragma ComponentBehavior: Bound

import QtQuick
import Tavel.Selling
import Tavel.Ui

// The customer picker: the walk-in first, then the business's customers.
Modal {
    id: root

    required property PosCustomerController customer

    open: customer.pickerOpen
    title: qsTr("Select Customer")
    size: "sm"
    onCloseRequested: customer.pickerOpen = false

    Column {
        width: parent.width
        spacing: 4

        PickerRow {
            title: qsTr("Walk-in Customer")
            onChosen: root.customer.choose(-1)
        }
        Repeater {
            model: root.customer.customers

            delegate: PickerRow {
                required property string name
                required property string phone
                required property int index

                objectName: "posCustomer"
                title: name
                detail: phone
                onChosen: root.customer.choose(index)
            }
        }
    }

    component PickerRow: Rectangle {
        id: pickerRow

        property string title
        property string detail

        signal chosen

        width: parent ? parent.width : 0
        height: 48
        radius: Theme.radiusSmall
        color: pickerMouse.containsMouse || activeFocus ? Theme.surfaceOverlay : Theme.surfaceRaised
        border.width: activeFocus ? 2 : 0
        border.color: Theme.focusRing
        activeFocusOnTab: true
        Keys.onReturnPressed: pickerRow.chosen()
        Keys.onEnterPressed: pickerRow.chosen()
        Keys.onSpacePressed: pickerRow.chosen()
        Accessible.role: Accessible.Button
        Accessible.name: title
        Accessible.onPressAction: pickerRow.chosen()

        Column {
            anchors.verticalCenter: parent.verticalCenter
            x: 12
            width: parent.width - 24
            spacing: 2

            Text {
                width: parent.width
                text: pickerRow.title
                textFormat: Text.PlainText
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBase
                elide: Text.ElideRight
            }
            Text {
                visible: pickerRow.detail !== ""
                text: pickerRow.detail
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
            }
        }
        MouseArea {
            id: pickerMouse

            anchors.fill: parent
            hoverEnabled: true
            onClicked: pickerRow.chosen()
        }
    }
}
