pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Tavel.Core
import Tavel.Ui
import Tavel.Buying

// The purchases: the two tabs, only the chosen one present, and the question before a new
// purchase with lines is dropped. Each tab is its own view over its own controller.
Item {
    id: screen

    property Session session
    property string section
    property var toasts

    implicitHeight: page.implicitHeight

    PurchasesController {
        id: controller

        session: screen.session
        onNotify: (message, kind) => {
            if (screen.toasts)
                screen.toasts.show(message, kind);
        }
        onTabChanged: screen.showTab()
    }

    function showTab() {
        if (controller.tab === "new")
            tabLoader.setSource("NewPurchaseTab.qml", {
                form: controller.newPurchase
            });
        else if (controller.tab === "history")
            tabLoader.setSource("PurchaseHistoryTab.qml", {
                history: controller.history
            });
    }

    Component.onCompleted: showTab()

    ColumnLayout {
        id: page

        width: parent.width
        spacing: 24

        RowLayout {
            Layout.fillWidth: true
            spacing: 16

            Text {
                Layout.fillWidth: true
                text: qsTr("Purchases")
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 24
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            Row {
                spacing: 8

                Button {
                    objectName: "tabNewPurchase"
                    text: qsTr("New Purchase")
                    variant: controller.tab === "new" ? "primary" : "secondary"
                    onClicked: controller.chooseTab("new")
                }

                Button {
                    objectName: "tabPurchaseHistory"
                    text: qsTr("Purchase History")
                    variant: controller.tab === "history" ? "primary" : "secondary"
                    onClicked: controller.chooseTab("history")
                }
            }
        }

        Loader {
            id: tabLoader

            Layout.fillWidth: true
        }
    }

    Modal {
        objectName: "discardPurchase"
        open: controller.discardOpen
        title: controller.discardTitle
        size: "sm"
        onCloseRequested: controller.keepEditing()

        Text {
            width: parent ? parent.width : implicitWidth
            text: controller.discardText
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBase
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        footer: [
            Button {
                objectName: "keepPurchase"
                text: qsTr("Keep Editing")
                variant: "secondary"
                onClicked: controller.keepEditing()
            },
            Button {
                objectName: "confirmDiscard"
                text: qsTr("Discard")
                variant: "danger-confirm"
                onClicked: controller.confirmDiscard()
            }
        ]
    }
}
