pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Layouts
import Tavel.Core
import Tavel.Ui
import Tavel.Products
import Tavel.Stock

// The inventory: the scanner notice, the search and stock filter, the product table with its
// row actions, and the history, adjustment and product form dialogs. Everything it shows comes
// from the controller.
Item {
    id: screen

    property Session session
    property string section
    property var toasts

    // The table scrolls inside itself, so a large catalogue only builds the rows in view.
    implicitHeight: 640

    InventoryController {
        id: controller

        session: screen.session
        onNotify: (message, kind) => {
            if (screen.toasts)
                screen.toasts.show(message, kind);
        }
        onScrollRequested: row => table.scrollToRow(row)
    }

    Component.onCompleted: controller.load()

    ColumnLayout {
        id: page

        anchors.fill: parent
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 16

            Text {
                Layout.fillWidth: true
                text: qsTr("Inventory")
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 24
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            Row {
                objectName: "scannerReady"
                spacing: 8
                visible: controller.scannerEnabled

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 8
                    radius: 4
                    color: Theme.success

                    SequentialAnimation on opacity {
                        loops: Animation.Infinite
                        running: controller.scannerEnabled

                        NumberAnimation {
                            to: 0.35
                            duration: 900
                        }
                        NumberAnimation {
                            to: 1
                            duration: 900
                        }
                    }
                }

                Text {
                    text: qsTr("Scanner ready")
                    color: Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            Button {
                objectName: "addProduct"
                text: qsTr("Add Product")
                icon: "plus"
                disabled: !controller.canCreate
                onClicked: controller.addProduct()
            }
        }

        Rectangle {
            objectName: "scannerNotice"
            Layout.fillWidth: true
            implicitHeight: notice.implicitHeight + 24
            radius: Theme.radius
            color: Theme.accentBg
            border.width: 1
            border.color: Theme.accentMuted

            Text {
                id: notice

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.margins: 16
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBase
                text: qsTr("Barcode scanner active.") + " " + qsTr("Scan any product to find it in inventory. If barcode is not found, the \"Add Product\" form opens pre-filled.")
                Accessible.role: Accessible.StaticText
                Accessible.name: qsTr("Barcode scanner active.") + " " + qsTr("Scan any product to find it in inventory. If barcode is not found, the \"Add Product\" form opens pre-filled.")
            }
        }

        Card {
            Layout.fillWidth: true

            RowLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 16

                Input {
                    objectName: "inventorySearch"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 3
                    placeholderText: qsTr("Search by name, SKU, or barcode...")
                    accessibleName: qsTr("Search")
                    text: controller.searchText
                    onTextEdited: controller.searchText = text
                    icon: "search"
                }

                Select {
                    objectName: "stockFilter"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    accessibleName: qsTr("Stock filter")
                    options: controller.stockFilterOptions
                    value: controller.stockFilter
                    onActivated: value => controller.stockFilter = value
                }

                Button {
                    objectName: "refreshInventory"
                    text: qsTr("Refresh")
                    icon: "refresh"
                    variant: "secondary"
                    disabled: controller.loading
                    onClicked: controller.refresh()
                }
            }
        }

        Card {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 240
            padding: "none"
            visible: !controller.nothingFound

            DataTable {
                id: table

                objectName: "inventoryTable"
                anchors.fill: parent
                rows: controller.products
                rowKey: "id"
                highlightKey: "highlighted"
                loading: controller.loading
                emptyMessage: qsTr("Loading inventory...")
                columns: [
                    {
                        key: "sku",
                        header: qsTr("SKU"),
                        width: 120,
                        delegate: skuCell
                    },
                    {
                        key: "barcode",
                        header: qsTr("Barcode"),
                        width: 130,
                        delegate: barcodeCell
                    },
                    {
                        key: "name",
                        header: qsTr("Product"),
                        delegate: productCell
                    },
                    {
                        key: "available",
                        header: qsTr("Available"),
                        width: 90,
                        align: "right",
                        numeric: true,
                        delegate: availableCell
                    },
                    {
                        key: "reserved",
                        header: qsTr("Reserved"),
                        width: 80,
                        align: "right",
                        numeric: true,
                        delegate: reservedCell
                    },
                    {
                        key: "costBasis",
                        header: qsTr("Cost Basis"),
                        width: 100,
                        align: "right",
                        numeric: true
                    },
                    {
                        key: "lastMovement",
                        header: qsTr("Last Movement"),
                        width: 120
                    },
                    {
                        key: "actions",
                        header: "",
                        width: 196,
                        delegate: actionsCell
                    }
                ]
            }
        }

        Card {
            objectName: "noProductsFound"
            Layout.fillWidth: true
            visible: controller.nothingFound

            Text {
                anchors.left: parent.left
                anchors.right: parent.right
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("No products found")
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBase
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Item {
            Layout.fillHeight: controller.nothingFound
        }
    }

    component CellText: Text {
        required property var row

        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        width: parent ? parent.width : implicitWidth
        textFormat: Text.PlainText
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBase
        elide: Text.ElideRight
    }

    Component {
        id: skuCell

        CellText {
            text: row.sku
            font.family: Theme.fontMono
        }
    }

    Component {
        id: barcodeCell

        CellText {
            text: row.barcode
            color: Theme.textMuted
            font.family: Theme.fontMono
        }
    }

    Component {
        id: productCell

        Column {
            required property var row

            width: parent ? parent.width : implicitWidth

            Text {
                width: parent.width
                text: parent.row.name
                textFormat: Text.PlainText
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBase
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                text: parent.row.unit
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
                elide: Text.ElideRight
            }
        }
    }

    Component {
        id: availableCell

        CellText {
            text: row.available
            horizontalAlignment: Text.AlignRight
            font.weight: Font.DemiBold
            color: row.availableTone !== "" ? Theme.toneColor(row.availableTone) : Theme.text
        }
    }

    Component {
        id: reservedCell

        CellText {
            text: row.reserved
            horizontalAlignment: Text.AlignRight
            color: Theme.textMuted
        }
    }

    Component {
        id: actionsCell

        Row {
            id: actions

            required property var row

            anchors.right: parent ? parent.right : undefined
            y: 2
            spacing: 4

            Button {
                objectName: "history-" + actions.row.id
                text: qsTr("History")
                variant: "ghost"
                size: "sm"
                onClicked: controller.openHistory(actions.row.rowIndex)
            }

            Button {
                objectName: "adjust-" + actions.row.id
                text: qsTr("Adjust")
                variant: "secondary"
                size: "sm"
                onClicked: controller.openAdjust(actions.row.rowIndex)
            }

            Button {
                objectName: "labels-" + actions.row.id
                icon: "download"
                accessibleName: qsTr("Download barcode labels PDF")
                variant: "ghost"
                size: "sm"
                onClicked: controller.downloadLabels(actions.row.rowIndex)
            }
        }
    }

    Modal {
        objectName: "historyDialog"
        open: controller.historyOpen
        title: controller.historyTitle
        size: "xl"
        onCloseRequested: controller.closeHistory()

        DataTable {
            objectName: "historyTable"
            width: parent ? parent.width : implicitWidth
            compact: true
            rows: controller.history
            rowKey: "id"
            loading: controller.historyLoading
            emptyMessage: qsTr("No history available")
            columns: [
                {
                    key: "date",
                    header: qsTr("Date"),
                    width: 180
                },
                {
                    key: "type",
                    header: qsTr("Type"),
                    width: 100
                },
                {
                    key: "change",
                    header: qsTr("Change"),
                    width: 100,
                    align: "right",
                    numeric: true,
                    delegate: changeCell
                },
                {
                    key: "balance",
                    header: qsTr("Balance"),
                    width: 100,
                    align: "right",
                    numeric: true
                },
                {
                    key: "notes",
                    header: qsTr("Notes")
                }
            ]
        }
    }

    Component {
        id: changeCell

        CellText {
            text: row.change
            horizontalAlignment: Text.AlignRight
            font.weight: Font.DemiBold
            color: Theme.toneColor(row.changeTone)
        }
    }

    Modal {
        objectName: "adjustDialog"
        open: controller.adjustOpen
        title: controller.adjustTitle
        size: "md"
        onCloseRequested: controller.closeAdjust()

        footer: [
            Button {
                objectName: "cancelAdjust"
                text: qsTr("Cancel")
                variant: "secondary"
                disabled: controller.submitting
                onClicked: controller.closeAdjust()
            },
            Button {
                objectName: "submitAdjust"
                text: qsTr("Submit Adjustment")
                loading: controller.submitting
                onClicked: controller.submitAdjustment()
            }
        ]

        ColumnLayout {
            width: parent ? parent.width : implicitWidth
            spacing: 16

            Row {
                Layout.fillWidth: true
                spacing: 0
                Accessible.role: Accessible.StaticText
                Accessible.name: qsTr("Current stock: ") + controller.currentStock

                Text {
                    text: qsTr("Current stock: ")
                    color: Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBase
                }
                Text {
                    objectName: "currentStock"
                    text: controller.currentStock
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBase
                    font.weight: Font.Bold
                }
            }

            Select {
                objectName: "adjustType"
                Layout.fillWidth: true
                label: qsTr("Adjustment Type")
                options: controller.typeOptions
                value: controller.adjustType
                onActivated: value => controller.adjustType = value
            }

            Input {
                objectName: "adjustQuantity"
                Layout.fillWidth: true
                label: qsTr("Quantity")
                placeholderText: qsTr("Enter quantity")
                text: controller.quantityText
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                validator: RegularExpressionValidator {
                    regularExpression: Fields.fractionalQuantity
                }
                onTextEdited: controller.quantityText = text
                onAccepted: controller.submitAdjustment()
            }

            Select {
                objectName: "adjustReason"
                Layout.fillWidth: true
                label: qsTr("Reason")
                options: controller.reasonOptions
                value: controller.reason
                onActivated: value => controller.reason = value
            }

            Column {
                Layout.fillWidth: true
                spacing: 6

                Text {
                    width: parent.width
                    text: qsTr("Notes (Optional)")
                    color: Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                    font.weight: Font.Medium
                    font.capitalization: Font.AllUppercase
                    font.letterSpacing: 0.5
                }

                B.TextArea {
                    id: notesField

                    objectName: "adjustNotes"
                    width: parent.width
                    implicitHeight: Math.max(72, contentHeight + topPadding + bottomPadding)
                    placeholderText: qsTr("Additional details...")
                    placeholderTextColor: Theme.textMuted
                    text: controller.notes
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBase
                    Accessible.name: qsTr("Notes (Optional)")
                    onTextChanged: {
                        if (text !== controller.notes)
                            controller.notes = text;
                    }
                    background: Rectangle {
                        radius: Theme.radius
                        color: Theme.surface
                        border.width: notesField.activeFocus ? 2 : 1
                        border.color: notesField.activeFocus ? Theme.focusRing : Theme.border
                    }
                }
            }
        }
    }

    ProductForm {
        controller: controller.form
        toasts: screen.toasts
        onCloseRequested: controller.form.open = false
    }
}
