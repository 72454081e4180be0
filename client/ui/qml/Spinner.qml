pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Shapes
import Tavel.Ui

// A spinning ring: a faint full circle with a quarter arc turning on it.
Item {
    id: spinner

    property real size: 24
    property color color: Theme.accent
    property real lineWidth: Math.max(2, Math.round(size / 10))
    property bool running: visible

    implicitWidth: size
    implicitHeight: size

    Accessible.role: Accessible.Animation
    Accessible.name: qsTr("Loading")

    Shape {
        id: ring

        anchors.fill: parent
        antialiasing: true

        readonly property real radius: (spinner.size - spinner.lineWidth) / 2

        ShapePath {
            strokeColor: Qt.rgba(spinner.color.r, spinner.color.g, spinner.color.b, 0.25)
            strokeWidth: spinner.lineWidth
            fillColor: "transparent"
            PathAngleArc {
                centerX: spinner.size / 2
                centerY: spinner.size / 2
                radiusX: ring.radius
                radiusY: ring.radius
                startAngle: 0
                sweepAngle: 360
            }
        }
        ShapePath {
            strokeColor: spinner.color
            strokeWidth: spinner.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: spinner.size / 2
                centerY: spinner.size / 2
                radiusX: ring.radius
                radiusY: ring.radius
                startAngle: -90
                sweepAngle: 90
            }
        }

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 800
            loops: Animation.Infinite
            running: spinner.running
        }
    }
}
