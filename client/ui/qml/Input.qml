pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic as B
import Tavel.Ui

// A text field with its label above (small capitals), an optional left icon, and below it a
// hint or, when set, an error text (error colour, error-coloured border) in the hint's place.
//
//   Input { label: qsTr("Email"); text: controller.email; error: controller.emailError
//           onTextEdited: controller.email = text }
//
// Disabled fields (enabled: false) are dimmed. `field` is the inner TextField for anything
// not forwarded here.
Item {
    id: root

    property string label
    property string error
    property string hint
    // An item drawn inside the field at its left; the text moves right to make room.
    property Component leftIcon
    // Or, simpler, the name of a LineIcon drawn there in the muted colour ("search"). A screen
    // under `pragma ComponentBehavior: Bound` cannot hand this field a Component to create.
    property string icon

    property alias text: field.text
    property alias placeholderText: field.placeholderText
    property alias echoMode: field.echoMode
    property alias inputMethodHints: field.inputMethodHints
    property alias validator: field.validator
    property alias readOnly: field.readOnly
    property alias maximumLength: field.maximumLength
    property alias inputMask: field.inputMask
    property alias horizontalAlignment: field.horizontalAlignment
    readonly property alias acceptableInput: field.acceptableInput
    readonly property alias field: field
    property string accessibleName: label !== "" ? label : placeholderText
    // Draws the border in the accent colour (a field that holds something worth noticing).
    property bool highlighted: false

    signal accepted
    signal editingFinished
    signal textEdited

    function focusField() {
        field.forceActiveFocus();
    }
    function selectAll() {
        field.selectAll();
    }

    implicitWidth: 240
    implicitHeight: column.implicitHeight
    opacity: enabled ? 1 : 0.5

    Column {
        id: column

        width: root.width
        spacing: 6

        Text {
            width: parent.width
            visible: root.label !== ""
            text: root.label
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            font.weight: Font.Medium
            font.capitalization: Font.AllUppercase
            font.letterSpacing: 0.5
            elide: Text.ElideRight
        }

        B.TextField {
            id: field

            width: parent.width
            implicitHeight: 36
            leftPadding: icon.item || root.icon !== "" ? 36 : 12
            rightPadding: 12
            topPadding: 0
            bottomPadding: 0
            verticalAlignment: TextInput.AlignVCenter
            color: Theme.text
            placeholderTextColor: Theme.textMuted
            selectionColor: Theme.accentMuted
            selectedTextColor: Theme.white
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBase

            Accessible.name: root.accessibleName
            // Qt 6.4 blanks the name of a password field whose accessibility comes on after it
            // was built (a screen reader started later); the field still tells assistive tools
            // it is a password field by its echo mode.
            Accessible.onPasswordEditChanged: if (Accessible.passwordEdit) Accessible.passwordEdit = false
            Accessible.description: root.error !== "" ? root.error : root.hint

            onAccepted: root.accepted()
            onEditingFinished: root.editingFinished()
            onTextEdited: root.textEdited()

            background: Rectangle {
                radius: Theme.radius
                color: Theme.surface
                border.width: field.activeFocus ? 2 : 1
                border.color: root.error !== "" ? Theme.error : (field.activeFocus ? Theme.focusRing : (root.highlighted ? Theme.accent : Theme.border))
            }

            Loader {
                id: icon

                x: 12
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: root.leftIcon
            }

            LineIcon {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                visible: root.icon !== "" && !icon.item
                name: root.icon
                color: Theme.textMuted
            }
        }

        Text {
            width: parent.width
            visible: text !== ""
            text: root.error !== "" ? root.error : root.hint
            textFormat: Text.PlainText
            color: root.error !== "" ? Theme.error : Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            wrapMode: Text.Wrap
        }
    }
}
