pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic as QQC
import QtQuick.Layouts
import Tavel.Products
import Tavel.Core
import Tavel.Ui

// The product form dialog. Its controller holds the record, the rules and the call; the caller
// opens it through `controller.open` and closes it on closeRequested() and after
// controller.created().
//
//   ProductFormController { id: form; session: root.session; mode: "quick" }
//   ProductForm { controller: form; toasts: root.toasts; onCloseRequested: form.open = false }
Modal {
    id: root

    required property ProductFormController controller
    // Where the form's toasts go (a ToastCenter).
    property var toasts

    open: controller.open
    title: controller.title
    size: "md"
    Connections {
        target: root.controller
        function onFocusRequested(field: string) {
            if (field === "name")
                nameInput.focusField();
            else
                barcodeInput.focusField();
        }
        function onNotify(message: string, kind: string) {
            root.toasts?.show(message, kind);
        }
    }

    footer: [
        Button {
            text: qsTr("Cancel")
            variant: "secondary"
            disabled: root.controller.saving
            onClicked: root.closeRequested()
        },
        Button {
            objectName: "productFormConfirm"
            text: root.controller.confirmText
            loading: root.controller.saving
            onClicked: root.controller.submit()
        }
    ]

    ColumnLayout {
        width: parent.width
        spacing: 14

        // Barcode: filled by the scanner while the form is open, or typed.
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6

            RowLayout {
                spacing: 8

                FieldLabel {
                    text: qsTr("Barcode")
                }
                Rectangle {
                    visible: root.controller.barcode !== ""
                    implicitWidth: badge.implicitWidth + 12
                    implicitHeight: badge.implicitHeight + 4
                    radius: Theme.radiusSmall
                    color: Theme.successBg

                    Text {
                        id: badge

                        anchors.centerIn: parent
                        text: qsTr("Scanned ✓")
                        color: Theme.success
                        font.family: Theme.fontFamily
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                Input {
                    id: barcodeInput

                    objectName: "barcodeField"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    accessibleName: qsTr("Barcode")
                    placeholderText: qsTr("Scan barcode or type manually")
                    hint: qsTr("Scanner will auto-fill this field")
                    text: root.controller.barcode
                    highlighted: text !== ""
                    field.font.family: text !== "" ? Theme.fontMono : Theme.fontFamily
                    onTextEdited: root.controller.barcode = text
                }
                Button {
                    Layout.alignment: Qt.AlignTop
                    visible: root.controller.barcode !== ""
                    text: qsTr("Clear")
                    variant: "secondary"
                    onClicked: {
                        root.controller.barcode = "";
                        barcodeInput.focusField();
                    }
                }
            }
        }

        Input {
            Layout.fillWidth: true
            label: qsTr("SKU *")
            placeholderText: qsTr("e.g. PRD-001")
            text: root.controller.sku
            onTextEdited: root.controller.sku = text
        }

        Input {
            id: nameInput

            objectName: "nameField"
            Layout.fillWidth: true
            label: qsTr("Product Name *")
            placeholderText: qsTr("Product name")
            text: root.controller.name
            onTextEdited: root.controller.name = text
        }

        Select {
            Layout.fillWidth: true
            visible: !root.controller.quick
            label: qsTr("Unit")
            options: root.controller.units
            value: root.controller.unit
            onActivated: value => root.controller.unit = value
        }

        GridLayout {
            Layout.fillWidth: true
            columns: root.controller.quick ? 1 : 2
            columnSpacing: 12

            Input {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                visible: !root.controller.quick
                label: qsTr("Cost Price (excl. GST)")
                placeholderText: "0.00"
                validator: RegularExpressionValidator {
                    regularExpression: Fields.money
                }
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                text: root.controller.costPrice
                onTextEdited: root.controller.costPrice = text
            }
            Input {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: qsTr("Selling Price")
                placeholderText: "0.00"
                validator: RegularExpressionValidator {
                    regularExpression: Fields.money
                }
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                text: root.controller.sellingPrice
                onTextEdited: root.controller.sellingPrice = text
            }
        }

        Select {
            Layout.fillWidth: true
            label: qsTr("GST Rate")
            options: root.controller.gstSlabs
            value: root.controller.gstRate
            onActivated: value => root.controller.gstRate = value
        }

        Input {
            Layout.fillWidth: true
            visible: !root.controller.quick
            label: qsTr("HSN Code (optional)")
            placeholderText: qsTr("e.g. 6403")
            maximumLength: 8
            text: root.controller.hsnCode
            onTextEdited: root.controller.hsnCode = text
        }

        Input {
            Layout.fillWidth: true
            label: root.controller.initialStockLabel
            placeholderText: root.controller.initialStockPlaceholder
            validator: RegularExpressionValidator {
                regularExpression: Fields.wholeNumber
            }
            inputMethodHints: Qt.ImhDigitsOnly
            text: root.controller.initialStock
            onTextEdited: root.controller.initialStock = text
        }

        // Opening stock bought with GST: its tax can be claimed as input tax credit.
        Rectangle {
            Layout.fillWidth: true
            visible: root.controller.creditShown
            implicitHeight: credit.implicitHeight + 24
            radius: Theme.radius
            color: Theme.surfaceRaised
            border.width: 1
            border.color: root.controller.claimItc ? Theme.accentMuted : Theme.border

            ColumnLayout {
                id: credit

                x: 12
                y: 12
                width: parent.width - 24
                spacing: 10

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2

                        Text {
                            Layout.fillWidth: true
                            text: qsTr("Did you pay GST on this stock?")
                            color: Theme.text
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBase
                            font.weight: Font.Medium
                            wrapMode: Text.Wrap
                        }
                        Text {
                            Layout.fillWidth: true
                            text: qsTr("Register ₹%1 as Input Tax Credit").arg(root.controller.creditAmount)
                            color: Theme.textSecondary
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSmall
                            wrapMode: Text.Wrap
                        }
                    }
                    QQC.Switch {
                        id: claimSwitch

                        checked: root.controller.claimItc
                        onToggled: root.controller.claimItc = checked
                        Accessible.name: qsTr("Did you pay GST on this stock?")
                        indicator: Rectangle {
                            implicitWidth: 40
                            implicitHeight: 22
                            x: claimSwitch.leftPadding
                            y: (claimSwitch.height - height) / 2
                            radius: height / 2
                            color: claimSwitch.checked ? Theme.accent : Theme.surfaceOverlay
                            border.width: claimSwitch.visualFocus ? 2 : 1
                            border.color: claimSwitch.visualFocus ? Theme.focusRing : Theme.border

                            Rectangle {
                                x: claimSwitch.checked ? parent.width - width - 3 : 3
                                anchors.verticalCenter: parent.verticalCenter
                                width: 16
                                height: 16
                                radius: 8
                                color: Theme.white

                                Behavior on x {
                                    NumberAnimation {
                                        duration: 120
                                    }
                                }
                            }
                        }
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    visible: root.controller.claimItc
                    implicitHeight: 36
                    radius: Theme.radiusSmall
                    color: Theme.accentBg

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10

                        Text {
                            Layout.fillWidth: true
                            text: qsTr("ITC to be registered")
                            color: Theme.textSecondary
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSmall
                        }
                        Text {
                            text: root.controller.creditAmount
                            color: Theme.accentHover
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBase
                            font.weight: Font.DemiBold
                        }
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    visible: root.controller.claimItc
                    spacing: 6

                    FieldLabel {
                        text: qsTr("Purchase Date")
                        aside: qsTr("(when you bought this stock)")
                    }
                    Input {
                        Layout.fillWidth: true
                        accessibleName: qsTr("Purchase Date")
                        placeholderText: "YYYY-MM-DD"
                        hint: qsTr("Latest: %1").arg(root.controller.maxDate)
                        error: root.controller.openingStockDateError
                        validator: RegularExpressionValidator {
                            regularExpression: Fields.date
                        }
                        text: root.controller.openingStockDate
                        onTextEdited: root.controller.openingStockDate = text
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    visible: root.controller.claimItc
                    spacing: 6

                    FieldLabel {
                        text: qsTr("Supplier Invoice No.")
                        aside: qsTr("(optional)")
                    }
                    Input {
                        Layout.fillWidth: true
                        accessibleName: qsTr("Supplier Invoice No.")
                        placeholderText: qsTr("e.g. INV-2025-001")
                        text: root.controller.openingInvoiceNo
                        onTextEdited: root.controller.openingInvoiceNo = text
                    }
                }

                Text {
                    Layout.fillWidth: true
                    visible: root.controller.claimItc
                    text: qsTr("Creates an opening balance purchase record so GST already paid to your supplier is credited against future liability.")
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                    wrapMode: Text.Wrap
                }
            }
        }

        Text {
            Layout.fillWidth: true
            visible: root.controller.quick
            text: qsTr("Product will be added to cart immediately. You can complete HSN code, cost price, and other details later from Inventory.")
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            wrapMode: Text.Wrap
        }
    }

    // A field's label in the form's style, with an optional muted aside after it.
    component FieldLabel: Row {
        property alias text: label.text
        property alias aside: asideText.text

        spacing: 6

        Text {
            id: label

            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            font.weight: Font.Medium
            font.capitalization: Font.AllUppercase
            font.letterSpacing: 0.5
        }
        Text {
            id: asideText

            visible: text !== ""
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
        }
    }
}
