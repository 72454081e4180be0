pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Layouts
import Tavel.Core
import Tavel.Ui
import Tavel.Selling

// The returns screen: a sale found by invoice number, one line taken back and confirmed; and
// the history of past returns. Everything it shows comes from the controller.
Item {
    id: screen

    property Session session
    property string section
    property var toasts

    implicitHeight: page.implicitHeight

    ReturnsController {
        id: controller

        session: screen.session
        onNotify: (message, kind) => {
            if (screen.toasts)
                screen.toasts.show(message, kind);
        }
    }

    ColumnLayout {
        id: page

        width: parent.width
        spacing: 24

        Text {
            Layout.fillWidth: true
            text: qsTr("Returns")
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 24
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        // The two tabs; the current one is underlined in the accent colour.
        Item {
            Layout.fillWidth: true
            implicitHeight: tabRow.implicitHeight

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.border
            }

            Row {
                id: tabRow

                spacing: 4

                Repeater {
                    model: controller.tabs

                    delegate: Item {
                        id: tabButton

                        required property var modelData

                        readonly property bool current: controller.tab === modelData.key

                        objectName: "tab-" + modelData.key
                        implicitWidth: tabLabel.implicitWidth + 32
                        implicitHeight: tabLabel.implicitHeight + 24
                        activeFocusOnTab: true

                        Accessible.role: Accessible.PageTab
                        Accessible.name: modelData.label
                        Accessible.checkable: true
                        Accessible.checked: current
                        Accessible.onPressAction: controller.setTab(modelData.key)
                        Keys.onReturnPressed: controller.setTab(modelData.key)
                        Keys.onSpacePressed: controller.setTab(modelData.key)

                        HoverHandler {
                            id: tabHover

                            cursorShape: Qt.PointingHandCursor
                        }
                        TapHandler {
                            onTapped: controller.setTab(tabButton.modelData.key)
                        }

                        Text {
                            id: tabLabel

                            anchors.centerIn: parent
                            text: tabButton.modelData.label
                            color: tabButton.current || tabHover.hovered ? Theme.text : Theme.textSecondary
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBase
                            font.weight: tabButton.current ? Font.DemiBold : Font.Medium
                        }

                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 2
                            color: Theme.accent
                            visible: tabButton.current
                        }

                        Rectangle {
                            anchors.fill: parent
                            color: "transparent"
                            radius: Theme.radius
                            border.width: tabButton.activeFocus ? 2 : 0
                            border.color: Theme.focusRing
                        }
                    }
                }
            }
        }

        // --- Process Return ------------------------------------------------------------------
        RowLayout {
            Layout.fillWidth: true
            visible: controller.tab === "process"
            spacing: 24

            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 2
                Layout.alignment: Qt.AlignTop
                spacing: 16

                Card {
                    objectName: "slipCard"
                    Layout.fillWidth: true
                    visible: controller.slipReady
                    variant: "raised"

                    RowLayout {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 12

                        Text {
                            Layout.fillWidth: true
                            text: controller.slipText
                            textFormat: Text.PlainText
                            color: Theme.success
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBase
                            font.weight: Font.Medium
                            wrapMode: Text.Wrap
                        }
                        Button {
                            objectName: "saveSlip"
                            text: qsTr("Save Return Slip (PDF)")
                            icon: "printer"
                            variant: "secondary"
                            size: "sm"
                            onClicked: controller.saveSlip()
                        }
                    }
                }

                Card {
                    Layout.fillWidth: true

                    ColumnLayout {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 12

                        CardTitle {
                            text: qsTr("Find Sale")
                        }

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 12

                            Input {
                                objectName: "invoiceField"
                                Layout.fillWidth: true
                                accessibleName: qsTr("Invoice number")
                                placeholderText: qsTr("Enter invoice number...")
                                text: controller.invoiceText
                                onTextEdited: controller.invoiceText = text
                                onAccepted: controller.search()
                            }

                            Button {
                                objectName: "searchInvoice"
                                text: qsTr("Search")
                                icon: "search"
                                loading: controller.searching
                                onClicked: controller.search()
                            }
                        }
                    }
                }

                Card {
                    objectName: "saleCard"
                    Layout.fillWidth: true
                    visible: controller.hasSale

                    ColumnLayout {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 12

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 12

                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2

                                CardTitle {
                                    Layout.fillWidth: true
                                    text: controller.saleTitle
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: controller.saleDetail
                                    textFormat: Text.PlainText
                                    color: Theme.textSecondary
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontSmall
                                    elide: Text.ElideRight
                                }
                            }

                            Text {
                                text: controller.saleTotal
                                textFormat: Text.PlainText
                                color: Theme.text
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontLarge
                                font.weight: Font.DemiBold
                            }
                        }

                        Repeater {
                            model: controller.lines

                            delegate: Rectangle {
                                id: lineButton

                                required property int rowIndex
                                required property string name
                                required property string detail
                                required property string price
                                required property string returnable
                                required property bool canReturn
                                required property bool chosen

                                objectName: "line-" + rowIndex
                                Layout.fillWidth: true
                                implicitHeight: lineRow.implicitHeight + 24
                                radius: Theme.radius
                                color: chosen ? Theme.accentBg : (lineHover.hovered && canReturn ? Theme.surfaceRaised : Theme.surface)
                                border.width: activeFocus ? 2 : 1
                                border.color: activeFocus ? Theme.focusRing : (chosen ? Theme.accent : Theme.border)
                                opacity: canReturn ? 1 : 0.45
                                activeFocusOnTab: canReturn

                                Accessible.role: Accessible.Button
                                Accessible.name: name
                                Accessible.description: detail + ", " + returnable
                                Accessible.checkable: true
                                Accessible.checked: chosen
                                Accessible.onPressAction: controller.chooseLine(rowIndex)
                                Keys.onReturnPressed: controller.chooseLine(rowIndex)
                                Keys.onSpacePressed: controller.chooseLine(rowIndex)

                                HoverHandler {
                                    id: lineHover

                                    cursorShape: lineButton.canReturn ? Qt.PointingHandCursor : Qt.ForbiddenCursor
                                }
                                TapHandler {
                                    enabled: lineButton.canReturn
                                    onTapped: controller.chooseLine(lineButton.rowIndex)
                                }

                                RowLayout {
                                    id: lineRow

                                    x: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - 24
                                    spacing: 12

                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 2

                                        Text {
                                            Layout.fillWidth: true
                                            text: lineButton.name
                                            textFormat: Text.PlainText
                                            color: Theme.text
                                            font.family: Theme.fontFamily
                                            font.pixelSize: Theme.fontBase
                                            font.weight: Font.Medium
                                            elide: Text.ElideRight
                                        }
                                        Text {
                                            Layout.fillWidth: true
                                            text: lineButton.detail
                                            textFormat: Text.PlainText
                                            color: Theme.textMuted
                                            font.family: Theme.fontFamily
                                            font.pixelSize: Theme.fontSmall
                                            elide: Text.ElideRight
                                        }
                                    }

                                    ColumnLayout {
                                        spacing: 2

                                        Text {
                                            Layout.alignment: Qt.AlignRight
                                            text: lineButton.price
                                            textFormat: Text.PlainText
                                            color: Theme.text
                                            font.family: Theme.fontFamily
                                            font.pixelSize: Theme.fontBase
                                        }
                                        Text {
                                            Layout.alignment: Qt.AlignRight
                                            text: lineButton.returnable
                                            textFormat: Text.PlainText
                                            color: Theme.textMuted
                                            font.family: Theme.fontFamily
                                            font.pixelSize: Theme.fontSmall
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                Card {
                    Layout.fillWidth: true
                    visible: !controller.hasSale

                    Text {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        horizontalAlignment: Text.AlignHCenter
                        topPadding: 24
                        bottomPadding: 24
                        text: qsTr("Search for an invoice to process a return")
                        color: Theme.textMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBase
                        wrapMode: Text.Wrap
                    }
                }
            }

            Card {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop

                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 14

                    CardTitle {
                        text: qsTr("Return Details")
                    }

                    Text {
                        Layout.fillWidth: true
                        visible: !controller.hasLine
                        topPadding: 16
                        bottomPadding: 16
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTr("Select an item from the sale to return")
                        color: Theme.textMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBase
                        wrapMode: Text.Wrap
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        visible: controller.hasLine
                        spacing: 14

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2

                            Text {
                                Layout.fillWidth: true
                                text: controller.lineName
                                textFormat: Text.PlainText
                                color: Theme.text
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontBase
                                font.weight: Font.DemiBold
                                wrapMode: Text.Wrap
                            }
                            Text {
                                Layout.fillWidth: true
                                text: controller.maxReturnable
                                textFormat: Text.PlainText
                                color: Theme.textMuted
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSmall
                            }
                        }

                        Input {
                            objectName: "quantityField"
                            Layout.fillWidth: true
                            label: qsTr("Return Quantity")
                            text: controller.quantityText
                            inputMethodHints: Qt.ImhDigitsOnly
                            validator: RegularExpressionValidator {
                                regularExpression: Fields.quantity
                            }
                            onTextEdited: controller.quantityText = text
                        }

                        Select {
                            objectName: "reasonField"
                            Layout.fillWidth: true
                            label: qsTr("Reason")
                            options: controller.reasonOptions
                            value: controller.reason
                            onActivated: value => controller.reason = value
                        }

                        Select {
                            objectName: "conditionField"
                            Layout.fillWidth: true
                            label: qsTr("Item Condition")
                            options: controller.conditionOptions
                            value: controller.condition
                            onActivated: value => controller.condition = value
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

                                objectName: "notesField"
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
                                // Tab moves on, as in every other field: notes never hold a tab.
                                Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                                Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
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

                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: summary.implicitHeight + 24
                            radius: Theme.radius
                            color: Theme.surfaceRaised
                            border.width: 1
                            border.color: Theme.border

                            GridLayout {
                                id: summary

                                x: 12
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 24
                                columns: 2
                                rowSpacing: 8

                                SummaryLabel {
                                    text: qsTr("Stock Impact")
                                }
                                Text {
                                    objectName: "stockImpact"
                                    Layout.alignment: Qt.AlignRight
                                    text: controller.stockImpact
                                    color: Theme.toneColor(controller.stockImpactTone)
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontBase
                                    font.weight: Font.DemiBold
                                }

                                SummaryLabel {
                                    text: qsTr("Refund Amount")
                                }
                                Column {
                                    Layout.alignment: Qt.AlignRight

                                    Text {
                                        objectName: "refundEstimate"
                                        anchors.right: parent.right
                                        text: controller.refundEstimate
                                        color: Theme.text
                                        font.family: Theme.fontFamily
                                        font.pixelSize: Theme.fontLarge
                                        font.weight: Font.Bold
                                    }
                                    Text {
                                        anchors.right: parent.right
                                        text: controller.refundNote
                                        color: Theme.textMuted
                                        font.family: Theme.fontFamily
                                        font.pixelSize: Theme.fontSmall
                                    }
                                }
                            }
                        }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12

                        Button {
                            objectName: "reviewReturn"
                            Layout.fillWidth: true
                            text: qsTr("Review Return")
                            disabled: !controller.hasLine
                            onClicked: controller.reviewReturn()
                        }
                        Button {
                            objectName: "clearReturn"
                            text: qsTr("Clear")
                            variant: "secondary"
                            onClicked: controller.clear()
                        }
                    }
                }
            }
        }

        // --- Return History ------------------------------------------------------------------
        ColumnLayout {
            Layout.fillWidth: true
            visible: controller.tab === "history"
            spacing: 16

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                Select {
                    objectName: "statusFilter"
                    Layout.preferredWidth: 200
                    accessibleName: qsTr("Status")
                    options: controller.statusOptions
                    value: controller.statusFilter
                    onActivated: value => controller.statusFilter = value
                }
                Select {
                    objectName: "reasonFilter"
                    Layout.preferredWidth: 200
                    accessibleName: qsTr("Reason")
                    options: controller.reasonFilterOptions
                    value: controller.reasonFilter
                    onActivated: value => controller.reasonFilter = value
                }
                Item {
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "refreshHistory"
                    text: qsTr("Refresh")
                    icon: "refresh"
                    variant: "secondary"
                    disabled: controller.historyLoading
                    onClicked: controller.loadHistory()
                }
            }

            Card {
                Layout.fillWidth: true
                visible: controller.historyLoading || controller.historyCount === 0

                Column {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    topPadding: 24
                    bottomPadding: 24
                    spacing: 4

                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: controller.historyLoading ? qsTr("Loading returns...") : qsTr("No returns found")
                        color: controller.historyLoading ? Theme.textMuted : Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontLarge
                        font.weight: Font.DemiBold
                    }
                    Text {
                        width: parent.width
                        visible: !controller.historyLoading
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTr("Processed returns will appear here")
                        color: Theme.textMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBase
                    }
                }
            }

            DataTable {
                objectName: "returnsTable"
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                visible: !controller.historyLoading && controller.historyCount > 0
                rows: controller.history
                rowKey: "id"
                compact: true
                columns: [
                    {
                        key: "number",
                        header: qsTr("Return #"),
                        width: 140,
                        delegate: monoCell
                    },
                    {
                        key: "date",
                        header: qsTr("Date"),
                        width: 110
                    },
                    {
                        key: "product",
                        header: qsTr("Product")
                    },
                    {
                        key: "sku",
                        header: qsTr("SKU"),
                        width: 112,
                        delegate: skuCell
                    },
                    {
                        key: "quantity",
                        header: qsTr("Qty"),
                        width: 52,
                        align: "right",
                        numeric: true
                    },
                    {
                        key: "reason",
                        header: qsTr("Reason"),
                        width: 150,
                        delegate: reasonCell
                    },
                    {
                        key: "condition",
                        header: qsTr("Condition"),
                        width: 106
                    },
                    {
                        key: "refund",
                        header: qsTr("Refund"),
                        width: 92,
                        align: "right",
                        numeric: true
                    },
                    {
                        key: "status",
                        header: qsTr("Status"),
                        width: 100,
                        delegate: statusCell
                    }
                ]
            }
        }
    }

    Component {
        id: monoCell

        Text {
            required property var row

            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            width: parent ? parent.width : implicitWidth
            text: row.number
            textFormat: Text.PlainText
            color: Theme.accent
            font.family: Theme.fontMono
            font.pixelSize: Theme.fontSmall
            elide: Text.ElideRight
        }
    }

    Component {
        id: skuCell

        Text {
            required property var row

            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            width: parent ? parent.width : implicitWidth
            text: row.sku
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.family: Theme.fontMono
            font.pixelSize: Theme.fontSmall
            elide: Text.ElideRight
        }
    }

    Component {
        id: reasonCell

        Tag {
            required property var row

            text: row.reason
            tone: "neutral"
        }
    }

    Component {
        id: statusCell

        Tag {
            required property var row

            text: row.status
            tone: row.statusTone
        }
    }

    // A small rounded tag in a tone's colours.
    component Tag: Rectangle {
        id: tag

        property string text
        property string tone

        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        visible: text !== ""
        implicitWidth: Math.min(tagText.implicitWidth + 16, parent ? parent.width : 200)
        implicitHeight: tagText.implicitHeight + 4
        width: implicitWidth
        height: implicitHeight
        radius: height / 2
        color: Theme.toneBackground(tone)
        border.width: 1
        border.color: Theme.toneColor(tone)

        Accessible.role: Accessible.StaticText
        Accessible.name: text

        Text {
            id: tagText

            anchors.centerIn: parent
            width: Math.min(implicitWidth, tag.width - 16)
            text: tag.text
            textFormat: Text.PlainText
            color: Theme.toneColor(tag.tone)
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            font.weight: Font.Medium
            elide: Text.ElideRight
        }
    }

    component CardTitle: Text {
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontLarge
        font.weight: Font.DemiBold
    }

    component SummaryLabel: Text {
        Layout.fillWidth: true
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBase
    }

    Modal {
        objectName: "confirmReturn"
        open: controller.dialogOpen
        title: qsTr("Confirm Return")
        onCloseRequested: controller.closeDialog()

        ColumnLayout {
            width: parent ? parent.width : implicitWidth
            spacing: 16

            GridLayout {
                Layout.fillWidth: true
                columns: 2
                rowSpacing: 12
                columnSpacing: 16

                Repeater {
                    model: controller.confirmFacts

                    delegate: Column {
                        id: factItem

                        required property var modelData

                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        spacing: 2

                        Text {
                            width: parent.width
                            text: factItem.modelData.label
                            color: Theme.textMuted
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSmall
                        }
                        Text {
                            width: parent.width
                            text: factItem.modelData.value
                            textFormat: Text.PlainText
                            color: Theme.text
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBase
                            font.weight: Font.Medium
                            wrapMode: Text.Wrap
                        }
                    }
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
                    text: qsTr("Refund Amount")
                    color: Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBase
                }
                Column {
                    Text {
                        objectName: "confirmRefund"
                        anchors.right: parent.right
                        text: controller.confirmRefund
                        color: Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontTitle
                        font.weight: Font.Bold
                    }
                    Text {
                        anchors.right: parent.right
                        text: controller.confirmRefundNote
                        color: Theme.textMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                    }
                }
            }

            Text {
                objectName: "confirmStock"
                Layout.fillWidth: true
                text: controller.confirmStock
                color: controller.confirmRestocks ? Theme.success : Theme.warning
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBase
                wrapMode: Text.Wrap
            }
        }

        footer: [
            Button {
                text: qsTr("Back")
                variant: "secondary"
                disabled: controller.processing
                onClicked: controller.closeDialog()
            },
            Button {
                objectName: "processReturn"
                text: qsTr("Process Return")
                loading: controller.processing
                onClicked: controller.processReturn()
            }
        ]
    }
}
