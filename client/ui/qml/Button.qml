pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic as B
import Tavel.Ui

// The one push button of the interface.
//
//   Button { text: qsTr("Save"); variant: "primary"; loading: controller.saving
//            disabled: !controller.valid; onClicked: controller.save() }
//
// variant: "primary" (filled accent), "secondary" (accent outline), "danger" (error outline),
// "danger-confirm" (filled error colour), "ghost" (no background, muted text).
// size: "sm", "md", "lg". While `loading` a spinning ring stands before the label and the button
// takes no input. `icon` names a LineIcon drawn before the label (an icon-only button has no
// text and must have an `accessibleName`). Use `disabled` (not `enabled`) to refuse input: the wrapper stays hoverable
// so the pointer shows the not-allowed cursor.
Item {
    id: root

    property string text
    property string variant: "primary"
    property string size: "md"
    property bool loading: false
    property bool disabled: false
    property string icon
    // For buttons whose label is not their name (icon-like labels such as "+").
    property string accessibleName: text
    // Shown while the pointer rests on the button, and told to screen readers as its description.
    property string tooltip
    readonly property alias pressed: control.pressed
    readonly property alias hovered: control.hovered
    readonly property bool interactive: control.enabled

    signal clicked

    function focusButton() {
        control.forceActiveFocus();
    }

    readonly property bool filled: variant === "primary" || variant === "danger-confirm"
    readonly property bool dangerous: variant === "danger" || variant === "danger-confirm"
    readonly property color mainColor: dangerous ? Theme.error : Theme.accent
    readonly property color hoverColor: dangerous ? Theme.errorHover : Theme.accentHover
    readonly property int controlHeight: size === "sm" ? 30 : (size === "lg" ? 44 : 36)
    readonly property int sidePadding: size === "sm" ? 10 : (size === "lg" ? 20 : 16)
    readonly property int fontSize: size === "sm" ? Theme.fontSmall : Theme.fontBase
    readonly property int spinnerSpace: loading ? fontSize + 2 + 8 : 0
    readonly property int iconSpace: icon !== "" && !loading ? fontSize + 2 + (text !== "" ? 8 : 0) : 0
    readonly property color labelColor: {
        if (filled)
            return Theme.white;
        if (variant === "ghost")
            return control.hovered && control.enabled ? Theme.text : Theme.textSecondary;
        return mainColor;
    }

    implicitWidth: control.implicitWidth
    implicitHeight: control.implicitHeight
    activeFocusOnTab: false

    HoverHandler {
        cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ForbiddenCursor
    }

    B.Button {
        id: control

        anchors.fill: parent
        enabled: !root.disabled && !root.loading
        text: root.text
        focusPolicy: Qt.StrongFocus
        implicitHeight: root.controlHeight
        leftPadding: root.sidePadding
        rightPadding: root.sidePadding
        topPadding: 0
        bottomPadding: 0
        font.family: Theme.fontFamily
        font.pixelSize: root.fontSize
        font.weight: Font.Medium
        opacity: enabled ? 1 : 0.5

        Accessible.name: root.accessibleName
        Accessible.description: root.loading ? qsTr("Working…") : root.tooltip

        B.ToolTip.visible: root.tooltip !== "" && control.hovered
        B.ToolTip.text: root.tooltip
        B.ToolTip.delay: 500

        onClicked: root.clicked()

        // The visible label lives outside `contentItem`, which only reports its size: objects
        // with ids inside a deferred property would be built eagerly.
        contentItem: Item {
            implicitWidth: (root.text !== "" ? label.implicitWidth : 0) + root.spinnerSpace + root.iconSpace
            implicitHeight: label.implicitHeight
        }

        Row {
            anchors.centerIn: parent
            spacing: 8

            Spinner {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.loading
                size: root.fontSize + 2
                lineWidth: 2
                color: root.labelColor
            }

            LineIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.icon !== "" && !root.loading
                name: root.icon
                width: root.fontSize + 2
                height: width
                color: root.labelColor
            }

            Text {
                id: label

                anchors.verticalCenter: parent.verticalCenter
                visible: root.text !== ""
                width: Math.min(implicitWidth, control.availableWidth - root.spinnerSpace - root.iconSpace)
                text: control.text
                textFormat: Text.PlainText
                font: control.font
                elide: Text.ElideRight
                color: root.labelColor
            }
        }

        background: Rectangle {
            implicitWidth: 64
            radius: Theme.radius
            color: {
                if (root.filled)
                    return control.down ? root.mainColor : (control.hovered && control.enabled ? root.hoverColor : root.mainColor);
                if (control.hovered && control.enabled)
                    return root.variant === "ghost" ? Theme.surfaceRaised : (root.dangerous ? Theme.errorBg : Theme.accentBg);
                return "transparent";
            }
            border.width: root.variant === "ghost" || root.filled ? 0 : 1
            border.color: root.mainColor

            Rectangle {
                // keyboard focus ring
                anchors.fill: parent
                anchors.margins: -3
                radius: Theme.radius + 3
                color: "transparent"
                border.width: 2
                border.color: Theme.focusRing
                visible: control.visualFocus
            }
        }
    }
}
