pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls as QQC
import QtQuick.Layouts
import Tavel.Core
import Tavel.Ui
import Tavel.Stock

// Batches with their expiry: the list with filters and a summary, the expiry alerts of a chosen
// window, and the dialogs that add and show a batch. Everything it shows comes from the controller.
Item {
    id: screen

    property Session session
    property string section
    property var toasts

    implicitHeight: page.implicitHeight

    function toneColor(tone) {
        return tone === "muted" ? Theme.textMuted : Theme.toneColor(tone === "dangerStrong" ? "danger" : tone);
    }

    BatchesController {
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
                    text: qsTr("Batch Tracking")
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 24
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }

                Text {
                    text: qsTr("Lot / batch management · FEFO · expiry alerts")
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBase
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            Button {
                objectName: "addBatch"
                visible: controller.canCreate && controller.tab === "batches"
                text: qsTr("+ Add Batch")
                onClicked: controller.openAdd()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: controller.tab === "batches" && !controller.loading
            spacing: 16

            SummaryCard {
                objectName: "totalBatches"
                title: qsTr("Total Batches")
                value: controller.totalCount
                caption: controller.totalUnits
            }

            SummaryCard {
                objectName: "expiringSoon"
                title: qsTr("Expiring Soon")
                value: String(controller.expiringSoonCount)
                caption: qsTr("within 30 days")
                valueColor: controller.expiringSoonCount > 0 ? Theme.warning : Theme.text
            }

            SummaryCard {
                objectName: "expiredBatches"
                title: qsTr("Expired")
                value: String(controller.expiredCount)
                caption: controller.expiredCaption
                valueColor: controller.expiredCount > 0 ? Theme.error : Theme.text
            }
        }

        Row {
            spacing: 8

            Button {
                objectName: "tabBatches"
                text: qsTr("All Batches")
                variant: controller.tab === "batches" ? "primary" : "secondary"
                onClicked: controller.tab = "batches"
            }

            Button {
                objectName: "tabExpiry"
                text: controller.criticalCount > 0 ? qsTr("Expiry Alerts") + "  " + controller.criticalCount : qsTr("Expiry Alerts")
                accessibleName: controller.criticalCount > 0 ? qsTr("Expiry Alerts, %1 critical").arg(controller.criticalCount) : qsTr("Expiry Alerts")
                variant: controller.tab === "expiry" ? "primary" : "secondary"
                onClicked: controller.tab = "expiry"
            }
        }

        // --- the batches tab ---
        ColumnLayout {
            Layout.fillWidth: true
            visible: controller.tab === "batches"
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                Input {
                    objectName: "batchSearch"
                    Layout.fillWidth: true
                    placeholderText: qsTr("Search batch #, product, SKU…")
                    accessibleName: qsTr("Search batches")
                    icon: "search"
                    text: controller.searchText
                    onTextEdited: controller.searchText = text
                }

                Select {
                    objectName: "batchProductFilter"
                    Layout.preferredWidth: 240
                    accessibleName: qsTr("Product filter")
                    options: controller.productOptions
                    value: controller.productFilter
                    onActivated: value => controller.productFilter = value
                }

                Select {
                    objectName: "batchWarehouseFilter"
                    Layout.preferredWidth: 190
                    accessibleName: qsTr("Warehouse filter")
                    options: controller.warehouseFilterOptions
                    value: controller.warehouseFilter
                    onActivated: value => controller.warehouseFilter = value
                }

                QQC.Switch {
                    id: expiredSwitch

                    objectName: "showExpired"
                    text: qsTr("Show expired")
                    checked: controller.showExpired
                    onToggled: controller.showExpired = checked
                    Accessible.name: text
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                    palette.windowText: Theme.textSecondary
                }

                Button {
                    objectName: "clearFilters"
                    visible: controller.anyFilter
                    text: qsTr("Clear filters")
                    variant: "ghost"
                    size: "sm"
                    onClicked: controller.clearFilters()
                }
            }

            Row {
                visible: controller.productFilter !== ""
                spacing: 8

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Showing batches for:")
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                Rectangle {
                    width: chipText.implicitWidth + 16
                    height: chipText.implicitHeight + 6
                    radius: height / 2
                    color: Theme.accentBg

                    Text {
                        id: chipText

                        anchors.centerIn: parent
                        text: controller.productFilterName
                        textFormat: Text.PlainText
                        color: Theme.accent
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }

            Card {
                Layout.fillWidth: true
                padding: "none"

                DataTable {
                    objectName: "batchesTable"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    rows: controller.batches
                    loading: controller.loading
                    emptyMessage: controller.batchesEmpty
                    columns: [
                        {
                            key: "batchNumber",
                            header: qsTr("Batch #"),
                            width: 140,
                            delegate: batchNumberCell
                        },
                        {
                            key: "product",
                            header: qsTr("Product"),
                            delegate: productCell
                        },
                        {
                            key: "warehouse",
                            header: qsTr("Warehouse"),
                            width: 170,
                            delegate: warehouseCell
                        },
                        {
                            key: "quantity",
                            header: qsTr("Qty"),
                            width: 70,
                            align: "right"
                        },
                        {
                            key: "expiryDate",
                            header: qsTr("Expiry"),
                            width: 170,
                            delegate: expiryCell
                        },
                        {
                            key: "mrp",
                            header: qsTr("MRP"),
                            width: 100,
                            align: "right"
                        },
                        {
                            key: "details",
                            header: "",
                            width: 90,
                            delegate: detailsCell
                        }
                    ]
                }
            }
        }

        // --- the expiry tab ---
        ColumnLayout {
            Layout.fillWidth: true
            visible: controller.tab === "expiry"
            spacing: 12

            Row {
                visible: !controller.loading && controller.alertsLoaded
                spacing: 8

                Chip {
                    visible: controller.criticalCount > 0
                    label: qsTr("%1 critical (≤7 days)").arg(controller.criticalCount)
                    tone: "danger"
                }

                Chip {
                    visible: controller.warningCount > 0
                    label: qsTr("%1 warning (≤30 days)").arg(controller.warningCount)
                    tone: "warning"
                }

                Chip {
                    visible: controller.alertCount === 0
                    label: qsTr("All clear")
                    tone: "success"
                }
            }

            RowLayout {
                spacing: 12

                Text {
                    text: qsTr("Show batches expiring within:")
                    color: Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBase
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                Select {
                    objectName: "alertWindow"
                    Layout.preferredWidth: 140
                    accessibleName: qsTr("Expiry window")
                    options: controller.alertDayOptions
                    value: controller.alertDays
                    onActivated: value => controller.alertDays = value
                }
            }

            Card {
                Layout.fillWidth: true
                padding: "none"

                DataTable {
                    objectName: "alertsTable"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    rows: controller.alerts
                    loading: controller.loading
                    emptyMessage: controller.alertsEmpty
                    columns: [
                        {
                            key: "batchNumber",
                            header: qsTr("Batch #"),
                            width: 140,
                            delegate: batchNumberCell
                        },
                        {
                            key: "product",
                            header: qsTr("Product"),
                            delegate: productCell
                        },
                        {
                            key: "warehouse",
                            header: qsTr("Warehouse"),
                            width: 170,
                            delegate: warehouseCell
                        },
                        {
                            key: "quantity",
                            header: qsTr("Qty"),
                            width: 70,
                            align: "right"
                        },
                        {
                            key: "expiryDate",
                            header: qsTr("Expires On"),
                            width: 120
                        },
                        {
                            key: "badge",
                            header: qsTr("Status"),
                            width: 110,
                            delegate: badgeCell
                        }
                    ]
                }
            }
        }
    }

    component SummaryCard: Card {
        id: summary

        property string title
        property string value
        property string caption
        property color valueColor: Theme.text

        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Accessible.role: Accessible.StaticText
        Accessible.name: title + ": " + value + ", " + caption

        Column {
            spacing: 4

            Text {
                text: summary.title
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
            }
            Text {
                text: summary.value
                textFormat: Text.PlainText
                color: summary.valueColor
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontStat
                font.weight: Font.DemiBold
            }
            Text {
                text: summary.caption
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
            }
        }
    }

    component Chip: Rectangle {
        id: chip

        property string label
        property string tone
        property bool strong: false

        width: chipLabel.implicitWidth + 16
        height: chipLabel.implicitHeight + 6
        radius: height / 2
        color: Theme.toneBackground(tone)
        border.width: strong ? 1 : 0
        border.color: Theme.toneColor(tone)
        Accessible.role: Accessible.StaticText
        Accessible.name: label

        Text {
            id: chipLabel

            anchors.centerIn: parent
            text: chip.label
            textFormat: Text.PlainText
            color: Theme.toneColor(chip.tone)
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            font.weight: chip.strong ? Font.DemiBold : Font.Medium
        }
    }

    Component {
        id: batchNumberCell

        Text {
            required property var row

            width: parent ? parent.width : implicitWidth
            text: row.batchNumber
            textFormat: Text.PlainText
            color: Theme.accent
            font.family: Theme.fontMono
            font.pixelSize: Theme.fontBase
            elide: Text.ElideRight
        }
    }

    Component {
        id: productCell

        Column {
            required property var row

            width: parent ? parent.width : implicitWidth

            Text {
                width: parent.width
                text: parent.row.product
                textFormat: Text.PlainText
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBase
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                visible: text !== ""
                text: parent.row.sku
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.family: Theme.fontMono
                font.pixelSize: Theme.fontSmall
                elide: Text.ElideRight
            }
        }
    }

    Component {
        id: warehouseCell

        Item {
            id: whItem

            required property var row

            width: parent ? parent.width : implicitWidth
            implicitHeight: 22

            Chip {
                visible: whItem.row.warehouse !== ""
                anchors.verticalCenter: parent.verticalCenter
                label: whItem.row.warehouse
                tone: "neutral"
            }

            Text {
                visible: whItem.row.warehouse === ""
                anchors.verticalCenter: parent.verticalCenter
                text: "—"
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBase
            }
        }
    }

    Component {
        id: expiryCell

        Text {
            required property var row

            width: parent ? parent.width : implicitWidth
            text: row.expirySuffix !== "" ? row.expiryDate + " " + row.expirySuffix : row.expiryDate
            textFormat: Text.PlainText
            color: screen.toneColor(row.expiryTone)
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBase
        }
    }

    Component {
        id: badgeCell

        Item {
            id: badgeItem

            required property var row

            width: parent ? parent.width : implicitWidth
            implicitHeight: 22

            Chip {
                anchors.verticalCenter: parent.verticalCenter
                label: badgeItem.row.badge
                tone: badgeItem.row.badgeTone
                strong: badgeItem.row.badgeStrong
            }
        }
    }

    Component {
        id: detailsCell

        Item {
            id: detailsItem

            required property var row

            width: parent ? parent.width : implicitWidth
            implicitHeight: detailsButton.height

            Button {
                id: detailsButton

                objectName: "batchDetails-" + detailsItem.row.rowIndex
                text: qsTr("Details")
                accessibleName: qsTr("Details of batch") + " " + detailsItem.row.batchNumber
                variant: "ghost"
                size: "sm"
                onClicked: controller.openDetails(detailsItem.row.rowIndex)
            }
        }
    }

    Modal {
        objectName: "addBatchDialog"
        open: controller.addOpen
        title: qsTr("Add New Batch")
        size: "lg"
        onCloseRequested: controller.closeAdd()

        ColumnLayout {
            width: parent ? parent.width : implicitWidth
            spacing: 14

            Row {
                spacing: 2
                Accessible.role: Accessible.StaticText
                Accessible.name: qsTr("Product, required")

                Text {
                    text: qsTr("Product")
                    color: Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                }
                Text {
                    text: "*"
                    color: Theme.error
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                }
            }

            Button {
                objectName: "batchProductPicker"
                Layout.fillWidth: true
                text: controller.formProductId !== "" ? controller.formProductName + (controller.formProductSku !== "" ? " (" + controller.formProductSku + ")" : "") : qsTr("Search product…")
                accessibleName: qsTr("Product")
                variant: "secondary"
                onClicked: controller.picker.toggle()
            }

            ProductPickerList {
                Layout.fillWidth: true
                visible: controller.picker.open
                picker: controller.picker
            }

            Card {
                Layout.fillWidth: true
                visible: controller.formProductId !== ""
                padding: "sm"

                Column {
                    spacing: 2

                    Text {
                        text: controller.formProductName
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBase
                        font.weight: Font.Medium
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Text {
                        text: qsTr("SKU: %1").arg(controller.formProductSku)
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }

            Input {
                objectName: "batchNumber"
                Layout.fillWidth: true
                label: qsTr("Batch Number *")
                accessibleName: qsTr("Batch Number")
                placeholderText: qsTr("e.g. BATCH-2024-001, LOT-A12")
                text: controller.batchNumber
                onTextEdited: controller.batchNumber = text
            }

            Select {
                objectName: "batchWarehouse"
                Layout.fillWidth: true
                label: qsTr("Warehouse")
                options: controller.warehouseFormOptions
                value: controller.formWarehouseId
                onActivated: value => controller.formWarehouseId = value
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 16

                Input {
                    objectName: "manufacturingDate"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: qsTr("Manufacturing Date")
                    placeholderText: qsTr("YYYY-MM-DD")
                    inputMethodHints: Qt.ImhDate
                    text: controller.manufacturingDate
                    onTextEdited: controller.manufacturingDate = text
                }

                Input {
                    objectName: "expiryDate"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: qsTr("Expiry Date")
                    placeholderText: qsTr("YYYY-MM-DD")
                    inputMethodHints: Qt.ImhDate
                    text: controller.expiryDate
                    onTextEdited: controller.expiryDate = text
                }
            }

            Text {
                Layout.fillWidth: true
                visible: text !== ""
                text: controller.expiryWarning
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: screen.toneColor(controller.expiryWarningTone)
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 16

                Input {
                    objectName: "batchQuantity"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: qsTr("Quantity")
                    placeholderText: "0"
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    text: controller.quantity
                    onTextEdited: controller.quantity = text
                }

                Input {
                    objectName: "batchCostPrice"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: qsTr("Cost Price (₹)")
                    placeholderText: "0.00"
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    text: controller.costPrice
                    onTextEdited: controller.costPrice = text
                }

                Input {
                    objectName: "batchMrp"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: qsTr("MRP (₹)")
                    placeholderText: "0.00"
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    text: controller.mrp
                    onTextEdited: controller.mrp = text
                }
            }
        }

        footer: [
            Button {
                text: qsTr("Cancel")
                variant: "secondary"
                disabled: controller.saving
                onClicked: controller.closeAdd()
            },
            Button {
                objectName: "createBatch"
                text: controller.saving ? qsTr("Saving…") : qsTr("Create Batch")
                accessibleName: qsTr("Create Batch")
                loading: controller.saving
                disabled: !controller.canSave
                onClicked: controller.createBatch()
            }
        ]
    }

    Modal {
        objectName: "batchDetailsDialog"
        open: controller.detailsOpen
        title: qsTr("Batch Details")
        onCloseRequested: controller.closeDetails()

        ColumnLayout {
            width: parent ? parent.width : implicitWidth
            spacing: 16

            GridLayout {
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 12
                rowSpacing: 12

                Repeater {
                    model: controller.detailTiles

                    delegate: Rectangle {
                        id: tile

                        required property var modelData

                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        implicitHeight: tileColumn.implicitHeight + 16
                        radius: Theme.radiusSmall
                        color: Theme.surfaceRaised
                        Accessible.role: Accessible.StaticText
                        Accessible.name: modelData.label + ": " + modelData.value

                        Column {
                            id: tileColumn

                            anchors.fill: parent
                            anchors.margins: 8
                            spacing: 2

                            Text {
                                text: tile.modelData.label
                                color: Theme.textMuted
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSmall
                            }
                            Text {
                                width: parent.width
                                text: tile.modelData.value
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.text
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontBase
                                font.weight: Font.Medium
                            }
                        }
                    }
                }
            }

            Chip {
                Layout.alignment: Qt.AlignHCenter
                visible: controller.detailBadge !== ""
                label: controller.detailBadge
                tone: controller.detailBadgeTone === "dangerStrong" ? "danger" : controller.detailBadgeTone
                strong: controller.detailBadgeTone === "dangerStrong"
            }
        }

        footer: [
            Button {
                text: qsTr("Close")
                variant: "secondary"
                onClicked: controller.closeDetails()
            }
        ]
    }
}
