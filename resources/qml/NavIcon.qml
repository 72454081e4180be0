import QtQuick
import QtQuick.Shapes

// The line icons of the sidebar, drawn in a 24 × 24 box.
Shape {
    id: icon

    property string name
    property color color

    readonly property var paths: ({
        "cart": "M3 4 L5.5 4 L8 15 L18 15 L20 7 L6.5 7 M9 19.5 A1 1 0 1 0 9 19.49 M17 19.5 A1 1 0 1 0 17 19.49",
        "receipt": "M6 3 L18 3 L18 21 L15 19 L12 21 L9 19 L6 21 Z M9 8 L15 8 M9 12 L15 12",
        "box": "M3 7.5 L12 3 L21 7.5 L21 16.5 L12 21 L3 16.5 Z M3 7.5 L12 12 L21 7.5 M12 12 L12 21",
        "truck": "M2 6 L14 6 L14 16 L2 16 Z M14 10 L18 10 L21 13 L21 16 L14 16 M6 18.5 A1.5 1.5 0 1 0 6 18.49 M17 18.5 A1.5 1.5 0 1 0 17 18.49",
        "people": "M9 11 A3.5 3.5 0 1 0 9 10.99 M2.5 20 C2.5 15.5 15.5 15.5 15.5 20 M16 4.5 A3 3 0 0 1 16 11 M18 14.5 C20.5 15.5 21.5 17.5 21.5 20",
        "undo": "M9 5 L4 10 L9 15 M4 10 L15 10 A5 5 0 0 1 15 20 L11 20",
        "warehouse": "M3 21 L3 9 L12 4 L21 9 L21 21 M7 21 L7 13 L17 13 L17 21 M7 17 L17 17",
        "layers": "M12 3 L21 8 L12 13 L3 8 Z M3 12.5 L12 17.5 L21 12.5 M3 16.5 L12 21.5 L21 16.5",
        "wallet": "M3 6 L19 6 L19 19 L3 19 Z M3 6 L16 3 L16 6 M15 12.5 L21 12.5 L21 15.5 L15 15.5 Z",
        "bank": "M3 9 L12 4 L21 9 Z M5 9 L5 17 M9.5 9 L9.5 17 M14.5 9 L14.5 17 M19 9 L19 17 M3 20 L21 20",
        "badge": "M4 5 L20 5 L20 20 L4 20 Z M12 12 A2.5 2.5 0 1 0 12 11.99 M7.5 17.5 C8.5 14.5 15.5 14.5 16.5 17.5 M9.5 5 L9.5 3 L14.5 3 L14.5 5",
        "chart": "M4 20 L20 20 M7 16 L7 11 M12 16 L12 6 M17 16 L17 9",
        "spark": "M12 3 L14 10 L21 12 L14 14 L12 21 L10 14 L3 12 L10 10 Z",
        "plug": "M9 3 L9 8 M15 3 L15 8 M6 8 L18 8 L18 12 A6 6 0 0 1 6 12 Z M12 18 L12 21",
        "team": "M12 8 A3 3 0 1 0 12 7.99 M6 20 C6 14.5 18 14.5 18 20 M5 9.5 A2 2 0 1 0 5 9.49 M19 9.5 A2 2 0 1 0 19 9.49 M2 17 C2 14 4 13 6 13.5 M22 17 C22 14 20 13 18 13.5",
        "settings": "M12 15 A3 3 0 1 0 12 14.99 M12 2.5 L12 5 M12 19 L12 21.5 M2.5 12 L5 12 M19 12 L21.5 12 M5.3 5.3 L7.1 7.1 M16.9 16.9 L18.7 18.7 M5.3 18.7 L7.1 16.9 M16.9 7.1 L18.7 5.3",
        "signout": "M9 21 L5 21 L5 3 L9 3 M16 17 L21 12 L16 7 M21 12 L9 12",
        "warning": "M12 3.5 L21.5 20 L2.5 20 Z M12 9.5 L12 14 M12 17 L12 17.01",
        "sync": "M4 12 A8 8 0 0 1 18 6.5 M18 3 L18 6.5 L14.5 6.5 M20 12 A8 8 0 0 1 6 17.5 M6 21 L6 17.5 L9.5 17.5"
    })

    implicitWidth: 16
    implicitHeight: 16

    ShapePath {
        strokeColor: icon.color
        strokeWidth: 1.75
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.RoundJoin
        scale: Qt.size(icon.width / 24, icon.height / 24)
        PathSvg { path: icon.paths[icon.name] ?? "" }
    }
}
