pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import Tavel.Core
import Tavel.Ui
import Tavel.Admin

// Bank reconciliation: the summary tiles, the account and status filters, the statement entries,
// statement import, automatic matching and the confirmed exclusion of an entry. Everything it
// shows comes from the controller.
Item {
    id: screen

    property Session session
    property string section
    property var toasts

    implicitHeight: page.implicitHeight

    BankController {
        id: controller

        session: screen.session
        onNotify: (message, kind) => {
            if (screen.toasts)
                screen.toasts.show(message, kind);
        }
    }

    Component.onCompleted: controller.open()

    FileDialog {
        id: chooser

        objectName: "statementChooser"
        title: qsTr("Import bank statement")
        nameFilters: [qsTr("Bank statements (*.csv *.txt *.xls)")]
        fileMode: FileDialog.OpenFile
        currentFolder: controller.statementFolder
        onAccepted: controller.importFile(selectedFile)
    }

    ColumnLayout {
        id: page

        width: parent.width
        spacing: 24

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Column {
                Layout.fillWidth: true
                spacing: 4

                Text {
                    text: qsTr("Bank Reconciliation")
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 24
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    text: qsTr("Match bank statement entries to invoice payments")
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBase
                }
            }

            Button {
                objectName: "addBankAccount"
                visible: controller.canManage
                text: qsTr("Add Account")
                icon: "plus"
                variant: "secondary"
                onClicked: controller.openAddAccount()
            }

            Button {
                objectName: "importStatement"
                visible: controller.canManage
                text: controller.importLabel
                accessibleName: qsTr("Import CSV")
                icon: "download"
                variant: "secondary"
                loading: controller.importing
                disabled: controller.importing
                onClicked: chooser.open()
            }

            Button {
                objectName: "autoReconcile"
                visible: controller.canManage
                text: controller.reconcileText
                icon: "refresh"
                loading: controller.reconciling
                disabled: !controller.canReconcile
                onClicked: controller.reconcile()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: controller.hasSummary
            spacing: 16

            StatCard {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                title: qsTr("Total Entries")
                value: controller.total
            }
            StatCard {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                title: qsTr("Matched")
                value: controller.matched
            }
            StatCard {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                title: qsTr("Unmatched")
                value: controller.unmatched
                subtitle: controller.unmatchedCredit
            }
            StatCard {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                title: qsTr("Excluded")
                value: controller.excluded
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 16

            Select {
                objectName: "bankAccount"
                Layout.preferredWidth: 280
                accessibleName: qsTr("Bank account")
                options: controller.accountOptions
                value: controller.account
                onActivated: value => controller.account = value
            }

            Select {
                objectName: "bankStatus"
                Layout.preferredWidth: 200
                accessibleName: qsTr("Match status")
                options: controller.statusOptions
                value: controller.status
                onActivated: value => controller.status = value
            }

            Text {
                Layout.fillWidth: true
                visible: !controller.canManage
                text: qsTr("Import CSV requires Settings permission")
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Item {
                Layout.fillWidth: true
                visible: controller.canManage
            }
        }

        Card {
            Layout.fillWidth: true
            padding: "none"

            DataTable {
                objectName: "bankTable"
                anchors.left: parent.left
                anchors.right: parent.right
                rows: controller.transactions
                rowKey: "id"
                loading: controller.loading
                emptyMessage: controller.emptyMessage
                compact: true
                columns: [
                    {
                        key: "date",
                        header: qsTr("Date"),
                        width: 100
                    },
                    {
                        key: "description",
                        header: qsTr("Description"),
                        delegate: descriptionCell
                    },
                    {
                        key: "reference",
                        header: qsTr("Ref #"),
                        width: 130,
                        delegate: referenceCell
                    },
                    {
                        key: "credit",
                        header: qsTr("Credit"),
                        width: 110,
                        align: "right",
                        delegate: creditCell
                    },
                    {
                        key: "debit",
                        header: qsTr("Debit"),
                        width: 110,
                        align: "right",
                        delegate: debitCell
                    },
                    {
                        key: "balance",
                        header: qsTr("Balance"),
                        width: 120,
                        align: "right"
                    },
                    {
                        key: "status",
                        header: qsTr("Status"),
                        width: 100,
                        align: "center",
                        delegate: statusCell
                    },
                    {
                        key: "actions",
                        header: "",
                        width: 80,
                        delegate: actionsCell
                    }
                ]
            }
        }
    }

    Component {
        id: descriptionCell

        Text {
            required property var row

            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            width: Math.min(parent ? parent.width : implicitWidth, 240)
            text: row.description
            textFormat: Text.PlainText
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    Component {
        id: referenceCell

        Text {
            required property var row

            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            width: parent ? parent.width : implicitWidth
            text: row.reference
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.family: Theme.fontMono
            font.pixelSize: Theme.fontSmall
            elide: Text.ElideRight
        }
    }

    Component {
        id: creditCell

        Text {
            required property var row

            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            width: parent ? parent.width : implicitWidth
            horizontalAlignment: Text.AlignRight
            text: row.credit
            textFormat: Text.PlainText
            color: row.credit === "—" ? Theme.textMuted : Theme.success
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
        }
    }

    Component {
        id: debitCell

        Text {
            required property var row

            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            width: parent ? parent.width : implicitWidth
            horizontalAlignment: Text.AlignRight
            text: row.debit
            textFormat: Text.PlainText
            color: row.debit === "—" ? Theme.textMuted : Theme.error
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
        }
    }

    Component {
        id: statusCell

        Item {
            id: statusItem

            required property var row

            width: parent ? parent.width : implicitWidth
            implicitHeight: badge.height

            Rectangle {
                id: badge

                anchors.horizontalCenter: parent.horizontalCenter
                width: badgeText.implicitWidth + 16
                height: badgeText.implicitHeight + 4
                radius: height / 2
                color: Theme.toneBackground(statusItem.row.statusTone)

                Text {
                    id: badgeText

                    anchors.centerIn: parent
                    text: statusItem.row.status
                    textFormat: Text.PlainText
                    color: Theme.toneColor(statusItem.row.statusTone)
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                    font.weight: Font.Medium
                }
            }
        }
    }

    Component {
        id: actionsCell

        Item {
            id: actions

            required property var row

            width: parent ? parent.width : implicitWidth
            implicitHeight: exclude.height

            Button {
                id: exclude

                objectName: "exclude-" + actions.row.id
                anchors.right: parent.right
                visible: controller.canManage && actions.row.unmatched
                text: qsTr("Exclude")
                accessibleName: qsTr("Exclude") + " " + actions.row.date + " " + actions.row.description
                variant: "ghost"
                size: "sm"
                onClicked: controller.askExclude(actions.row.rowIndex)
            }
        }
    }

    Modal {
        objectName: "excludeDialog"
        open: controller.excludeOpen
        title: qsTr("Exclude Transaction")
        onCloseRequested: controller.cancelExclude()

        ColumnLayout {
            width: parent ? parent.width : implicitWidth
            spacing: 12

            Text {
                Layout.fillWidth: true
                text: qsTr("This entry will be left out of reconciliation and never matched to a payment.")
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBase
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                text: controller.excludeDescription
                textFormat: Text.PlainText
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBase
                font.weight: Font.Medium
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        footer: [
            Button {
                text: qsTr("Cancel")
                variant: "secondary"
                disabled: controller.excluding
                onClicked: controller.cancelExclude()
            },
            Button {
                objectName: "confirmExclude"
                text: qsTr("Exclude")
                variant: "danger-confirm"
                loading: controller.excluding
                disabled: controller.excluding
                onClicked: controller.confirmExclude()
            }
        ]
    }

    Modal {
        objectName: "addAccountDialog"
        open: controller.addAccountOpen
        title: qsTr("Add Bank Account")
        onCloseRequested: controller.cancelAddAccount()
        onOpenChanged: {
            if (open) {
                accountName.text = "";
                accountBank.text = "";
                accountLastFour.text = "";
                accountOpening.text = "";
            }
        }

        ColumnLayout {
            width: parent ? parent.width : implicitWidth
            spacing: 12

            Input {
                id: accountName
                objectName: "accountName"
                Layout.fillWidth: true
                label: qsTr("Account Name")
                placeholderText: qsTr("e.g. Current A/c 4521")
            }
            Input {
                id: accountBank
                objectName: "accountBank"
                Layout.fillWidth: true
                label: qsTr("Bank")
                placeholderText: qsTr("e.g. State Bank of India")
            }
            Input {
                id: accountLastFour
                objectName: "accountLastFour"
                Layout.fillWidth: true
                label: qsTr("Last Four Digits")
                placeholderText: qsTr("e.g. 4521")
                inputMethodHints: Qt.ImhDigitsOnly
            }
            Input {
                id: accountOpening
                objectName: "accountOpening"
                Layout.fillWidth: true
                label: qsTr("Opening Balance (₹)")
                placeholderText: qsTr("e.g. 25000")
                inputMethodHints: Qt.ImhFormattedNumbersOnly
            }
        }

        footer: [
            Button {
                text: qsTr("Cancel")
                variant: "secondary"
                disabled: controller.addingAccount
                onClicked: controller.cancelAddAccount()
            },
            Button {
                objectName: "saveBankAccount"
                text: qsTr("Add Account")
                loading: controller.addingAccount
                disabled: controller.addingAccount
                onClicked: controller.saveAccount(accountName.text, accountBank.text,
                                                  accountLastFour.text, accountOpening.text)
            }
        ]
    }
}
