pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Tavel.Products
import Tavel.Core
import Tavel.Documents
import Tavel.Selling
import Tavel.Ui

// The point of sale. Its controllers hold the cart, the rules, the messages and the sale; this
// file lays out the panels and dialogs that show them and forwards the screen's keys: Ctrl+K
// search, F12 checkout, Esc clears the search, else the sale (inside a dialog Esc closes only
// the dialog), Enter in the checkout confirms.
Item {
    id: screen

    property Session session
    property string section
    property var toasts

    implicitWidth: 1000
    implicitHeight: 640

    PosController {
        id: pos

        session: screen.session
        onNotify: (message, kind) => screen.toasts?.show(message, kind)
        onSearchFocusRequested: searchField.focusField()
    }

    Component.onCompleted: searchField.focusField()

    // Writes the frame that shows each cart change when TAVEL_LOG_CART_FRAMES asks (timing runs).
    CartFrameLog {
        cart: pos.cart
        window: screen.Window.window
    }

    Shortcut {
        sequence: "Ctrl+K"
        enabled: !pos.anyDialogOpen
        onActivated: searchField.focusField()
    }
    Shortcut {
        sequence: "F12"
        enabled: !pos.anyDialogOpen
        onActivated: pos.checkout.open()
    }
    Shortcut {
        sequence: "Esc"
        enabled: !pos.anyDialogOpen
        onActivated: pos.escapePressed()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 20

        // Left: offline banner, search, cart or tiles.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 12

            Rectangle {
                Layout.fillWidth: true
                visible: !screen.session.store.isOnline
                implicitHeight: 40
                radius: Theme.radius
                color: Theme.warningBg
                border.width: 1
                border.color: Theme.warning

                Text {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    verticalAlignment: Text.AlignVCenter
                    text: qsTr("Offline — sales will sync when reconnected.")
                    color: Theme.warning
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBase
                    font.weight: Font.Medium
                }
            }

            PosSearchField {
                id: searchField

                Layout.fillWidth: true
                z: 2
                controller: pos
            }

            Card {
                Layout.fillWidth: true
                Layout.fillHeight: true
                padding: "md"

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 8

                    PosCartLines {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        visible: pos.cart.count > 0
                        cart: pos.cart
                    }
                    PosTiles {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        visible: pos.cart.count === 0
                        controller: pos
                    }
                }
            }
        }

        // Right: customer, payment method, scanner, totals, actions.
        ColumnLayout {
            Layout.preferredWidth: 340
            Layout.maximumWidth: 340
            Layout.fillHeight: true
            spacing: 12

            PosCustomerCard {
                Layout.fillWidth: true
                customer: pos.customer
            }

            Card {
                Layout.fillWidth: true
                padding: "sm"

                Select {
                    width: parent.width
                    label: qsTr("Payment Method")
                    options: pos.cart.paymentMethods
                    value: pos.cart.paymentMethod
                    onActivated: value => pos.cart.paymentMethod = value
                }
            }

            PosScannerCard {
                Layout.fillWidth: true
                scanner: pos.scanner
                receipt: pos.checkout.receipt
            }

            PosTotalsCard {
                Layout.fillWidth: true
                cart: pos.cart
            }

            Button {
                objectName: "posCheckout"
                Layout.fillWidth: true
                size: "lg"
                text: qsTr("Checkout (F12)")
                disabled: pos.cart.count === 0
                onClicked: pos.checkout.open()
            }
            Button {
                Layout.fillWidth: true
                variant: "secondary"
                text: qsTr("Clear (Esc)")
                disabled: pos.checkout.saving
                onClicked: pos.requestClear()
            }
            Item {
                Layout.fillHeight: true
            }
        }
    }

    PosCustomerPicker {
        customer: pos.customer
    }

    PosCheckoutDialog {
        checkout: pos.checkout
        cart: pos.cart
    }

    PosClearConfirm {
        controller: pos
    }

    ProductForm {
        controller: pos.quickForm
        toasts: screen.toasts
        onCloseRequested: pos.quickForm.open = false
    }

    // Opened by the checkout on each sale the back end took; closing it starts the next sale.
    ReceiptDialog {
        controller: pos.checkout.receipt
        toasts: screen.toasts
    }
}
