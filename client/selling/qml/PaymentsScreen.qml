pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Tavel.Core
import Tavel.Ui
import Tavel.Selling

// The payments screen: open receivables and payables with their aging, and the dialog that
// records a payment against one of them. Everything it shows comes from the controller.
Item {
    id: screen

    property Session session
    property string section
    property var toasts

    implicitHeight: page.implicitHeight

    PaymentsController {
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

        // Header: title on the left, the current tab's outstanding total on the right.
        RowLayout {
            Layout.fillWidth: true
            spacing: 16

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4

                Text {
                    Layout.fillWidth: true
                    text: qsTr("Payments")
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 24
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }

                Text {
                    Layout.fillWidth: true
                    text: qsTr("Receivables and payables with aging analysis")
                    color: Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBase
                }
            }

            ColumnLayout {
                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                spacing: 2

                Text {
                    Layout.alignment: Qt.AlignRight
                    text: qsTr("Total Outstanding")
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                }

                Text {
                    objectName: "totalOutstanding"
                    Layout.alignment: Qt.AlignRight
                    text: controller.totalOutstanding
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontStat
                    font.weight: Font.Bold
                    Accessible.role: Accessible.StaticText
                    Accessible.name: qsTr("Total Outstanding") + " " + text
                }
            }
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

        // Aging tiles, four to a line, in the order the back end sent them.
        Column {
            id: aging

            objectName: "agingTiles"
            Layout.fillWidth: true
            visible: controller.agingLines.length > 0
            spacing: 12

            readonly property real tileWidth: (width - 3 * spacing) / 4

            Repeater {
                model: controller.agingLines

                delegate: Row {
                    id: agingLine

                    required property var modelData

                    spacing: aging.spacing

                    Repeater {
                        model: agingLine.modelData

                        delegate: Card {
                            id: tile

                            required property var modelData

                            width: aging.tileWidth
                            Accessible.role: Accessible.StaticText
                            Accessible.name: modelData.label + ": " + modelData.value

                            Column {
                                anchors.left: parent.left
                                anchors.right: parent.right
                                spacing: 4

                                Text {
                                    width: parent.width
                                    text: tile.modelData.value
                                    color: Theme.text
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontStat
                                    font.weight: Font.Bold
                                    elide: Text.ElideRight
                                }

                                Text {
                                    width: parent.width
                                    text: tile.modelData.label
                                    color: Theme.textMuted
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontSmall
                                    elide: Text.ElideRight
                                }
                            }
                        }
                    }
                }
            }
        }

        DataTable {
            id: table

            objectName: "outstandingTable"
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            rows: controller.rows
            rowKey: "id"
            loading: controller.loading
            emptyMessage: controller.emptyMessage
            columns: [
                {
                    key: "number",
                    header: controller.numberHeader,
                    width: 156
                },
                {
                    key: "party",
                    header: controller.partyHeader,
                    delegate: partyCell
                },
                {
                    key: "date",
                    header: qsTr("Date"),
                    width: 112
                },
                {
                    key: "total",
                    header: qsTr("Total"),
                    align: "right",
                    numeric: true,
                    width: 104
                },
                {
                    key: "paid",
                    header: qsTr("Paid"),
                    align: "right",
                    numeric: true,
                    width: 104
                },
                {
                    key: "due",
                    header: qsTr("Due"),
                    align: "right",
                    numeric: true,
                    width: 104,
                    delegate: dueCell
                },
                {
                    key: "age",
                    header: qsTr("Age"),
                    align: "right",
                    numeric: true,
                    width: 68
                },
                {
                    key: "status",
                    header: qsTr("Status"),
                    width: 96,
                    delegate: statusCell
                },
                {
                    key: "action",
                    header: "",
                    width: 146,
                    delegate: actionCell
                }
            ]
        }
    }

    // Party names wrap onto a second line rather than lose their end in a narrow column. A named
    // party's name opens its ledger.
    Component {
        id: partyCell

        Text {
            id: partyText

            required property var row

            readonly property bool linked: row.ledgerPath !== ""

            function openLedger() {
                if (linked)
                    screen.session.router.navigate(row.ledgerPath);
            }

            objectName: "partyLedger-" + row.rowIndex
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            width: parent ? parent.width : implicitWidth
            text: row.party
            textFormat: Text.PlainText
            color: linked ? Theme.accent : Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBase
            font.underline: linked && (hover.hovered || activeFocus)
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            activeFocusOnTab: linked
            Keys.onReturnPressed: openLedger()
            Keys.onSpacePressed: openLedger()
            Accessible.role: linked ? Accessible.Link : Accessible.StaticText
            Accessible.name: linked ? qsTr("Ledger of") + " " + (row.party !== "" ? row.party : controller.partyHeader) : row.party
            Accessible.onPressAction: openLedger()

            HoverHandler {
                id: hover

                enabled: partyText.linked
                cursorShape: Qt.PointingHandCursor
            }

            TapHandler {
                enabled: partyText.linked
                onTapped: partyText.openLedger()
            }
        }
    }

    Component {
        id: dueCell

        Text {
            required property var row

            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            width: parent ? parent.width : implicitWidth
            horizontalAlignment: Text.AlignRight
            text: row.due
            color: Theme.toneColor(controller.dueTone)
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBase
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
    }

    Component {
        id: statusCell

        Rectangle {
            id: badge

            required property var row

            readonly property color tone: Theme.toneColor(row.statusTone)

            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            visible: row.status !== ""
            implicitWidth: badgeText.implicitWidth + 16
            implicitHeight: badgeText.implicitHeight + 4
            width: implicitWidth
            height: implicitHeight
            radius: height / 2
            color: Theme.toneBackground(row.statusTone)
            border.width: 1
            border.color: tone

            Accessible.role: Accessible.StaticText
            Accessible.name: row.status

            Text {
                id: badgeText

                anchors.centerIn: parent
                text: badge.row.status
                textFormat: Text.PlainText
                color: badge.tone
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
                font.weight: Font.Medium
            }
        }
    }

    Component {
        id: actionCell

        Button {
            required property var row

            objectName: "recordPayment-" + row.rowIndex
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            visible: row.canRecord
            text: qsTr("Record Payment")
            variant: "secondary"
            size: "sm"
            onClicked: controller.openPayment(row.rowIndex)
        }
    }

    Modal {
        id: dialog

        objectName: "paymentDialog"
        open: controller.dialogOpen
        title: controller.dialogTitle
        onCloseRequested: controller.closePayment()

        ColumnLayout {
            width: parent ? parent.width : implicitWidth
            spacing: 16

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: balanceText.implicitHeight + 24
                radius: Theme.radius
                color: Theme.surfaceRaised
                border.width: 1
                border.color: Theme.border

                Text {
                    id: balanceText

                    objectName: "balanceDue"
                    anchors.verticalCenter: parent.verticalCenter
                    x: 12
                    width: parent.width - 24
                    text: controller.balanceDueText
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBase
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            Input {
                id: amountField

                objectName: "amountField"
                Layout.fillWidth: true
                label: qsTr("Amount *")
                text: controller.amountText
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                onTextEdited: controller.amountText = text
                onAccepted: controller.submitPayment()
            }

            Select {
                objectName: "paymentModeField"
                Layout.fillWidth: true
                label: qsTr("Payment Mode *")
                options: controller.paymentModes
                value: controller.paymentMode
                onActivated: value => controller.paymentMode = value
            }

            Input {
                objectName: "referenceField"
                Layout.fillWidth: true
                label: qsTr("Reference / Cheque No.")
                placeholderText: qsTr("Optional")
                text: controller.referenceNumber
                onTextEdited: controller.referenceNumber = text
            }

            Input {
                objectName: "notesField"
                Layout.fillWidth: true
                label: qsTr("Notes")
                placeholderText: qsTr("Optional")
                text: controller.notes
                onTextEdited: controller.notes = text
            }
        }

        footer: [
            Button {
                text: qsTr("Cancel")
                variant: "secondary"
                onClicked: controller.closePayment()
            },
            Button {
                objectName: "submitPayment"
                text: controller.submitText
                accessibleName: qsTr("Record Payment")
                loading: controller.saving
                disabled: controller.saving
                onClicked: controller.submitPayment()
            }
        ]
    }
}
