pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Tavel.Core
import Tavel.Ui
import Tavel.Admin

// The team: the members with their roles and status, and the dialog that invites one.
// Everything it shows comes from the controller.
Item {
    id: screen

    property Session session
    property string section
    property var toasts

    implicitHeight: page.implicitHeight

    TeamController {
        id: controller

        session: screen.session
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
                    text: qsTr("Team Management")
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 24
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }

                Text {
                    text: qsTr("Invite members, assign roles, and manage access")
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBase
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            Button {
                objectName: "inviteUser"
                text: qsTr("+ Invite User")
                onClicked: controller.openInvite()
            }
        }

        Rectangle {
            objectName: "teamLoadError"
            Layout.fillWidth: true
            visible: controller.loadError !== ""
            implicitHeight: errorText.implicitHeight + 24
            radius: Theme.radius
            color: Theme.errorBg
            border.width: 1
            border.color: Theme.error

            Text {
                id: errorText

                anchors.fill: parent
                anchors.margins: 12
                text: controller.loadError
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.error
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBase
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
        }

        Text {
            Layout.fillWidth: true
            visible: controller.loading && !controller.hasMembers
            text: qsTr("Loading team...")
            horizontalAlignment: Text.AlignHCenter
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBase
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Card {
            Layout.fillWidth: true
            visible: !(controller.loading && !controller.hasMembers)
            padding: "none"

            DataTable {
                objectName: "teamTable"
                anchors.left: parent.left
                anchors.right: parent.right
                rows: controller.members
                rowKey: "id"
                emptyMessage: qsTr("No team members found")
                columns: [
                    {
                        key: "name",
                        header: qsTr("Name"),
                        delegate: nameCell
                    },
                    {
                        key: "email",
                        header: qsTr("Email")
                    },
                    {
                        key: "role",
                        header: qsTr("Role"),
                        width: 150,
                        delegate: roleCell
                    },
                    {
                        key: "status",
                        header: qsTr("Status"),
                        width: 110,
                        delegate: statusCell
                    },
                    {
                        key: "lastLogin",
                        header: qsTr("Last Login"),
                        width: 120
                    },
                    {
                        key: "actions",
                        header: qsTr("Actions"),
                        width: 130,
                        align: "right",
                        delegate: actionCell
                    }
                ]
            }
        }
    }

    Component {
        id: nameCell

        Row {
            id: nameRow

            required property var row

            spacing: 6

            Text {
                text: nameRow.row.name
                textFormat: Text.PlainText
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBase
                font.weight: Font.Medium
            }
            Text {
                visible: nameRow.row.you
                text: qsTr("(you)")
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBase
            }
        }
    }

    Component {
        id: roleCell

        Item {
            id: roleItem

            required property var row

            width: parent ? parent.width : implicitWidth
            implicitHeight: roleItem.row.locked ? roleBadge.height : roleSelect.implicitHeight

            Rectangle {
                id: roleBadge

                visible: roleItem.row.locked
                width: roleText.implicitWidth + 16
                height: roleText.implicitHeight + 4
                radius: height / 2
                color: roleItem.row.roleTone === "accent" ? Theme.accentBg : Theme.toneBackground(roleItem.row.roleTone)

                Text {
                    id: roleText

                    anchors.centerIn: parent
                    text: roleItem.row.role
                    textFormat: Text.PlainText
                    color: roleItem.row.roleTone === "accent" ? Theme.accent : Theme.toneColor(roleItem.row.roleTone)
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                    font.weight: Font.Medium
                }
            }

            Select {
                id: roleSelect

                visible: !roleItem.row.locked
                width: parent.width
                accessibleName: qsTr("Role of") + " " + roleItem.row.name
                options: [
                    {
                        value: "admin",
                        label: "admin"
                    },
                    {
                        value: "manager",
                        label: "manager"
                    },
                    {
                        value: "staff",
                        label: "staff"
                    }
                ]
                value: roleItem.row.role
                onActivated: value => controller.changeRole(roleItem.row.rowIndex, value)
            }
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

                width: badgeRow.implicitWidth + 16
                height: badgeRow.implicitHeight + 4
                radius: height / 2
                color: statusItem.row.active ? Theme.successBg : Theme.errorBg

                Row {
                    id: badgeRow

                    anchors.centerIn: parent
                    spacing: 6

                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 6
                        height: 6
                        radius: 3
                        color: statusItem.row.active ? Theme.success : Theme.error
                    }
                    Text {
                        text: statusItem.row.status
                        color: statusItem.row.active ? Theme.success : Theme.error
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                        font.weight: Font.Medium
                    }
                }
            }
        }
    }

    Component {
        id: actionCell

        Item {
            id: actionItem

            required property var row

            width: parent ? parent.width : implicitWidth
            implicitHeight: actionButton.height

            Button {
                id: actionButton

                objectName: "memberAction-" + actionItem.row.rowIndex
                visible: !actionItem.row.locked
                anchors.right: parent.right
                text: actionItem.row.action
                accessibleName: actionItem.row.action + " " + actionItem.row.name
                variant: actionItem.row.active ? "danger" : "secondary"
                size: "sm"
                onClicked: controller.toggleStatus(actionItem.row.rowIndex)
            }
        }
    }

    Modal {
        objectName: "inviteDialog"
        open: controller.dialogOpen
        title: qsTr("Invite Team Member")
        size: "md"
        onCloseRequested: controller.cancelInvite()

        ColumnLayout {
            width: parent ? parent.width : implicitWidth
            spacing: 16

            Text {
                Layout.fillWidth: true
                text: qsTr("Add a new member to your workspace")
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBase
                wrapMode: Text.Wrap
            }

            Rectangle {
                objectName: "inviteError"
                Layout.fillWidth: true
                visible: controller.dialogError !== ""
                implicitHeight: dialogErrorText.implicitHeight + 16
                radius: Theme.radius
                color: Theme.errorBg

                Text {
                    id: dialogErrorText

                    anchors.fill: parent
                    anchors.margins: 8
                    text: controller.dialogError
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.error
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBase
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
            }

            Input {
                objectName: "inviteFullName"
                Layout.fillWidth: true
                label: qsTr("Full Name")
                placeholderText: qsTr("e.g. Ravi Kumar")
                text: controller.fullName
                onTextEdited: controller.fullName = text
            }

            Input {
                objectName: "inviteEmail"
                Layout.fillWidth: true
                label: qsTr("Email")
                placeholderText: qsTr("e.g. ravi@yourshop.in")
                inputMethodHints: Qt.ImhEmailCharactersOnly
                text: controller.email
                onTextEdited: controller.email = text
            }

            Select {
                objectName: "inviteRole"
                Layout.fillWidth: true
                label: qsTr("Role")
                hint: qsTr("Admin › Manager › Staff (decreasing permissions)")
                options: controller.roleOptions
                value: controller.role
                onActivated: value => controller.role = value
            }

            Input {
                objectName: "invitePassword"
                Layout.fillWidth: true
                label: qsTr("Temporary Password")
                placeholderText: qsTr("Min 8 characters")
                hint: qsTr("Share this with the team member — they can change it after login.")
                echoMode: TextInput.Password
                text: controller.password
                onTextEdited: controller.password = text
                onAccepted: controller.invite()
            }
        }

        footer: [
            Button {
                text: qsTr("Cancel")
                variant: "secondary"
                disabled: controller.inviting
                onClicked: controller.cancelInvite()
            },
            Button {
                objectName: "addMember"
                text: controller.inviting ? qsTr("Adding...") : qsTr("Add Member")
                loading: controller.inviting
                disabled: controller.inviting
                onClicked: controller.invite()
            }
        ]
    }

    Modal {
        objectName: "teamAlert"
        open: controller.alertText !== ""
        title: qsTr("Team Management")
        size: "sm"
        onCloseRequested: controller.dismissAlert()

        Text {
            width: parent ? parent.width : implicitWidth
            text: controller.alertText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBase
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }

        footer: [
            Button {
                objectName: "dismissTeamAlert"
                text: qsTr("OK")
                onClicked: controller.dismissAlert()
            }
        ]
    }
}
