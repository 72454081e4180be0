pragma ComponentBehavior: Bound

import QtQuick
import Tavel.Host

// The emblem: a particle field, two turning rings, four bobbing blades and a glowing core, drawn
// in a 100 × 100 box scaled to `size`.
//
// The splash screen and the interface animate it slightly differently: on the splash each dot
// twinkles from its base opacity down to 0.05, the aura pulses to 0.55 and the centre light dims
// to 0.5; in the interface a dot shows its base opacity until its delay has passed and then
// twinkles between full opacity and 0.1, the aura pulses to 0.5 and the light dims to 0.6.
Item {
    id: mark

    property real size: 200
    property bool animated: true
    property bool splashStyle: false

    readonly property real unit: size / 100

    implicitWidth: size
    implicitHeight: size
    clip: true

    Accessible.role: Accessible.Graphic
    Accessible.name: AppInfo.name

    LogoParticles {
        id: field
    }

    Repeater {
        model: field.particles

        delegate: Rectangle {
            id: dot

            required property var modelData
            readonly property real cx: modelData.cx
            readonly property real cy: modelData.cy
            readonly property real dotRadius: modelData.radius
            readonly property real delay: modelData.delay

            readonly property real low: mark.splashStyle ? 0.05 : 0.1
            readonly property real high: mark.splashStyle ? 0.3 : 1

            x: (dot.cx - dot.dotRadius) * mark.unit
            y: (dot.cy - dot.dotRadius) * mark.unit
            width: 2 * dot.dotRadius * mark.unit
            height: width
            radius: width / 2
            color: "#93a8d4"
            opacity: 0.3

            SequentialAnimation {
                running: mark.animated

                PauseAnimation { duration: dot.delay * 1000 }
                SequentialAnimation {
                    loops: Animation.Infinite
                    NumberAnimation { target: dot; property: "opacity"; from: dot.high; to: dot.low; duration: 1500; easing.type: Easing.InOutSine }
                    NumberAnimation { target: dot; property: "opacity"; from: dot.low; to: dot.high; duration: 1500; easing.type: Easing.InOutSine }
                }
            }
        }
    }

    Repeater {
        model: [{ part: LogoPart.OuterRing, period: 30000, turn: -360 },
                { part: LogoPart.InnerRing, period: 20000, turn: 360 }]

        delegate: LogoPart {
            id: ring

            required property var modelData

            width: mark.size
            height: mark.size
            part: ring.modelData.part

            RotationAnimation on rotation {
                running: mark.animated
                from: 0
                to: ring.modelData.turn
                duration: ring.modelData.period
                loops: Animation.Infinite
            }
        }
    }

    // Top, right, bottom and left blades, each a quarter cycle behind the one before.
    Repeater {
        model: 4

        delegate: LogoPart {
            id: blade

            required property int index

            width: mark.size
            height: mark.size
            part: LogoPart.TopBlade + blade.index
            transform: Translate { id: bob }

            SequentialAnimation {
                running: mark.animated
                PauseAnimation { duration: blade.index * 750 }
                SequentialAnimation {
                    loops: Animation.Infinite
                    NumberAnimation { target: bob; property: "y"; to: -2 * mark.unit; duration: 1500; easing.type: Easing.InOutSine }
                    NumberAnimation { target: bob; property: "y"; to: 0; duration: 1500; easing.type: Easing.InOutSine }
                }
            }
        }
    }

    LogoPart {
        id: aura

        readonly property real high: mark.splashStyle ? 0.55 : 0.5

        width: mark.size
        height: mark.size
        part: LogoPart.Aura
        opacity: 0.3

        SequentialAnimation {
            running: mark.animated
            loops: Animation.Infinite
            NumberAnimation { target: aura; property: "opacity"; to: aura.high; duration: 1000; easing.type: Easing.InOutSine }
            NumberAnimation { target: aura; property: "opacity"; to: 0.3; duration: 1000; easing.type: Easing.InOutSine }
        }
    }

    LogoPart {
        width: mark.size
        height: mark.size
        part: LogoPart.Core
    }

    LogoPart {
        id: light

        readonly property real low: mark.splashStyle ? 0.5 : 0.6

        width: mark.size
        height: mark.size
        part: LogoPart.CentreLight

        SequentialAnimation on opacity {
            running: mark.animated
            loops: Animation.Infinite
            NumberAnimation { to: light.low; duration: 750; easing.type: Easing.InOutSine }
            NumberAnimation { to: 1; duration: 750; easing.type: Easing.InOutSine }
        }
    }
}
