pragma ComponentBehavior: Bound

import QtQuick
import Tavel.Selling
import Tavel.Ui

// The point of sale's search field, with its matches over whatever lies below. Enter adds the
// first match; a click or a press action adds the one chosen.
Input {
    id: root

    required property PosController controller
    readonly property PosSearchController search: controller.search

    objectName: "posSearch"
    accessibleName: qsTr("Search products")
    placeholderText: qsTr("Search by SKU or product name... (Ctrl+K)")
    text: search.searchText
    onTextEdited: search.searchText = text
    onAccepted: controller.addFirstResult()

    // The matches, over whatever lies below.
    Rectangle {
        y: parent.height + 4
        width: parent.width
        visible: root.search.hasResults
        height: results.implicitHeight + 8
        radius: Theme.radius
        color: Theme.surfaceRaised
        border.width: 1
        border.color: Theme.border

        Column {
            id: results

            x: 4
            y: 4
            width: parent.width - 8

            Repeater {
                model: root.search.results

                delegate: Rectangle {
                    id: result

                    required property string productId
                    required property string name
                    required property string sku
                    required property string stock

                    width: results.width
                    height: 48
                    radius: Theme.radiusSmall
                    color: resultMouse.containsMouse ? Theme.surfaceOverlay : "transparent"
                    Accessible.role: Accessible.Button
                    Accessible.name: name
                    Accessible.onPressAction: root.controller.addProduct(result.productId)

                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        x: 10
                        width: parent.width - 20
                        spacing: 2

                        Text {
                            width: parent.width
                            text: result.name
                            textFormat: Text.PlainText
                            color: Theme.text
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBase
                            elide: Text.ElideRight
                        }
                        Text {
                            text: qsTr("SKU: %1").arg(result.sku) + "   " + qsTr("Stock: %1").arg(result.stock)
                            textFormat: Text.PlainText
                            color: Theme.textMuted
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSmall
                        }
                    }
                    MouseArea {
                        id: resultMouse

                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: root.controller.addProduct(result.productId)
                    }
                }
            }
        }
    }
}
