pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Tavel.Core
import Tavel.Selling
import Tavel.Ui

// The cart's sums: subtotal, GST, the discount typed in, and the total.
Card {
    id: root

    required property PosCartController cart

    padding: "sm"

    ColumnLayout {
        width: parent.width
        spacing: 6

        AmountRow {
            label: qsTr("Subtotal")
            amount: root.cart.subtotal
        }
        AmountRow {
            label: qsTr("GST")
            amount: root.cart.gstTotal
        }
        RowLayout {
            Layout.fillWidth: true

            Text {
                Layout.fillWidth: true
                text: qsTr("Discount")
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBase
            }
            Text {
                text: "-"
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBase
            }
            Input {
                Layout.preferredWidth: 100
                accessibleName: qsTr("Discount")
                placeholderText: "0"
                horizontalAlignment: TextInput.AlignRight
                validator: RegularExpressionValidator {
                    regularExpression: Fields.money
                }
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                text: root.cart.discountText
                onTextEdited: root.cart.discountText = text
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.border
        }
        RowLayout {
            Layout.fillWidth: true

            Text {
                Layout.fillWidth: true
                text: qsTr("Total")
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontLarge
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "posTotal"
                text: root.cart.total
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontStat
                font.weight: Font.Bold
            }
        }
    }

    component AmountRow: RowLayout {
        property string label
        property string amount

        Layout.fillWidth: true

        Text {
            Layout.fillWidth: true
            text: parent.label
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBase
        }
        Text {
            text: parent.amount
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBase
        }
    }
}
