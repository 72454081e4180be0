pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Shapes
import Tavel.Ui

// An "×" drawn with two strokes, for close and dismiss buttons.
Shape {
    id: cross

    property real size: 12
    property color color: Theme.textSecondary
    property real lineWidth: 1.75

    implicitWidth: size
    implicitHeight: size
    antialiasing: true

    ShapePath {
        strokeColor: cross.color
        strokeWidth: cross.lineWidth
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        startX: 1
        startY: 1
        PathLine {
            x: cross.size - 1
            y: cross.size - 1
        }
        PathMove {
            x: cross.size - 1
            y: 1
        }
        PathLine {
            x: 1
            y: cross.size - 1
        }
    }
}
