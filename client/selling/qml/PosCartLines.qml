pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Tavel.Core
import Tavel.Selling
import Tavel.Ui

// The cart's lines: quantity and price are typed in place, and each line can be removed. The
// cart tells the list only about the line that changed, so a field being typed in keeps its
// focus.
ColumnLayout {
    id: root

    required property PosCartController cart

    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        HeadText { Layout.fillWidth: true; text: qsTr("Product") }
        HeadText { Layout.preferredWidth: 70; text: qsTr("Qty") }
        HeadText { Layout.preferredWidth: 96; text: qsTr("Price") }
        HeadText { Layout.preferredWidth: 90; text: qsTr("Total"); horizontalAlignment: Text.AlignRight }
        Item { Layout.preferredWidth: 28 }
    }

    ListView {
        id: cartList

        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        spacing: 4
        model: root.cart.rows
        boundsBehavior: Flickable.StopAtBounds

        delegate: Rectangle {
            id: line

            required property string lineId
            required property string name
            required property string sku
            required property string gstRate
            required property int quantity
            required property string unitPrice
            required property string lineTotal

            width: cartList.width
            height: 52
            radius: Theme.radiusSmall
            color: Theme.surfaceRaised

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 6
                spacing: 8

                Column {
                    Layout.fillWidth: true
                    spacing: 2

                    Text {
                        width: parent.width
                        text: line.name
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBase
                        elide: Text.ElideRight
                    }
                    Text {
                        width: parent.width
                        text: qsTr("%1 | GST: %2%").arg(line.sku).arg(line.gstRate)
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                        elide: Text.ElideRight
                    }
                }
                Input {
                    Layout.preferredWidth: 70
                    accessibleName: qsTr("Quantity of %1").arg(line.name)
                    text: line.quantity
                    horizontalAlignment: TextInput.AlignHCenter
                    validator: RegularExpressionValidator {
                        regularExpression: Fields.quantity
                    }
                    inputMethodHints: Qt.ImhDigitsOnly
                    // A refused quantity shows the line's own quantity again.
                    onTextEdited: {
                        root.cart.setLineQuantity(line.lineId, text);
                        if (text !== "")
                            text = Qt.binding(() => "" + line.quantity);
                    }
                }
                Input {
                    objectName: "linePrice"
                    Layout.preferredWidth: 96
                    accessibleName: qsTr("Price of %1").arg(line.name)
                    text: line.unitPrice
                    horizontalAlignment: TextInput.AlignRight
                    validator: RegularExpressionValidator {
                        regularExpression: Fields.money
                    }
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    onTextEdited: root.cart.setLinePrice(line.lineId, text)
                    onEditingFinished: root.cart.finishLinePrice(line.lineId)
                }
                Text {
                    Layout.preferredWidth: 90
                    horizontalAlignment: Text.AlignRight
                    text: line.lineTotal
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBase
                    font.weight: Font.Medium
                }
                Button {
                    Layout.preferredWidth: 28
                    variant: "ghost"
                    size: "sm"
                    text: "✕"
                    accessibleName: qsTr("Remove %1").arg(line.name)
                    onClicked: root.cart.removeLine(line.lineId)
                }
            }
        }
    }

    component HeadText: Text {
        color: Theme.textMuted
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSmall
        font.weight: Font.Medium
        font.capitalization: Font.AllUppercase
    }
}
