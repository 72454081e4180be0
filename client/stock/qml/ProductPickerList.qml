pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Tavel.Ui
import Tavel.Stock

// The drop-down of a product picker: a search field over the matching products of the loaded
// catalogue. Choosing one hands it to the picker, which closes the list.
Rectangle {
    id: root

    required property ProductPicker picker

    implicitHeight: column.implicitHeight + 16
    radius: Theme.radius
    color: Theme.surfaceRaised
    border.width: 1
    border.color: Theme.border

    onVisibleChanged: {
        if (visible)
            search.focusField();
    }

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 8
        spacing: 6

        Input {
            id: search

            objectName: "pickerSearch"
            Layout.fillWidth: true
            placeholderText: qsTr("Search by name or SKU…")
            accessibleName: qsTr("Search products")
            text: root.picker.search
            onTextEdited: root.picker.search = text
            onAccepted: root.picker.choose(0)
        }

        Text {
            visible: root.picker.resultCount === 0
            text: root.picker.emptyMessage
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        ListView {
            id: list

            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 200)
            visible: root.picker.resultCount > 0
            clip: true
            model: root.picker.results

            delegate: Rectangle {
                id: option

                required property int index
                required property string label

                width: list.width
                height: 30
                radius: Theme.radiusSmall
                color: hover.hovered ? Theme.accentBg : "transparent"
                Accessible.role: Accessible.Button
                Accessible.name: label
                Accessible.onPressAction: root.picker.choose(index)

                HoverHandler {
                    id: hover
                }

                TapHandler {
                    onTapped: root.picker.choose(option.index)
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    width: parent.width - 16
                    text: option.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBase
                }
            }
        }
    }
}
