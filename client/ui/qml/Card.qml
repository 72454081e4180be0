pragma ComponentBehavior: Bound

import QtQuick
import Tavel.Ui

// A rounded panel.
//
//   Card { padding: "lg"; ColumnLayout { anchors.left: parent.left; anchors.right: parent.right ... } }
//
// padding: "none", "sm" (12 px), "md" (16 px), "lg" (24 px). variant: "default" (surface with a
// faint border), "raised" (raised surface with a border), "outlined" (no fill, a border).
// The card takes its implicit size from its content: the implicit size of a single child, else
// the bounding box of its children. Children are laid out in the padded content box (`parent`).
Rectangle {
    id: card

    property string padding: "md"
    property string variant: "default"
    default property alias content: body.data

    readonly property int inset: padding === "none" ? 0 : (padding === "sm" ? 12 : (padding === "lg" ? 24 : 16))
    readonly property Item onlyChild: body.children.length === 1 ? body.children[0] : null

    implicitWidth: (onlyChild ? onlyChild.implicitWidth : body.childrenRect.width) + 2 * inset
    implicitHeight: (onlyChild ? onlyChild.implicitHeight : body.childrenRect.height) + 2 * inset
    radius: Theme.radiusLarge
    color: variant === "outlined" ? "transparent" : (variant === "raised" ? Theme.surfaceRaised : Theme.surface)
    border.width: 1
    border.color: variant === "default" ? Theme.borderSubtle : Theme.border

    Item {
        id: body

        anchors.fill: parent
        anchors.margins: card.inset
    }
}
