pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tavel.Ui

// Shows the toasts of a ToastCenter in the window's bottom-right corner, oldest on top and the
// newest at the bottom, 8 px apart, above everything else (modal dialogs included).
//
//   ToastCenter { id: toasts }
//   ToastHost { center: toasts }      // anywhere inside the window
//
// Each toast: a 4 px bar and an icon in its kind's colour, the message, and a dismiss button
// ("Dismiss"); it is announced as an alert.
Item {
    id: host

    property ToastCenter center: null
    readonly property int margin: 16

    B.Popup {
        id: layer

        parent: T.Overlay.overlay
        z: 1000
        x: parent ? parent.width - width - host.margin : 0
        y: parent ? parent.height - height - host.margin : 0
        padding: 0
        modal: false
        dim: false
        focus: false
        closePolicy: B.Popup.NoAutoClose
        visible: host.center !== null && host.center.count > 0
        background: null

        Column {
            spacing: 8

            Repeater {
                model: host.center ? host.center.rows : null

                delegate: Rectangle {
                    id: toast

                    required property string toastId
                    required property string message
                    required property string kind

                    readonly property color kindColor: Theme.toneColor(kind)

                    anchors.right: parent ? parent.right : undefined
                    width: Math.min(420, Math.max(320, text.implicitWidth + 4 + 12 + 20 + 12 + 12 + 28 + 8))
                    height: Math.max(48, text.implicitHeight + 24)
                    radius: Theme.radius
                    color: Theme.surfaceRaised
                    border.width: 1
                    border.color: Theme.border
                    clip: true

                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: toast.message

                    Rectangle {
                        // the kind's bar
                        width: 4
                        height: parent.height
                        color: toast.kindColor
                    }

                    ToastIcon {
                        id: icon

                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        kind: toast.kind
                        color: toast.kindColor
                    }

                    Text {
                        id: text

                        anchors.left: icon.right
                        anchors.leftMargin: 12
                        anchors.right: dismiss.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: toast.message
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBase
                        wrapMode: Text.Wrap
                    }

                    B.Button {
                        id: dismiss

                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: 28
                        height: 28
                        padding: 0
                        focusPolicy: Qt.TabFocus
                        Accessible.name: qsTr("Dismiss")
                        onClicked: host.center.dismiss(toast.toastId)

                        HoverHandler {
                            cursorShape: Qt.PointingHandCursor
                        }

                        contentItem: Item {
                            CrossIcon {
                                anchors.centerIn: parent
                                size: 10
                                color: dismiss.hovered ? Theme.text : Theme.textMuted
                            }
                        }
                        background: Rectangle {
                            radius: Theme.radiusSmall
                            color: dismiss.hovered ? Theme.surfaceOverlay : "transparent"
                            border.width: dismiss.visualFocus ? 2 : 0
                            border.color: Theme.focusRing
                        }
                    }
                }
            }
        }
    }
}
