import QtQuick
import Tavel.Ui

// A small rounded label in the colour of its tone: "success", "warning", "error", or muted for
// anything else.
Rectangle {
    id: badge

    property string text
    property string tone

    readonly property color toneColor: tone === "success" ? Theme.success : (tone === "warning" ? Theme.warning : (tone === "error" ? Theme.error : Theme.textMuted))

    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 6
    radius: height / 2
    color: tone === "success" ? Theme.successBg : (tone === "warning" ? Theme.warningBg : (tone === "error" ? Theme.errorBg : Theme.surfaceRaised))
    border.color: toneColor
    border.width: 1
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Text {
        id: label

        anchors.centerIn: parent
        text: badge.text
        textFormat: Text.PlainText
        color: badge.toneColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSmall
        font.weight: Font.DemiBold
    }
}
