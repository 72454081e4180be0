pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Shapes
import Tavel.Ui

// A small chevron pointing up or down, for trends.
Shape {
    id: chevron

    property bool up: true
    property real size: 12
    property color color: Theme.text

    implicitWidth: size
    implicitHeight: size
    antialiasing: true

    ShapePath {
        strokeColor: chevron.color
        strokeWidth: 2
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.RoundJoin
        startX: chevron.size * 0.15
        startY: chevron.up ? chevron.size * 0.7 : chevron.size * 0.3
        PathLine {
            x: chevron.size * 0.5
            y: chevron.up ? chevron.size * 0.3 : chevron.size * 0.7
        }
        PathLine {
            x: chevron.size * 0.85
            y: chevron.up ? chevron.size * 0.7 : chevron.size * 0.3
        }
    }
}
