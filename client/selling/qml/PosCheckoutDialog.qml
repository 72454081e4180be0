pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Tavel.Core
import Tavel.Selling
import Tavel.Ui

// The checkout: the total, the amount received (focused and selected on opening; Enter
// confirms), quick amounts, the change or amount due with the payment status, and the payment
// method.
Modal {
    id: root

    required property PosCheckoutController checkout
    required property PosCartController cart

    open: checkout.dialogOpen
    title: qsTr("Checkout")
    size: "sm"
    onCloseRequested: checkout.close()
    onShowingChanged: {
        if (showing) {
            received.focusField();
            received.selectAll();
        }
    }

    // While the back end asks about an expired batch, the cashier either sells it anyway or goes
    // back to the cart to take it out.
    readonly property bool askingExpired: checkout.expiredQuestion !== ""

    footer: [
        Button {
            objectName: "keepExpiredBack"
            visible: root.askingExpired
            variant: "secondary"
            text: qsTr("Back to Cart")
            onClicked: {
                root.checkout.keepExpiredBack();
                root.checkout.close();
            }
        },
        Button {
            objectName: "sellExpired"
            visible: root.askingExpired
            variant: "danger-confirm"
            text: qsTr("Sell Anyway")
            loading: root.checkout.saving
            disabled: root.checkout.saving
            onClicked: root.checkout.sellExpired()
        },
        Button {
            objectName: "confirmSale"
            visible: !root.askingExpired
            text: root.checkout.confirmText
            loading: root.checkout.saving
            disabled: root.checkout.saving
            onClicked: root.checkout.confirm()
        }
    ]

    ColumnLayout {
        width: parent.width
        spacing: 14

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: root.cart.total
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 32
            font.weight: Font.Bold
        }

        Rectangle {
            objectName: "expiredQuestion"
            Layout.fillWidth: true
            visible: root.askingExpired
            implicitHeight: expiredText.implicitHeight + 20
            radius: Theme.radius
            color: Theme.toneBackground("warning")
            border.width: 1
            border.color: Theme.toneColor("warning")

            Text {
                id: expiredText

                x: 12
                y: 10
                width: parent.width - 24
                text: root.checkout.expiredQuestion
                wrapMode: Text.Wrap
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBase
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
        }

        Input {
            id: received

            objectName: "amountReceived"
            Layout.fillWidth: true
            label: qsTr("Amount Received")
            validator: RegularExpressionValidator {
                regularExpression: Fields.money
            }
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            text: root.checkout.receivedText
            onTextEdited: root.checkout.receivedText = text
            onAccepted: root.checkout.confirm()
            field.onActiveFocusChanged: {
                if (field.activeFocus)
                    field.selectAll();
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 8

            Repeater {
                model: root.checkout.quickAmounts

                delegate: Button {
                    required property var modelData

                    size: "sm"
                    variant: "secondary"
                    text: modelData.label
                    onClicked: root.checkout.receivedText = modelData.value
                }
            }
        }

        Rectangle {
            id: statusBox

            Layout.fillWidth: true
            implicitHeight: statusColumn.implicitHeight + 20
            radius: Theme.radius
            color: Theme.surfaceRaised
            border.width: 1
            border.color: Theme.border

            ColumnLayout {
                id: statusColumn

                x: 12
                y: 10
                width: parent.width - 24
                spacing: 8

                RowLayout {
                    Layout.fillWidth: true

                    Text {
                        Layout.fillWidth: true
                        text: root.checkout.statusHeadline
                        color: Theme.textSecondary
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBase
                    }
                    Text {
                        text: root.checkout.statusFigure
                        color: Theme.toneColor(root.checkout.statusTone)
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontLarge
                        font.weight: Font.Bold
                    }
                }
                RowLayout {
                    Layout.fillWidth: true

                    Text {
                        Layout.fillWidth: true
                        text: qsTr("Status")
                        color: Theme.textSecondary
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                    }
                    Rectangle {
                        implicitWidth: badgeText.implicitWidth + 16
                        implicitHeight: badgeText.implicitHeight + 6
                        radius: height / 2
                        color: Theme.toneBackground(root.checkout.statusBadgeTone)

                        Text {
                            id: badgeText

                            anchors.centerIn: parent
                            text: root.checkout.statusBadge
                            color: Theme.toneColor(root.checkout.statusBadgeTone)
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSmall
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }
        }

        Text {
            text: qsTr("Payment Method")
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            font.weight: Font.Medium
            font.capitalization: Font.AllUppercase
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 6

            Repeater {
                model: root.checkout.methods

                delegate: Rectangle {
                    id: methodButton

                    required property var modelData
                    readonly property bool chosen: root.cart.paymentMethod === modelData.value

                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: 58
                    radius: Theme.radius
                    color: chosen ? Theme.accentBg : Theme.surfaceRaised
                    border.width: chosen ? 2 : 1
                    border.color: chosen ? Theme.accent : Theme.border
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: modelData.label
                    Accessible.checked: chosen
                    Accessible.onPressAction: root.cart.paymentMethod = modelData.value

                    Column {
                        anchors.centerIn: parent
                        spacing: 2

                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: methodButton.modelData.icon
                            font.pixelSize: 18
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: methodButton.modelData.label
                            color: methodButton.chosen ? Theme.text : Theme.textSecondary
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSmall
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.cart.paymentMethod = methodButton.modelData.value
                    }
                }
            }
        }
    }
}
