pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Tavel.Core
import Tavel.Ui
import Tavel.Buying

// The purchase history: the cards, the filters, the table and the details dialog. Everything it
// shows comes from the history's controller.
Item {
    id: tab

    required property PurchaseHistoryController history
    // The purchase the details dialog shows (a map the controller fills).
    readonly property var details: history.details

    implicitHeight: page.implicitHeight

    ColumnLayout {
        id: page

        width: parent.width
        spacing: 24

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8

            GridLayout {
                Layout.fillWidth: true
                columns: 4
                columnSpacing: 16

                StatCard {
                    objectName: "cardTotalPurchases"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    title: qsTr("Total Purchases")
                    value: tab.history.totalPurchases
                }
                StatCard {
                    objectName: "cardTotalSpent"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    title: qsTr("Total Spent")
                    value: tab.history.totalSpent
                }
                StatCard {
                    objectName: "cardGstPaid"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    title: qsTr("GST Paid")
                    value: tab.history.gstPaid
                }
                StatCard {
                    objectName: "cardAvgPurchase"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    title: qsTr("Avg Purchase")
                    value: tab.history.avgPurchase
                }
            }

            Text {
                objectName: "purchaseCardsNote"
                Layout.fillWidth: true
                text: tab.history.cardsNote
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Card {
            Layout.fillWidth: true

            RowLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 16

                Input {
                    objectName: "purchaseSearch"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 3
                    label: qsTr("Search")
                    placeholderText: qsTr("Search by PO number, supplier, product...")
                    icon: "search"
                    text: tab.history.searchText
                    onTextEdited: tab.history.searchText = text
                }

                Input {
                    objectName: "purchasesFrom"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: qsTr("From")
                    placeholderText: "YYYY-MM-DD"
                    text: tab.history.from
                    validator: RegularExpressionValidator {
                        regularExpression: Fields.date
                    }
                    onTextEdited: tab.history.from = text
                }

                Input {
                    objectName: "purchasesTo"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: qsTr("To")
                    placeholderText: "YYYY-MM-DD"
                    text: tab.history.to
                    validator: RegularExpressionValidator {
                        regularExpression: Fields.date
                    }
                    onTextEdited: tab.history.to = text
                }

                Button {
                    objectName: "refreshPurchases"
                    Layout.alignment: Qt.AlignBottom
                    text: qsTr("Refresh")
                    icon: "refresh"
                    variant: "secondary"
                    disabled: tab.history.loading
                    onClicked: tab.history.load()
                }
            }
        }

        Card {
            Layout.fillWidth: true
            padding: "none"

            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 0

                Text {
                    Layout.fillWidth: true
                    Layout.margins: 16
                    text: qsTr("Purchase Orders")
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontLarge
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }

                DataTable {
                    objectName: "purchasesTable"
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    rows: tab.history.purchases
                    rowKey: "id"
                    loading: tab.history.loading
                    emptyMessage: tab.history.emptyMessage
                    columns: [
                        {
                            key: "number",
                            header: qsTr("PO #"),
                            width: 165,
                            delegate: numberCell
                        },
                        {
                            key: "date",
                            header: qsTr("Date"),
                            width: 120
                        },
                        {
                            key: "supplier",
                            header: qsTr("Supplier"),
                            delegate: supplierCell
                        },
                        {
                            key: "items",
                            header: qsTr("Items"),
                            width: 80,
                            align: "center"
                        },
                        {
                            key: "subtotal",
                            header: qsTr("Subtotal"),
                            align: "right",
                            numeric: true,
                            width: 110,
                            delegate: subtotalCell
                        },
                        {
                            key: "gst",
                            header: qsTr("GST"),
                            align: "right",
                            numeric: true,
                            width: 100,
                            delegate: gstCell
                        },
                        {
                            key: "total",
                            header: qsTr("Total"),
                            align: "right",
                            numeric: true,
                            width: 110,
                            delegate: totalCell
                        },
                        {
                            key: "status",
                            header: qsTr("Status"),
                            width: 90,
                            delegate: statusCell
                        },
                        {
                            key: "actions",
                            header: "",
                            width: 76,
                            delegate: actionsCell
                        }
                    ]
                }
            }
        }

        Card {
            objectName: "noPurchasesYet"
            Layout.fillWidth: true
            visible: tab.history.historyEmpty

            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 4

                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("No purchase history yet")
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontLarge
                    font.weight: Font.DemiBold
                }

                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Record a purchase from the New Purchase tab to see it here")
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBase
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    component CellText: Text {
        required property var row

        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        width: parent ? parent.width : implicitWidth
        textFormat: Text.PlainText
        color: Theme.text
        font.family: Theme.fontMono
        font.pixelSize: Theme.fontBase
        elide: Text.ElideRight
    }

    Component {
        id: numberCell

        CellText {
            text: row.number
            color: Theme.accent
        }
    }

    Component {
        id: supplierCell

        Column {
            required property var row

            width: parent ? parent.width : implicitWidth

            Text {
                width: parent.width
                text: parent.row.supplier
                textFormat: Text.PlainText
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBase
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                visible: text !== ""
                text: parent.row.invoice
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
                elide: Text.ElideRight
            }
        }
    }

    Component {
        id: subtotalCell

        CellText {
            text: row.subtotal
            horizontalAlignment: Text.AlignRight
        }
    }

    Component {
        id: gstCell

        CellText {
            text: row.gst
            horizontalAlignment: Text.AlignRight
            color: Theme.textMuted
        }
    }

    Component {
        id: totalCell

        CellText {
            text: row.total
            horizontalAlignment: Text.AlignRight
            font.weight: Font.Bold
        }
    }

    Component {
        id: statusCell

        CellText {
            text: row.status
            font.family: Theme.fontFamily
            color: row.statusTone === "success" ? Theme.success : row.statusTone === "warning" ? Theme.warning : row.statusTone === "accent" ? Theme.accent : Theme.text
        }
    }

    Component {
        id: actionsCell

        Item {
            id: actions

            required property var row

            width: parent ? parent.width : implicitWidth
            implicitHeight: viewButton.height

            Button {
                id: viewButton

                objectName: "viewPurchase-" + actions.row.rowIndex
                anchors.right: parent.right
                text: qsTr("View")
                accessibleName: qsTr("View %1").arg(actions.row.number)
                icon: "eye"
                variant: "ghost"
                size: "sm"
                onClicked: tab.history.view(actions.row.rowIndex)
            }
        }
    }

    Modal {
        objectName: "purchaseDetails"
        open: tab.history.detailsOpen
        title: qsTr("Purchase Details")
        size: "xl"
        onCloseRequested: tab.history.closeDetails()

        ColumnLayout {
            width: parent ? parent.width : implicitWidth
            spacing: 16

            Spinner {
                Layout.alignment: Qt.AlignHCenter
                visible: tab.history.detailsLoading
            }

            GridLayout {
                Layout.fillWidth: true
                visible: !tab.history.detailsLoading
                columns: 2
                columnSpacing: 24
                rowSpacing: 10

                Field {
                    label: qsTr("Purchase Order")
                    value: tab.details.number ?? ""
                    mono: true
                }
                Field {
                    label: qsTr("Date")
                    value: tab.details.date ?? ""
                }
                Field {
                    label: qsTr("Supplier")
                    value: tab.details.supplier ?? ""
                }
                Field {
                    visible: value !== ""
                    label: qsTr("Supplier Invoice")
                    value: tab.details.invoice ?? ""
                }
                Field {
                    label: qsTr("Status")
                    value: tab.details.status ?? ""
                }
                Field {
                    label: qsTr("Payment")
                    value: tab.details.payment ?? ""
                }
            }

            Text {
                visible: !tab.history.detailsLoading
                text: qsTr("Line Items")
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBase
                font.weight: Font.DemiBold
            }

            Repeater {
                model: tab.history.detailsLoading ? [] : (tab.details.items ?? [])

                delegate: Rectangle {
                    id: item

                    required property var modelData

                    Layout.fillWidth: true
                    implicitHeight: itemRow.implicitHeight + 12
                    radius: Theme.radiusSmall
                    color: Theme.surfaceRaised

                    RowLayout {
                        id: itemRow

                        anchors.verticalCenter: parent.verticalCenter
                        x: 10
                        width: parent.width - 20
                        spacing: 12

                        TwoLines {
                            Layout.fillWidth: true
                            first: item.modelData.name
                            second: item.modelData.sku
                        }
                        TwoLines {
                            Layout.preferredWidth: 50
                            first: qsTr("Qty")
                            second: item.modelData.qty
                        }
                        TwoLines {
                            Layout.preferredWidth: 90
                            first: item.modelData.unitCost
                            second: qsTr("Unit Cost")
                        }
                        TwoLines {
                            Layout.preferredWidth: 80
                            first: item.modelData.gst
                            second: item.modelData.rate
                        }
                        TwoLines {
                            Layout.preferredWidth: 90
                            first: item.modelData.total
                            second: qsTr("Total")
                        }
                        TwoLines {
                            Layout.preferredWidth: 90
                            first: item.modelData.stock
                            second: item.modelData.ledger
                        }
                    }
                }
            }

            ColumnLayout {
                Layout.alignment: Qt.AlignRight
                visible: !tab.history.detailsLoading
                spacing: 4

                Field {
                    label: qsTr("Subtotal")
                    value: tab.details.subtotal ?? ""
                    inline: true
                }
                Field {
                    label: qsTr("GST")
                    value: tab.details.gst ?? ""
                    inline: true
                }
                Field {
                    visible: value !== ""
                    label: qsTr("Discount")
                    value: tab.details.discount ?? ""
                    inline: true
                }
                Field {
                    label: qsTr("Total")
                    value: tab.details.total ?? ""
                    inline: true
                    mono: true
                }
            }

            Field {
                visible: value !== "" && !tab.history.detailsLoading
                label: qsTr("Notes")
                value: tab.details.notes ?? ""
            }
        }
    }

    component Field: Column {
        property string label
        property string value
        property bool mono
        property bool inline

        spacing: 2

        Text {
            text: parent.inline ? parent.label + "   " + parent.value : parent.label
            textFormat: Text.PlainText
            color: parent.inline ? Theme.text : Theme.textMuted
            font.family: parent.inline ? Theme.fontMono : Theme.fontFamily
            font.pixelSize: parent.inline ? Theme.fontBase : Theme.fontSmall
            font.weight: parent.inline && parent.mono ? Font.Bold : Font.Normal
            Accessible.role: Accessible.StaticText
            Accessible.name: parent.label + " " + parent.value
        }
        Text {
            visible: !parent.inline
            text: parent.value
            textFormat: Text.PlainText
            color: Theme.text
            font.family: parent.mono ? Theme.fontMono : Theme.fontFamily
            font.pixelSize: Theme.fontBase
            font.weight: parent.mono ? Font.Bold : Font.Normal
            wrapMode: Text.Wrap
        }
    }

    component TwoLines: Column {
        property string first
        property string second

        spacing: 2

        Text {
            width: parent.width
            text: parent.first
            textFormat: Text.PlainText
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: parent.second
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            elide: Text.ElideRight
        }
    }
}
