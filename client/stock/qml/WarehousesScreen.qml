pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Tavel.Core
import Tavel.Ui
import Tavel.Stock

// Warehouses and the stock transfers between them. Everything it shows comes from the controller.
Item {
    id: screen

    property Session session
    property string section
    property var toasts

    implicitHeight: page.implicitHeight

    WarehousesController {
        id: controller

        session: screen.session
        onNotify: (message, kind) => {
            if (screen.toasts)
                screen.toasts.show(message, kind);
        }
    }

    Component.onCompleted: controller.load()

    ColumnLayout {
        id: page

        width: parent.width
        spacing: 24

        RowLayout {
            Layout.fillWidth: true
            spacing: 16

            Column {
                Layout.fillWidth: true
                spacing: 4

                Text {
                    text: qsTr("Warehouses")
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 24
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }

                Text {
                    text: qsTr("Manage locations and stock transfers")
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBase
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            Button {
                objectName: "addWarehouse"
                visible: controller.canChange && controller.tab === "warehouses"
                text: qsTr("+ Add Warehouse")
                onClicked: controller.openWarehouseDialog()
            }

            Button {
                objectName: "newTransfer"
                visible: controller.canChange && controller.tab === "transfers"
                text: qsTr("+ New Transfer")
                onClicked: controller.openTransferDialog()
            }
        }

        Row {
            spacing: 8

            Button {
                objectName: "tabWarehouses"
                text: qsTr("Warehouses")
                variant: controller.tab === "warehouses" ? "primary" : "secondary"
                onClicked: controller.tab = "warehouses"
            }

            Button {
                objectName: "tabTransfers"
                text: qsTr("Transfers")
                variant: controller.tab === "transfers" ? "primary" : "secondary"
                onClicked: controller.tab = "transfers"
            }
        }

        // Which warehouse the goods of this counter's sales leave: a choice of this device.
        RowLayout {
            visible: controller.tab === "warehouses" && controller.counter.shown
            spacing: 12

            Text {
                text: qsTr("This counter sells from")
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBase
                Accessible.ignored: true
            }

            Select {
                objectName: "counterWarehouse"
                Layout.preferredWidth: 260
                accessibleName: qsTr("This counter sells from")
                options: controller.counter.options
                value: controller.counter.current
                onActivated: value => controller.counter.choose(value)
            }
        }

        Card {
            Layout.fillWidth: true
            visible: controller.tab === "warehouses"
            padding: "none"

            DataTable {
                objectName: "warehousesTable"
                anchors.left: parent.left
                anchors.right: parent.right
                rows: controller.warehouses
                rowKey: "id"
                loading: controller.warehousesLoading
                emptyMessage: controller.warehousesEmpty
                columns: [
                    {
                        key: "name",
                        header: qsTr("Name")
                    },
                    {
                        key: "code",
                        header: qsTr("Code"),
                        width: 140
                    },
                    {
                        key: "city",
                        header: qsTr("City"),
                        width: 160
                    },
                    {
                        key: "defaultMark",
                        header: qsTr("Default"),
                        width: 120
                    },
                    {
                        key: "actions",
                        header: qsTr("Actions"),
                        width: 130,
                        delegate: stockCell
                    }
                ]
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: controller.tab === "transfers"
            spacing: 16

            Select {
                objectName: "transferStatusFilter"
                Layout.preferredWidth: 220
                accessibleName: qsTr("Transfer status")
                options: controller.statusOptions
                value: controller.statusFilter
                onActivated: value => controller.statusFilter = value
            }

            Card {
                Layout.fillWidth: true
                padding: "none"

                DataTable {
                    objectName: "transfersTable"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    rows: controller.transfers
                    rowKey: "id"
                    loading: controller.transfersLoading
                    emptyMessage: controller.transfersEmpty
                    columns: [
                        {
                            key: "number",
                            header: qsTr("Transfer #"),
                            width: 130
                        },
                        {
                            key: "from",
                            header: qsTr("From")
                        },
                        {
                            key: "to",
                            header: qsTr("To")
                        },
                        {
                            key: "date",
                            header: qsTr("Date"),
                            width: 120
                        },
                        {
                            key: "status",
                            header: qsTr("Status"),
                            width: 120,
                            delegate: statusCell
                        },
                        {
                            key: "actions",
                            header: qsTr("Actions"),
                            width: 250,
                            delegate: transferActions
                        }
                    ]
                }
            }
        }
    }

    component Badge: Rectangle {
        id: badgeBox

        property string label
        property string tone

        width: badgeText.implicitWidth + 16
        height: badgeText.implicitHeight + 4
        radius: height / 2
        color: Theme.toneBackground(tone)
        Accessible.role: Accessible.StaticText
        Accessible.name: label

        Text {
            id: badgeText

            anchors.centerIn: parent
            text: badgeBox.label
            textFormat: Text.PlainText
            color: Theme.toneColor(badgeBox.tone)
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            font.weight: Font.Medium
        }
    }

    Component {
        id: stockCell

        Item {
            id: stockItem

            required property var row

            width: parent ? parent.width : implicitWidth
            implicitHeight: viewStock.height

            Button {
                id: viewStock

                objectName: "viewStock-" + stockItem.row.rowIndex
                text: qsTr("View Stock")
                accessibleName: qsTr("View Stock of") + " " + stockItem.row.name
                variant: "ghost"
                size: "sm"
                onClicked: controller.openStock(stockItem.row.rowIndex)
            }
        }
    }

    Component {
        id: statusCell

        Item {
            id: statusItem

            required property var row

            width: parent ? parent.width : implicitWidth
            implicitHeight: 24

            Badge {
                anchors.verticalCenter: parent.verticalCenter
                label: statusItem.row.status
                tone: statusItem.row.statusTone
            }
        }
    }

    Component {
        id: transferActions

        Row {
            id: actionsRow

            required property var row

            spacing: 4

            Button {
                objectName: "transferDetails-" + actionsRow.row.rowIndex
                text: qsTr("Details")
                accessibleName: qsTr("Details of") + " " + actionsRow.row.number
                variant: "ghost"
                size: "sm"
                onClicked: controller.openDetails(actionsRow.row.rowIndex)
            }

            Button {
                objectName: "dispatch-" + actionsRow.row.rowIndex
                visible: actionsRow.row.actionable
                text: qsTr("Dispatch")
                accessibleName: qsTr("Dispatch") + " " + actionsRow.row.number
                variant: "secondary"
                size: "sm"
                disabled: controller.commandBusy
                onClicked: controller.dispatchTransfer(actionsRow.row.rowIndex)
            }

            Button {
                objectName: "cancelTransfer-" + actionsRow.row.rowIndex
                visible: actionsRow.row.actionable
                text: qsTr("Cancel")
                accessibleName: qsTr("Cancel") + " " + actionsRow.row.number
                variant: "danger"
                size: "sm"
                disabled: controller.commandBusy
                onClicked: controller.cancelTransfer(actionsRow.row.rowIndex)
            }
        }
    }

    Modal {
        objectName: "stockDialog"
        open: controller.stockOpen
        title: controller.stockTitle
        size: "lg"
        onCloseRequested: controller.closeStock()

        ColumnLayout {
            width: parent ? parent.width : implicitWidth

            DataTable {
                Layout.fillWidth: true
                rows: controller.stock
                loading: controller.stockLoading
                emptyMessage: controller.stockEmpty
                compact: true
                columns: [
                    {
                        key: "sku",
                        header: qsTr("SKU"),
                        width: 160
                    },
                    {
                        key: "product",
                        header: qsTr("Product")
                    },
                    {
                        key: "quantity",
                        header: qsTr("Qty"),
                        width: 90,
                        align: "right"
                    }
                ]
            }
        }

        footer: [
            Button {
                text: qsTr("Close")
                variant: "secondary"
                onClicked: controller.closeStock()
            }
        ]
    }

    Modal {
        objectName: "transferDetailsDialog"
        open: controller.detailsOpen
        title: controller.detailsTitle
        size: "lg"
        onCloseRequested: controller.closeDetails()

        ColumnLayout {
            width: parent ? parent.width : implicitWidth
            spacing: 16

            GridLayout {
                Layout.fillWidth: true
                columns: 4
                columnSpacing: 12
                rowSpacing: 8

                Repeater {
                    model: [[qsTr("From:"), controller.detailsFrom], [qsTr("To:"), controller.detailsTo], [qsTr("Date:"), controller.detailsDate]]

                    delegate: Text {
                        required property var modelData

                        Layout.columnSpan: 2
                        text: modelData[0] + " " + modelData[1]
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBase
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }

                Row {
                    Layout.columnSpan: 2
                    spacing: 8

                    Text {
                        text: qsTr("Status:")
                        color: Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBase
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }

                    Badge {
                        label: controller.detailsStatus
                        tone: controller.detailsStatusTone
                    }
                }
            }

            DataTable {
                Layout.fillWidth: true
                rows: controller.detailItems
                compact: true
                columns: [
                    {
                        key: "product",
                        header: qsTr("Product")
                    },
                    {
                        key: "quantity",
                        header: qsTr("Qty"),
                        width: 80,
                        align: "right"
                    },
                    {
                        key: "received",
                        header: qsTr("Received"),
                        width: 90,
                        align: "right"
                    },
                    {
                        key: "batch",
                        header: qsTr("Batch"),
                        width: 120
                    }
                ]
            }
        }

        footer: [
            Button {
                text: qsTr("Close")
                variant: "secondary"
                onClicked: controller.closeDetails()
            },
            Button {
                objectName: "markReceived"
                visible: controller.detailsReceivable
                text: qsTr("Mark Received")
                loading: controller.commandBusy
                disabled: controller.commandBusy
                onClicked: controller.receiveTransfer()
            }
        ]
    }

    Modal {
        objectName: "warehouseDialog"
        open: controller.warehouseOpen
        title: qsTr("Add Warehouse")
        size: "lg"
        onCloseRequested: controller.closeWarehouseDialog()

        ColumnLayout {
            width: parent ? parent.width : implicitWidth
            spacing: 16

            Input {
                objectName: "warehouseName"
                Layout.fillWidth: true
                label: qsTr("Name *")
                accessibleName: qsTr("Name")
                placeholderText: qsTr("Main Warehouse")
                text: controller.name
                onTextEdited: controller.name = text
            }

            Input {
                objectName: "warehouseCode"
                Layout.fillWidth: true
                label: qsTr("Code *")
                accessibleName: qsTr("Code")
                placeholderText: qsTr("MAIN")
                text: controller.code
                onTextEdited: controller.code = text
            }

            Input {
                objectName: "warehouseAddress"
                Layout.fillWidth: true
                label: qsTr("Address")
                text: controller.address
                onTextEdited: controller.address = text
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 16

                Input {
                    objectName: "warehouseCity"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: qsTr("City")
                    text: controller.city
                    onTextEdited: controller.city = text
                }

                Input {
                    objectName: "warehouseState"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: qsTr("State")
                    text: controller.state
                    onTextEdited: controller.state = text
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 16

                Input {
                    objectName: "warehousePincode"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: qsTr("Pincode")
                    text: controller.pincode
                    onTextEdited: controller.pincode = text
                }

                Input {
                    objectName: "warehouseGstin"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: qsTr("GSTIN")
                    text: controller.gstin
                    onTextEdited: controller.gstin = text
                }
            }
        }

        footer: [
            Button {
                text: qsTr("Cancel")
                variant: "secondary"
                disabled: controller.creatingWarehouse
                onClicked: controller.closeWarehouseDialog()
            },
            Button {
                objectName: "createWarehouse"
                text: controller.creatingWarehouse ? qsTr("Creating…") : qsTr("Create")
                accessibleName: qsTr("Create")
                loading: controller.creatingWarehouse
                disabled: controller.creatingWarehouse
                onClicked: controller.createWarehouse()
            }
        ]
    }

    Modal {
        objectName: "transferDialog"
        open: controller.transferOpen
        title: qsTr("New Stock Transfer")
        size: "lg"
        onCloseRequested: controller.closeTransferDialog()

        ColumnLayout {
            width: parent ? parent.width : implicitWidth
            spacing: 16

            RowLayout {
                Layout.fillWidth: true
                spacing: 16

                Select {
                    objectName: "transferFrom"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: qsTr("From Warehouse *")
                    accessibleName: qsTr("From Warehouse")
                    options: controller.fromOptions
                    value: controller.fromId
                    onActivated: value => controller.fromId = value
                }

                Select {
                    objectName: "transferTo"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: qsTr("To Warehouse *")
                    accessibleName: qsTr("To Warehouse")
                    options: controller.toOptions
                    value: controller.toId
                    onActivated: value => controller.toId = value
                }
            }

            Input {
                objectName: "transferNotes"
                Layout.fillWidth: true
                label: qsTr("Notes")
                text: controller.notes
                onTextEdited: controller.notes = text
            }

            Text {
                text: qsTr("Items")
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBase
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            Repeater {
                model: controller.lines

                delegate: ColumnLayout {
                    id: line

                    required property int index
                    required property string product
                    required property string quantity
                    required property string batch

                    Layout.fillWidth: true
                    spacing: 4

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8

                        Button {
                            objectName: "lineProduct-" + line.index
                            Layout.fillWidth: true
                            text: line.product !== "" ? line.product : qsTr("Search product…")
                            accessibleName: qsTr("Product of item") + " " + (line.index + 1)
                            variant: "secondary"
                            onClicked: controller.pickFor(line.index)
                        }

                        Input {
                            objectName: "lineQuantity-" + line.index
                            Layout.preferredWidth: 90
                            placeholderText: qsTr("Qty")
                            accessibleName: qsTr("Quantity of item") + " " + (line.index + 1)
                            inputMethodHints: Qt.ImhFormattedNumbersOnly
                            text: line.quantity
                            onTextEdited: controller.setLineQuantity(line.index, text)
                        }

                        Input {
                            objectName: "lineBatch-" + line.index
                            Layout.preferredWidth: 130
                            placeholderText: qsTr("Batch")
                            accessibleName: qsTr("Batch of item") + " " + (line.index + 1)
                            text: line.batch
                            onTextEdited: controller.setLineBatch(line.index, text)
                        }

                        Button {
                            objectName: "removeLine-" + line.index
                            text: "✕"
                            accessibleName: qsTr("Remove item") + " " + (line.index + 1)
                            variant: "ghost"
                            size: "sm"
                            onClicked: controller.removeLine(line.index)
                        }
                    }

                    ProductPickerList {
                        Layout.fillWidth: true
                        visible: controller.picker.open && controller.pickerLine === line.index
                        picker: controller.picker
                    }
                }
            }

            Button {
                objectName: "addLine"
                text: qsTr("+ Add item")
                variant: "ghost"
                size: "sm"
                onClicked: controller.addLine()
            }
        }

        footer: [
            Button {
                text: qsTr("Cancel")
                variant: "secondary"
                disabled: controller.creatingTransfer
                onClicked: controller.closeTransferDialog()
            },
            Button {
                objectName: "createTransfer"
                text: controller.creatingTransfer ? qsTr("Creating…") : qsTr("Create Transfer")
                accessibleName: qsTr("Create Transfer")
                loading: controller.creatingTransfer
                disabled: controller.creatingTransfer
                onClicked: controller.createTransfer()
            }
        ]
    }
}
