import QtQuick
import Tavel.Ui

// The title of one of the point of sale's cards.
Text {
    color: Theme.text
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontLarge
    font.weight: Font.DemiBold
}
