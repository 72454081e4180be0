pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Shapes
import Tavel.Host

// The start-up window's scene: the emblem, the name, the tagline and the ownership lines fading
// in, then everything fading out at 2.4 s. Position, size and flags come from the window table.
Window {
    id: splash

    color: "#0a0e1a"

    // A soft radial light: `inner` at the centre fading to nothing at `reach` of the radius.
    component Glow: Shape {
        id: glow

        property color inner
        property real reach: 1

        ShapePath {
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: glow.width / 2
                centerY: glow.height / 2
                centerRadius: Math.max(glow.width, glow.height) / 2
                focalX: centerX
                focalY: centerY
                GradientStop { position: 0; color: glow.inner }
                GradientStop { position: glow.reach; color: "transparent" }
            }
            PathLine { x: glow.width; y: 0 }
            PathLine { x: glow.width; y: glow.height }
            PathLine { x: 0; y: glow.height }
            PathLine { x: 0; y: 0 }
        }
    }

    // Fades an element in while it rises 8 px into place.
    component Reveal: SequentialAnimation {
        id: reveal

        required property Item target
        property int start
        property int duration

        running: true

        PauseAnimation { duration: reveal.start }
        ParallelAnimation {
            NumberAnimation { target: reveal.target; property: "opacity"; from: 0; to: 1; duration: reveal.duration; easing.type: Easing.OutQuad }
            NumberAnimation { target: reveal.target; property: "rise"; from: 8; to: 0; duration: reveal.duration; easing.type: Easing.OutQuad }
        }
    }

    Item {
        id: content

        anchors.fill: parent

        Glow {
            anchors.centerIn: parent
            width: Math.hypot(splash.width, splash.height)
            height: width
            inner: Qt.rgba(74 / 255, 108 / 255, 179 / 255, 0.08)
            reach: 0.7
        }

        Column {
            anchors.centerIn: parent

            LogoMark {
                id: logo

                anchors.horizontalCenter: parent.horizontalCenter
                size: 170
                splashStyle: true
                opacity: 0
                scale: 0.85
            }

            Item { width: 1; height: 16 }

            Item {
                id: brand

                property real rise: 8

                anchors.horizontalCenter: parent.horizontalCenter
                width: brandText.implicitWidth
                height: brandText.implicitHeight
                opacity: 0
                transform: Translate { y: brand.rise }

                // The name's soft blue halo, stretched to the width of the text.
                Glow {
                    anchors.centerIn: parent
                    width: parent.height + 80
                    height: width
                    inner: Qt.rgba(74 / 255, 108 / 255, 179 / 255, 0.22)
                    transform: Scale {
                        origin.x: (brand.height + 80) / 2
                        origin.y: (brand.height + 80) / 2
                        xScale: (brand.width + 160) / (brand.height + 80)
                    }
                }

                Text {
                    id: brandText

                    text: AppInfo.name.toUpperCase()
                    lineHeightMode: Text.FixedHeight
                    lineHeight: 36
                    color: "#E6EBF1"
                    font { family: "Segoe UI"; pixelSize: 30; weight: Font.DemiBold; letterSpacing: 4 }
                }
            }

            Item { width: 1; height: 12 }

            Rectangle {
                id: rule

                property real rise: 8

                anchors.horizontalCenter: parent.horizontalCenter
                width: 48
                height: 2
                opacity: 0
                transform: Translate { y: rule.rise }
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 0.5; color: "#4a6cb3" }
                    GradientStop { position: 1; color: "transparent" }
                }
            }

            Item { width: 1; height: 12 }

            Text {
                id: tagline

                property real rise: 8

                anchors.horizontalCenter: parent.horizontalCenter
                opacity: 0
                transform: Translate { y: tagline.rise }
                text: AppInfo.tagline.toUpperCase()
                lineHeightMode: Text.FixedHeight
                lineHeight: 12
                color: "#7c93c4"
                font { family: "Segoe UI"; pixelSize: 10; weight: Font.Medium; letterSpacing: 5 }
            }

            Item { width: 1; height: 18 }

            Text {
                id: ownership

                property real rise: 8

                anchors.horizontalCenter: parent.horizontalCenter
                opacity: 0
                transform: Translate { y: ownership.rise }
                text: AppInfo.ownershipLine
                lineHeightMode: Text.FixedHeight
                lineHeight: 12
                color: "#4a5568"
                font { family: "Segoe UI"; pixelSize: 10; letterSpacing: 0.8 }
            }
        }

        Text {
            id: credit

            anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 22 }
            opacity: 0
            text: AppInfo.creditLine
            color: "#2d3748"
            font { family: "Segoe UI"; pixelSize: 9; letterSpacing: 0.5 }
        }
    }

    // Entry and exit timeline; every step runs once and keeps its end state.
    SequentialAnimation {
        running: true
        PauseAnimation { duration: 200 }
        ParallelAnimation {
            NumberAnimation { target: logo; property: "opacity"; to: 1; duration: 800; easing.type: Easing.OutQuad }
            NumberAnimation { target: logo; property: "scale"; to: 1; duration: 800; easing.type: Easing.OutQuad }
        }
    }
    Reveal { target: brand; start: 500; duration: 600 }
    Reveal { target: rule; start: 700; duration: 500 }
    Reveal { target: tagline; start: 900; duration: 500 }
    Reveal { target: ownership; start: 1100; duration: 400 }
    SequentialAnimation {
        running: true
        PauseAnimation { duration: 1200 }
        NumberAnimation { target: credit; property: "opacity"; to: 1; duration: 400; easing.type: Easing.OutQuad }
    }
    SequentialAnimation {
        running: true
        PauseAnimation { duration: 2400 }
        NumberAnimation { target: content; property: "opacity"; to: 0; duration: 500; easing.type: Easing.InQuad }
    }
}
