import QtQuick
import QtQuick.Shapes
import Tavel.Ui

// A line icon drawn in a 24 × 24 box and scaled to its size: the few that buttons and fields
// carry. An unknown name draws nothing.
//
//   LineIcon { name: "search"; color: Theme.textMuted; width: 16; height: 16 }
Shape {
    id: icon

    property string name
    property color color: Theme.textSecondary

    readonly property var paths: ({
            "search": "M10.5 17 A6.5 6.5 0 1 0 10.5 3.99 A6.5 6.5 0 0 0 10.5 17 M15.2 15.2 L20.5 20.5",
            "refresh": "M4 12 A8 8 0 0 1 18 6.5 M18 3 L18 6.5 L14.5 6.5 M20 12 A8 8 0 0 1 6 17.5 M6 21 L6 17.5 L9.5 17.5",
            "eye": "M2 12 C5 6 19 6 22 12 C19 18 5 18 2 12 Z M12 14.5 A2.5 2.5 0 1 0 12 9.49 A2.5 2.5 0 0 0 12 14.5",
            "printer": "M7 9 L7 3 L17 3 L17 9 M7 17 L4 17 L4 9 L20 9 L20 17 L17 17 M7 14 L17 14 L17 21 L7 21 Z",
            "undo": "M9 5 L4 10 L9 15 M4 10 L15 10 A5 5 0 0 1 15 20 L11 20",
            "plus": "M12 5 L12 19 M5 12 L19 12",
            "pencil": "M4 20 L4 16 L15 5 L19 9 L8 20 Z M13 7 L17 11",
            "history": "M3 12 A9 9 0 1 0 5.6 5.6 M3 4 L3 8.5 L7.5 8.5 M12 7 L12 12 L15.5 14",
            "download": "M12 4 L12 15 M7.5 10.5 L12 15 L16.5 10.5 M5 19 L19 19",
            "sliders": "M4 7 L20 7 M4 17 L20 17 M9 4.5 L9 9.5 M15 14.5 L15 19.5",
            "wallet": "M3 7 L19 7 L19 19 L3 19 Z M3 7 L14 3.5 L15.5 7 M14 11 L21 11 L21 15 L14 15 Z",
            "send": "M3 11 L21 3 L13 21 L11 13 Z M11 13 L21 3",
            "chat": "M4 5 L20 5 L20 16 L10 16 L6 20 L6 16 L4 16 Z M8 9 L16 9 M8 12 L13 12",
            "rocket": "M12 3 C15 5 16.5 8.5 16 13 L14 16 L10 16 L8 13 C7.5 8.5 9 5 12 3 Z M12 10.5 A1.5 1.5 0 1 0 12 7.49 A1.5 1.5 0 0 0 12 10.5 M8 12.5 L5 16 L8.5 16.5 M16 12.5 L19 16 L15.5 16.5 M10.5 18.5 L12 21 L13.5 18.5",
            "trash": "M4 7 L20 7 M9 7 L9 4 L15 4 L15 7 M6 7 L7 20 L17 20 L18 7 M10 11 L10 16 M14 11 L14 16"
        })

    implicitWidth: 16
    implicitHeight: 16
    visible: name !== ""

    ShapePath {
        strokeColor: icon.color
        strokeWidth: 1.75
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.RoundJoin
        scale: Qt.size(icon.width / 24, icon.height / 24)
        PathSvg {
            path: icon.paths[icon.name] ?? ""
        }
    }
}
