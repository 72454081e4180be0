import QtQuick
import QtQuick.Controls
import Tavel.Core
import Tavel.Ui

// Draws one routed screen; when it fails to build, only this area shows the section error and
// the frame around it stays usable.
Item {
    id: boundary

    required property Session session
    property string section
    // Where the screen sends its toasts (a ToastCenter).
    property var toasts
    // The screen's QML; empty shows the placeholder for screens still to come.
    property url source

    implicitHeight: loader.status === Loader.Error ? error.implicitHeight : loader.implicitHeight

    // Screens take the session, their section name and the toasts.
    function build() {
        const screen = ("" + boundary.source).length > 0 ? boundary.source : "Placeholder.qml"
        loader.setSource(screen, { session: boundary.session, section: boundary.section,
                                   toasts: boundary.toasts })
    }

    onSourceChanged: build()
    onSectionChanged: build()
    Component.onCompleted: build()

    ViewErrors {
        id: viewErrors
    }

    Loader {
        id: loader

        anchors.fill: parent
        visible: status !== Loader.Error
        onStatusChanged: {
            if (status === Loader.Error)
                console.error("[ErrorBoundary]", boundary.section || "unknown", "" + boundary.source,
                              boundary.session.reportable(viewErrors.last))
        }
    }

    SectionError {
        id: error

        objectName: "sectionError"
        anchors.fill: parent
        visible: loader.status === Loader.Error
        section: boundary.section
        onTryAgain: {
            loader.source = ""
            boundary.build()
        }
        onReloadPage: boundary.session.restart(false)
    }
}
