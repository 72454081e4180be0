pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Shapes
import Tavel.Ui

// The icon of a toast kind, drawn in a 20 × 20 box: a tick (success), "!" in a circle (error),
// a warning triangle (warning), "i" in a circle (info).
Shape {
    id: icon

    property string kind: "info"
    property color color: Theme.info

    readonly property bool circled: kind === "error" || kind === "info"

    implicitWidth: 20
    implicitHeight: 20
    antialiasing: true

    // success: a tick
    ShapePath {
        strokeColor: icon.kind === "success" ? icon.color : "transparent"
        strokeWidth: 2
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.RoundJoin
        startX: 4
        startY: 10.5
        PathLine {
            x: 8.5
            y: 15
        }
        PathLine {
            x: 16.5
            y: 5.5
        }
    }

    // error and info: the circle
    ShapePath {
        strokeColor: icon.circled ? icon.color : "transparent"
        strokeWidth: 1.75
        fillColor: "transparent"
        PathAngleArc {
            centerX: 10
            centerY: 10
            radiusX: 8.5
            radiusY: 8.5
            startAngle: 0
            sweepAngle: 360
        }
    }

    // warning: the triangle
    ShapePath {
        strokeColor: icon.kind === "warning" ? icon.color : "transparent"
        strokeWidth: 1.75
        fillColor: "transparent"
        joinStyle: ShapePath.RoundJoin
        startX: 10
        startY: 2
        PathLine {
            x: 18.5
            y: 17.5
        }
        PathLine {
            x: 1.5
            y: 17.5
        }
        PathLine {
            x: 10
            y: 2
        }
    }

    // "!" for error and warning, "i" for info: a stroke and a dot
    ShapePath {
        strokeColor: icon.kind === "success" ? "transparent" : icon.color
        strokeWidth: 2
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        startX: 10
        startY: icon.kind === "info" ? 9.5 : (icon.kind === "warning" ? 7.5 : 5.5)
        PathLine {
            x: 10
            y: icon.kind === "info" ? 14.5 : (icon.kind === "warning" ? 11.5 : 11)
        }
        PathMove {
            x: 10
            y: icon.kind === "info" ? 6 : (icon.kind === "warning" ? 14.75 : 14.25)
        }
        PathLine {
            x: 10.01
            y: icon.kind === "info" ? 6 : (icon.kind === "warning" ? 14.75 : 14.25)
        }
    }
}
