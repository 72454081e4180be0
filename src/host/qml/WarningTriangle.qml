import QtQuick
import QtQuick.Shapes

// An outlined warning triangle with an exclamation mark.
Shape {
    id: triangle

    property color color: "#D45454"
    readonly property real s: Math.min(width, height) / 24

    ShapePath {
        strokeColor: triangle.color
        strokeWidth: 2 * triangle.s
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.RoundJoin
        scale: Qt.size(triangle.s, triangle.s)
        PathSvg { path: "M10.3 3.9 L1.8 18 A2 2 0 0 0 3.5 21 L20.5 21 A2 2 0 0 0 22.2 18 L13.7 3.9 A2 2 0 0 0 10.3 3.9 Z M12 9 L12 13 M12 17 L12 17.01" }
    }
}
