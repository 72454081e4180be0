pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Tavel.Core
import Tavel.Ui
import Tavel.Selling

// A customer's or supplier's statement of account: the summary cards, the period, the entries
// with their running balance, and the panel that sets the opening balance. Everything it shows
// comes from the controller.
Item {
    id: screen

    property Session session
    property string section
    property var toasts

    implicitHeight: page.implicitHeight

    PartyLedgerController {
        id: controller

        session: screen.session
        routeParams: screen.session ? screen.session.router.params : ({})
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

            Button {
                objectName: "ledgerBack"
                text: "←"
                accessibleName: qsTr("Back")
                variant: "ghost"
                onClicked: screen.session.router.back()
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4

                Text {
                    objectName: "ledgerTitle"
                    Layout.fillWidth: true
                    text: controller.title
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 24
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }

                Text {
                    Layout.fillWidth: true
                    text: controller.subtitle
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBase
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            Button {
                objectName: "statementPdf"
                text: qsTr("Save PDF")
                icon: "download"
                variant: "secondary"
                disabled: controller.loading
                onClicked: controller.saveStatementPdf()
            }

            Button {
                objectName: "toggleOpeningBalance"
                text: qsTr("Set Opening Balance")
                variant: controller.panelOpen ? "secondary" : "primary"
                onClicked: controller.togglePanel()
            }
        }

        Card {
            objectName: "openingBalancePanel"
            Layout.fillWidth: true
            visible: controller.panelOpen

            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 12

                Text {
                    text: qsTr("Set Opening Balance")
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontLarge
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }

                Text {
                    Layout.fillWidth: true
                    text: controller.panelHint
                    textFormat: Text.PlainText
                    color: Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBase
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 16

                    Input {
                        objectName: "openingBalance"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        label: qsTr("Balance (₹)")
                        placeholderText: qsTr("e.g. 5000 or -2000")
                        text: controller.balanceText
                        validator: RegularExpressionValidator {
                            regularExpression: Fields.signedMoney
                        }
                        onTextEdited: controller.balanceText = text
                        onAccepted: controller.saveOpeningBalance()
                    }

                    Input {
                        objectName: "openingBalanceDate"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        label: qsTr("As of Date")
                        placeholderText: "YYYY-MM-DD"
                        text: controller.asOfDate
                        validator: RegularExpressionValidator {
                            regularExpression: Fields.date
                        }
                        onTextEdited: controller.asOfDate = text
                    }
                }

                RowLayout {
                    spacing: 12

                    Button {
                        objectName: "saveOpeningBalance"
                        text: controller.saveText
                        accessibleName: qsTr("Save")
                        loading: controller.saving
                        disabled: controller.saving
                        onClicked: controller.saveOpeningBalance()
                    }

                    Button {
                        text: qsTr("Cancel")
                        variant: "secondary"
                        onClicked: controller.closePanel()
                    }
                }
            }
        }

        // Four fixed cards: a Repeater inside a layout rebuilt while the layout arranges crashes
        // Qt 6.4's layout engine.
        RowLayout {
            Layout.fillWidth: true
            spacing: 16

            LedgerSummaryCard {
                objectName: "ledgerCard-0"
                card: controller.cards[0]
            }
            LedgerSummaryCard {
                objectName: "ledgerCard-1"
                card: controller.cards[1]
            }
            LedgerSummaryCard {
                objectName: "ledgerCard-2"
                card: controller.cards[2]
            }
            LedgerSummaryCard {
                objectName: "ledgerCard-3"
                card: controller.cards[3]
            }
        }

        Card {
            Layout.fillWidth: true

            RowLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 16

                Input {
                    objectName: "ledgerFrom"
                    Layout.preferredWidth: 180
                    label: qsTr("From")
                    placeholderText: "YYYY-MM-DD"
                    text: controller.from
                    validator: RegularExpressionValidator {
                        regularExpression: Fields.date
                    }
                    onTextEdited: controller.from = text
                }

                Input {
                    objectName: "ledgerTo"
                    Layout.preferredWidth: 180
                    label: qsTr("To")
                    placeholderText: "YYYY-MM-DD"
                    text: controller.to
                    validator: RegularExpressionValidator {
                        regularExpression: Fields.date
                    }
                    onTextEdited: controller.to = text
                }

                Button {
                    objectName: "ledgerRefresh"
                    Layout.alignment: Qt.AlignBottom
                    text: qsTr("Refresh")
                    icon: "refresh"
                    variant: "secondary"
                    onClicked: controller.refresh()
                }

                Item {
                    Layout.fillWidth: true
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

                Item {
                    Layout.fillWidth: true
                    implicitHeight: statementHeading.implicitHeight + 32

                    Text {
                        id: statementHeading

                        anchors.left: parent.left
                        anchors.leftMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Statement of Account")
                        color: Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontLarge
                        font.weight: Font.DemiBold
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }

                    Text {
                        objectName: "ledgerEntryCount"
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        visible: text !== ""
                        text: controller.entriesHeading
                        color: Theme.textMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }

                DataTable {
                    objectName: "ledgerTable"
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    rows: controller.entries
                    rowKey: "id"
                    loading: controller.loading
                    emptyMessage: controller.emptyMessage
                    columns: [
                        {
                            key: "date",
                            header: qsTr("Date"),
                            width: 128
                        },
                        {
                            key: "type",
                            header: qsTr("Type"),
                            width: 130,
                            delegate: typeCell
                        },
                        {
                            key: "description",
                            header: qsTr("Description"),
                            delegate: descriptionCell
                        },
                        {
                            key: "debit",
                            header: qsTr("Debit (₹)"),
                            align: "right",
                            width: 120,
                            delegate: debitCell
                        },
                        {
                            key: "credit",
                            header: qsTr("Credit (₹)"),
                            align: "right",
                            width: 120,
                            delegate: creditCell
                        },
                        {
                            key: "balance",
                            header: qsTr("Balance (₹)"),
                            align: "right",
                            width: 150,
                            delegate: balanceCell
                        }
                    ]
                }

                Text {
                    objectName: "ledgerCutOff"
                    Layout.fillWidth: true
                    Layout.margins: 16
                    visible: text !== ""
                    text: controller.cutOffNote
                    textFormat: Text.PlainText
                    color: Theme.warning
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBase
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }

    Component {
        id: typeCell

        Item {
            id: typeItem

            required property var row

            width: parent ? parent.width : implicitWidth
            implicitHeight: typeBadge.height

            Rectangle {
                id: typeBadge

                width: Math.min(typeText.implicitWidth + 12, typeItem.width)
                height: typeText.implicitHeight + 4
                radius: Theme.radiusSmall
                color: Theme.surfaceRaised

                Text {
                    id: typeText

                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, typeItem.width - 12)
                    text: typeItem.row.type
                    textFormat: Text.PlainText
                    color: Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                    font.weight: Font.Medium
                    elide: Text.ElideRight
                }
            }
        }
    }

    Component {
        id: descriptionCell

        Text {
            required property var row

            width: parent ? parent.width : implicitWidth
            text: row.description
            textFormat: Text.PlainText
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBase
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }

    Component {
        id: debitCell

        Text {
            required property var row

            width: parent ? parent.width : implicitWidth
            horizontalAlignment: Text.AlignRight
            text: row.debit
            color: row.debit === "—" ? Theme.textMuted : Theme.success
            font.family: row.debit === "—" ? Theme.fontFamily : Theme.fontMono
            font.pixelSize: Theme.fontBase
        }
    }

    Component {
        id: creditCell

        Text {
            required property var row

            width: parent ? parent.width : implicitWidth
            horizontalAlignment: Text.AlignRight
            text: row.credit
            color: row.credit === "—" ? Theme.textMuted : Theme.error
            font.family: row.credit === "—" ? Theme.fontFamily : Theme.fontMono
            font.pixelSize: Theme.fontBase
        }
    }

    Component {
        id: balanceCell

        Row {
            id: balanceRow

            required property var row

            width: parent ? parent.width : implicitWidth
            layoutDirection: Qt.RightToLeft
            spacing: 4

            Text {
                visible: balanceRow.row.balanceSuffix !== ""
                anchors.baseline: balanceText.baseline
                text: balanceRow.row.balanceSuffix
                color: Theme.error
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
            }

            Text {
                id: balanceText

                text: balanceRow.row.balance
                color: balanceRow.row.balanceTone === "" ? Theme.text : Theme.toneColor(balanceRow.row.balanceTone)
                font.family: Theme.fontMono
                font.pixelSize: Theme.fontBase
                font.weight: Font.DemiBold
            }
        }
    }
}
