import QtQuick

// A stand-in for the program's main scene.
Window {
    required property QtObject host

    color: "#0C1015"
}
