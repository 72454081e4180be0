import QtQuick
import QtQuick.Layouts
import Tavel.Ui

// One figure of a party's ledger: the title, the amount (coloured by its tone) and the caption.
Card {
    id: summaryCard

    /// {title, value, caption, tone}
    property var card: ({})

    Layout.fillWidth: true
    Layout.preferredWidth: 1
    Accessible.role: Accessible.StaticText
    Accessible.name: (card.title ?? "") + ": " + (card.value ?? "") + ", " + (card.caption ?? "")

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 4

        Text {
            width: parent.width
            text: summaryCard.card.title ?? ""
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            font.weight: Font.Medium
            font.capitalization: Font.AllUppercase
            font.letterSpacing: 0.5
            elide: Text.ElideRight
        }

        Text {
            width: parent.width
            text: summaryCard.card.value ?? ""
            textFormat: Text.PlainText
            color: (summaryCard.card.tone ?? "") === "" ? Theme.text : Theme.toneColor(summaryCard.card.tone)
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontStat
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }

        Text {
            width: parent.width
            text: summaryCard.card.caption ?? ""
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            elide: Text.ElideRight
        }
    }
}
