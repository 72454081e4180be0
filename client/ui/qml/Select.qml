pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic as B
import Tavel.Ui

// A choice list with its label above and a hint or error below, as for Input.
//
//   Select { label: qsTr("Reason"); placeholder: qsTr("Select a reason")
//            options: [{ value: "damaged", label: qsTr("Damaged") }, ...]
//            value: controller.reason; onActivated: value => controller.reason = value }
//
// With a placeholder, the first entry is the placeholder: disabled, with the empty value, shown
// while `value` is empty. `value` follows the user's choice; `activated(value)` reports it.
Item {
    id: root

    property string label
    property string error
    property string hint
    property string placeholder
    // [{ value, label }, ...]
    property var options: []
    property var value: ""
    property string accessibleName: label !== "" ? label : placeholder

    signal activated(var value)

    function focusField() {
        combo.forceActiveFocus();
    }

    readonly property var entries: {
        const list = [];
        if (placeholder !== "")
            list.push({
                value: "",
                label: placeholder,
                disabled: true
            });
        for (const option of (options || []))
            list.push({
                value: option.value,
                label: String(option.label),
                disabled: option.disabled === true
            });
        return list;
    }

    function indexOfValue(v) {
        for (let i = 0; i < entries.length; ++i) {
            if (String(entries[i].value) === String(v ?? ""))
                return i;
        }
        return -1;
    }
    function syncIndex() {
        combo.currentIndex = indexOfValue(value);
    }

    onValueChanged: syncIndex()
    onEntriesChanged: syncIndex()
    Component.onCompleted: syncIndex()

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

        B.ComboBox {
            id: combo

            readonly property bool showingPlaceholder: currentIndex < 0 || (root.placeholder !== "" && currentIndex === 0)

            width: parent.width
            implicitHeight: 36
            model: root.entries
            textRole: "label"
            valueRole: "value"
            leftPadding: 12
            rightPadding: 32
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBase

            Accessible.name: root.accessibleName
            Accessible.description: root.error !== "" ? root.error : root.hint

            onActivated: index => {
                const chosen = root.entries[index];
                if (!chosen || chosen.disabled) {
                    root.syncIndex();
                    return;
                }
                root.value = chosen.value;
                root.activated(chosen.value);
            }

            contentItem: Text {
                leftPadding: 0
                verticalAlignment: Text.AlignVCenter
                text: combo.currentIndex >= 0 ? combo.displayText : ""
                textFormat: Text.PlainText
                color: combo.showingPlaceholder ? Theme.textMuted : Theme.text
                font: combo.font
                elide: Text.ElideRight
            }

            indicator: Chevron {
                x: combo.width - width - 12
                anchors.verticalCenter: parent.verticalCenter
                up: combo.popup.visible
                size: 10
                color: Theme.textSecondary
            }

            background: Rectangle {
                radius: Theme.radius
                color: Theme.surface
                border.width: combo.activeFocus ? 2 : 1
                border.color: root.error !== "" ? Theme.error : (combo.activeFocus ? Theme.focusRing : Theme.border)
            }

            delegate: B.ItemDelegate {
                id: option

                required property var modelData
                required property int index

                // "<select's name>-<value>", so that a tool can pick an option by its value.
                objectName: root.objectName !== "" ? root.objectName + "-" + option.modelData.value : ""
                width: combo.width
                implicitHeight: 32
                enabled: !option.modelData.disabled
                highlighted: combo.highlightedIndex === option.index
                text: option.modelData.label

                Accessible.name: option.modelData.label

                contentItem: Text {
                    leftPadding: 4
                    text: option.text
                    textFormat: Text.PlainText
                    color: !option.enabled ? Theme.textMuted : (combo.currentIndex === option.index ? Theme.accent : Theme.text)
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBase
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                background: Rectangle {
                    color: option.highlighted && option.enabled ? Theme.surfaceOverlay : "transparent"
                }
            }

            // The stock popup, in the theme's colours.
            palette.window: Theme.surfaceRaised
            palette.dark: Theme.border
            palette.mid: Theme.border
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
