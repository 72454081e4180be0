pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Tavel.Selling
import Tavel.Ui

// Before the first line: the first products as tiles, added with a click, Enter or Space. A tile
// out of stock is shown faded and cannot be chosen.
ColumnLayout {
    id: root

    required property PosController controller
    readonly property PosSearchController search: controller.search

    spacing: 8

    Text {
        visible: root.search.productCount > 0
        text: qsTr("Click a product to add to cart:")
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBase
    }
    GridLayout {
        id: tileGrid

        Layout.fillWidth: true
        // The tiles' widths follow the grid's: the grid must not take its widest from them.
        Layout.maximumWidth: Infinity
        columns: 3
        columnSpacing: 10
        rowSpacing: 10

        Repeater {
            model: root.search.tiles

            delegate: Rectangle {
                id: tile

                required property string productId
                required property string name
                required property string sku
                required property string stock
                required property string price
                required property bool disabled

                objectName: "posTile"
                Layout.preferredWidth: (tileGrid.width - 2 * tileGrid.columnSpacing) / 3
                implicitHeight: 100
                radius: Theme.radius
                color: (tileMouse.containsMouse || activeFocus) && !disabled ? Theme.surfaceOverlay : Theme.surfaceRaised
                border.width: activeFocus ? 2 : 1
                border.color: activeFocus ? Theme.focusRing : Theme.border
                opacity: disabled ? 0.45 : 1
                activeFocusOnTab: !disabled
                Keys.onReturnPressed: root.controller.addProduct(tile.productId)
                Keys.onSpacePressed: root.controller.addProduct(tile.productId)
                Accessible.role: Accessible.Button
                Accessible.name: name
                Accessible.onPressAction: root.controller.addProduct(tile.productId)

                Column {
                    x: 12
                    y: 10
                    width: parent.width - 24
                    spacing: 3

                    Text {
                        width: parent.width
                        text: tile.name
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBase
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                    }
                    Text {
                        text: tile.sku
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                    }
                    Text {
                        text: qsTr("Stock: %1").arg(tile.stock)
                        textFormat: Text.PlainText
                        color: Theme.textSecondary
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                    }
                    Text {
                        text: tile.price
                        textFormat: Text.PlainText
                        color: Theme.accentHover
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBase
                        font.weight: Font.DemiBold
                    }
                }
                MouseArea {
                    id: tileMouse

                    anchors.fill: parent
                    hoverEnabled: true
                    enabled: !tile.disabled
                    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ForbiddenCursor
                    onClicked: root.controller.addProduct(tile.productId)
                }
            }
        }
    }
    Text {
        visible: root.search.tilesNote !== ""
        text: root.search.tilesNote
        color: Theme.textMuted
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSmall
    }
    Item {
        Layout.fillHeight: true
    }
}
