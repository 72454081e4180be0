pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Tavel.Core
import Tavel.Selling
import Tavel.Ui

// Who buys: the chosen customer with "Change" and "Clear", or the walk-in's name, phone and age;
// the walk-in field that checkout finds missing takes the keyboard.
Card {
    id: root

    required property PosCustomerController customer

    padding: "sm"

    Connections {
        target: root.customer

        function onFieldRequested(field: string) {
            (field === "phone" ? phoneField : nameField).focusField();
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 8

        RowLayout {
            Layout.fillWidth: true

            PosCardTitle {
                Layout.fillWidth: true
                text: qsTr("Customer")
            }
            Button {
                objectName: "posCustomerSelect"
                visible: root.customer.canChoose
                size: "sm"
                variant: "secondary"
                text: root.customer.hasCustomer ? qsTr("Change") : qsTr("Select")
                onClicked: root.customer.pickerOpen = true
            }
        }
        RowLayout {
            Layout.fillWidth: true
            visible: root.customer.hasCustomer

            Column {
                Layout.fillWidth: true
                spacing: 2

                Text {
                    width: parent.width
                    text: root.customer.customerName
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBase
                    font.weight: Font.Medium
                    elide: Text.ElideRight
                }
                Text {
                    visible: root.customer.customerPhone !== ""
                    text: root.customer.customerPhone
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                }
            }
            Button {
                size: "sm"
                variant: "ghost"
                text: qsTr("Clear")
                onClicked: root.customer.choose(-1)
            }
        }
        Input {
            id: nameField

            objectName: "posWalkInName"
            Layout.fillWidth: true
            visible: !root.customer.hasCustomer
            label: qsTr("Customer name *")
            text: root.customer.walkInName
            onTextEdited: root.customer.walkInName = text
        }
        Input {
            id: phoneField

            objectName: "posWalkInPhone"
            Layout.fillWidth: true
            visible: !root.customer.hasCustomer
            label: qsTr("Phone number *")
            inputMethodHints: Qt.ImhDialableCharactersOnly
            text: root.customer.walkInPhone
            onTextEdited: root.customer.walkInPhone = text
        }
        Input {
            Layout.fillWidth: true
            visible: !root.customer.hasCustomer
            label: qsTr("Age (optional)")
            validator: RegularExpressionValidator {
                regularExpression: Fields.age
            }
            inputMethodHints: Qt.ImhDigitsOnly
            text: root.customer.walkInAge
            onTextEdited: root.customer.walkInAge = text
        }
    }
}
