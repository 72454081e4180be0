pragma ComponentBehavior: Bound

import QtQuick
import Tavel.Ui

// A card with one figure: the title in small muted capitals, the value large, and a footer line
// when a subtitle or a trend is given. The trend shows only when both `trend` ("up", "down",
// "neutral") and `trendValue` are given: up in the success colour with an upward chevron, down
// in the error colour with a downward one, neutral muted without an icon.
Card {
    id: stat

    property string title
    property string value
    property string subtitle
    property string trend
    property string trendValue

    readonly property bool showsTrend: trend !== "" && trendValue !== ""
    readonly property color trendColor: trend === "up" ? Theme.success : (trend === "down" ? Theme.error : Theme.textMuted)

    Accessible.role: Accessible.StaticText
    Accessible.name: title + ": " + value

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 4

        Text {
            width: parent.width
            text: stat.title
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
            text: stat.value
            textFormat: Text.PlainText
            color: Theme.text
            // The interface font's figures are tabular by default.
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontStat
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }

        Row {
            visible: stat.subtitle !== "" || stat.showsTrend
            spacing: 6
            topPadding: 2

            Chevron {
                anchors.verticalCenter: parent.verticalCenter
                visible: stat.showsTrend && (stat.trend === "up" || stat.trend === "down")
                up: stat.trend === "up"
                color: stat.trendColor
                size: 12
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: stat.showsTrend
                text: stat.trendValue
                textFormat: Text.PlainText
                color: stat.trendColor
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
                font.weight: Font.Medium
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: stat.subtitle !== ""
                text: stat.subtitle
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
            }
        }
    }
}
