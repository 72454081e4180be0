pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavel.Ui

// A modal dialog. Closed it draws nothing; open it covers the whole window with a backdrop
// (black at 60 %) and centres the dialog, which is as wide as the window allows (16 px side
// margins) up to its size's width: sm 384, md 448, lg 512, xl 672, full 896.
//
//   Modal { open: controller.dialogOpen; title: qsTr("Adjust stock")
//           onCloseRequested: controller.dialogOpen = false
//           ColumnLayout { ... }                       // the body
//           footer: [ Button { text: qsTr("Cancel") }, Button { text: qsTr("Save") } ] }
//
// The close button ("Close"), Escape (only while open) and a click on the backdrop outside the
// dialog each emit `closeRequested()`; the dialog closes only when its owner clears `open`.
// The body is at most 60 % of the window's height and scrolls beyond that. Declare it anywhere
// inside the window: it draws itself above the window's content.
Item {
    id: root

    property bool open: false
    property string title
    property string size: "md"
    default property alias content: body.data
    // The footer's buttons, laid out at its right; no footer when empty.
    property alias footer: footerRow.data

    readonly property int maximumWidth: ({
            sm: 384,
            md: 448,
            lg: 512,
            xl: 672,
            full: 896
        })[size] ?? 448
    readonly property bool showing: popup.visible

    signal closeRequested

    B.Popup {
        id: popup

        parent: T.Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        padding: 0
        modal: true
        dim: false
        focus: true
        closePolicy: B.Popup.NoAutoClose
        visible: root.open

        background: Rectangle {
            color: Qt.rgba(Theme.black.r, Theme.black.g, Theme.black.b, 0.6)
        }

        // Children of the popup (not its deferred contentItem), so the ids below resolve.
        FocusScope {
            id: scope

            anchors.fill: parent
            focus: true
            Keys.onEscapePressed: event => {
                event.accepted = true;
                root.closeRequested();
            }

            // The backdrop: a click outside the dialog asks to close; wheel turns stop here so
            // the page behind never scrolls.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton
                onClicked: root.closeRequested()
                onWheel: wheel => wheel.accepted = true
            }

            Rectangle {
                id: panel

                objectName: "modalPanel"
                anchors.centerIn: parent
                width: Math.min(root.maximumWidth, scope.width - 32)
                height: layout.implicitHeight
                radius: Theme.radiusLarge
                color: Theme.surface
                border.width: 1
                border.color: Theme.border

                Accessible.role: Accessible.Dialog
                Accessible.name: root.title

                // Clicks inside the dialog stay inside it.
                MouseArea {
                    anchors.fill: parent
                    onWheel: wheel => wheel.accepted = true
                }

                ColumnLayout {
                    id: layout

                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 0

                    // header
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 20
                        Layout.rightMargin: 12
                        Layout.topMargin: 12
                        Layout.bottomMargin: 12
                        spacing: 8

                        Text {
                            Layout.fillWidth: true
                            text: root.title
                            textFormat: Text.PlainText
                            color: Theme.text
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontTitle
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                        }

                        B.Button {
                            id: closeButton

                            objectName: "modalClose"

                            Layout.preferredWidth: 32
                            Layout.preferredHeight: 32
                            padding: 0
                            focusPolicy: Qt.StrongFocus
                            Accessible.name: qsTr("Close")
                            onClicked: root.closeRequested()

                            HoverHandler {
                                cursorShape: Qt.PointingHandCursor
                            }

                            contentItem: Item {
                                CrossIcon {
                                    anchors.centerIn: parent
                                    size: 12
                                    color: closeButton.hovered ? Theme.text : Theme.textSecondary
                                }
                            }
                            background: Rectangle {
                                radius: Theme.radius
                                color: closeButton.hovered ? Theme.surfaceRaised : "transparent"
                                border.width: closeButton.visualFocus ? 2 : 0
                                border.color: Theme.focusRing
                            }
                        }
                    }

                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: Theme.border
                    }

                    // body
                    B.ScrollView {
                        id: scroller

                        Layout.fillWidth: true
                        Layout.preferredHeight: Math.min(body.implicitHeight + 40, scope.height * 0.6)
                        contentWidth: availableWidth
                        contentHeight: body.implicitHeight + 40
                        clip: true

                        Item {
                            id: body

                            readonly property Item onlyChild: children.length === 1 ? children[0] : null

                            x: 20
                            y: 20
                            width: scroller.availableWidth - 40
                            implicitHeight: onlyChild ? onlyChild.implicitHeight : childrenRect.height
                            height: implicitHeight
                        }
                    }

                    // footer
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: Theme.border
                        visible: footerRow.children.length > 0
                    }

                    Row {
                        id: footerRow

                        Layout.alignment: Qt.AlignRight
                        Layout.margins: 16
                        visible: children.length > 0
                        spacing: 8
                        layoutDirection: Qt.LeftToRight
                    }
                }
            }
        }
    }
}
