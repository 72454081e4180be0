pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic as QQC
import QtQuick.Layouts
import Tavel.Products
import Tavel.Core
import Tavel.Documents
import Tavel.Selling
import Tavel.Ui

// The point of sale. The controller holds the cart, the rules, the messages and the sale; this
// file lays them out and forwards what the cashier does. Keys: Ctrl+K search, F12 checkout,
// Esc clears the search, else the sale (inside a dialog Esc closes only the dialog), Enter in
// the checkout confirms.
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
        receiptOpen: receipt.controller.open
        onNotify: (message, kind) => screen.toasts?.show(message, kind)
        onSearchFocusRequested: searchInput.focusField()
        onReceiptRequested: record => receipt.openSale(record)
    }

    Component.onCompleted: searchInput.focusField()

    Shortcut {
        sequence: "Ctrl+K"
        enabled: !pos.anyDialogOpen
        onActivated: searchInput.focusField()
    }
    Shortcut {
        sequence: "F12"
        enabled: !pos.anyDialogOpen
        onActivated: pos.openCheckout()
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

            Input {
                id: searchInput

                objectName: "posSearch"
                Layout.fillWidth: true
                z: 2
                accessibleName: qsTr("Search products")
                placeholderText: qsTr("Search by SKU or product name... (Ctrl+K)")
                text: pos.searchText
                onTextEdited: pos.searchText = text
                onAccepted: {
                    if (pos.searchResults.length > 0)
                        pos.addProduct(pos.searchResults[0].id);
                }

                // The matches, over whatever lies below.
                Rectangle {
                    y: parent.height + 4
                    width: parent.width
                    visible: pos.searchResults.length > 0
                    height: results.implicitHeight + 8
                    radius: Theme.radius
                    color: Theme.surfaceRaised
                    border.width: 1
                    border.color: Theme.border

                    Column {
                        id: results

                        x: 4
                        y: 4
                        width: parent.width - 8

                        Repeater {
                            model: pos.searchResults

                            delegate: Rectangle {
                                id: result

                                required property var modelData

                                width: results.width
                                height: 48
                                radius: Theme.radiusSmall
                                color: resultMouse.containsMouse ? Theme.surfaceOverlay : "transparent"
                                Accessible.role: Accessible.Button
                                Accessible.name: modelData.name
                                Accessible.onPressAction: pos.addProduct(result.modelData.id)

                                Column {
                                    anchors.verticalCenter: parent.verticalCenter
                                    x: 10
                                    width: parent.width - 20
                                    spacing: 2

                                    Text {
                                        width: parent.width
                                        text: result.modelData.name
                                        textFormat: Text.PlainText
                                        color: Theme.text
                                        font.family: Theme.fontFamily
                                        font.pixelSize: Theme.fontBase
                                        elide: Text.ElideRight
                                    }
                                    Text {
                                        text: qsTr("SKU: %1").arg(result.modelData.sku) + "   " + qsTr("Stock: %1").arg(result.modelData.stock)
                                        textFormat: Text.PlainText
                                        color: Theme.textMuted
                                        font.family: Theme.fontFamily
                                        font.pixelSize: Theme.fontSmall
                                    }
                                }
                                MouseArea {
                                    id: resultMouse

                                    anchors.fill: parent
                                    hoverEnabled: true
                                    onClicked: pos.addProduct(result.modelData.id)
                                }
                            }
                        }
                    }
                }
            }

            Card {
                Layout.fillWidth: true
                Layout.fillHeight: true
                padding: "md"

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 8

                    // The cart.
                    RowLayout {
                        Layout.fillWidth: true
                        visible: pos.cartCount > 0
                        spacing: 8

                        HeadText { Layout.fillWidth: true; text: qsTr("Product") }
                        HeadText { Layout.preferredWidth: 70; text: qsTr("Qty") }
                        HeadText { Layout.preferredWidth: 96; text: qsTr("Price") }
                        HeadText { Layout.preferredWidth: 90; text: qsTr("Total"); horizontalAlignment: Text.AlignRight }
                        Item { Layout.preferredWidth: 28 }
                    }

                    ListView {
                        id: cartList

                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        visible: pos.cartCount > 0
                        clip: true
                        spacing: 4
                        model: pos.cart
                        boundsBehavior: Flickable.StopAtBounds

                        delegate: Rectangle {
                            id: line

                            required property string lineId
                            required property string name
                            required property string sku
                            required property string gstRate
                            required property int quantity
                            required property string unitPrice
                            required property string lineTotal

                            width: cartList.width
                            height: 52
                            radius: Theme.radiusSmall
                            color: Theme.surfaceRaised

                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 10
                                anchors.rightMargin: 6
                                spacing: 8

                                Column {
                                    Layout.fillWidth: true
                                    spacing: 2

                                    Text {
                                        width: parent.width
                                        text: line.name
                                        textFormat: Text.PlainText
                                        color: Theme.text
                                        font.family: Theme.fontFamily
                                        font.pixelSize: Theme.fontBase
                                        elide: Text.ElideRight
                                    }
                                    Text {
                                        width: parent.width
                                        text: qsTr("%1 | GST: %2%").arg(line.sku).arg(line.gstRate)
                                        textFormat: Text.PlainText
                                        color: Theme.textMuted
                                        font.family: Theme.fontFamily
                                        font.pixelSize: Theme.fontSmall
                                        elide: Text.ElideRight
                                    }
                                }
                                Input {
                                    Layout.preferredWidth: 70
                                    accessibleName: qsTr("Quantity of %1").arg(line.name)
                                    text: line.quantity
                                    horizontalAlignment: TextInput.AlignHCenter
                                    validator: RegularExpressionValidator {
                                        regularExpression: Fields.quantity
                                    }
                                    inputMethodHints: Qt.ImhDigitsOnly
                                    // A refused quantity shows the line's own quantity again.
                                    onTextEdited: {
                                        pos.setLineQuantity(line.lineId, text);
                                        if (text !== "")
                                            text = Qt.binding(() => "" + line.quantity);
                                    }
                                }
                                Input {
                                    objectName: "linePrice"
                                    Layout.preferredWidth: 96
                                    accessibleName: qsTr("Price of %1").arg(line.name)
                                    text: line.unitPrice
                                    horizontalAlignment: TextInput.AlignRight
                                    validator: RegularExpressionValidator {
                                        regularExpression: Fields.money
                                    }
                                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                                    onTextEdited: pos.setLinePrice(line.lineId, text)
                                    onEditingFinished: pos.finishLinePrice(line.lineId)
                                }
                                Text {
                                    Layout.preferredWidth: 90
                                    horizontalAlignment: Text.AlignRight
                                    text: line.lineTotal
                                    color: Theme.text
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontBase
                                    font.weight: Font.Medium
                                }
                                Button {
                                    Layout.preferredWidth: 28
                                    variant: "ghost"
                                    size: "sm"
                                    text: "✕"
                                    accessibleName: qsTr("Remove %1").arg(line.name)
                                    onClicked: pos.removeLine(line.lineId)
                                }
                            }
                        }
                    }

                    // No cart yet: the first products as tiles.
                    Text {
                        visible: pos.cartCount === 0 && pos.productCount > 0
                        text: qsTr("Click a product to add to cart:")
                        color: Theme.textSecondary
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBase
                    }
                    GridLayout {
                        id: tileGrid

                        Layout.fillWidth: true
                        visible: pos.cartCount === 0
                        columns: 3
                        columnSpacing: 10
                        rowSpacing: 10

                        Repeater {
                            model: pos.tiles

                            delegate: Rectangle {
                                id: tile

                                required property var modelData

                                objectName: "posTile"
                                Layout.preferredWidth: (tileGrid.width - 2 * tileGrid.columnSpacing) / 3
                                implicitHeight: 100
                                radius: Theme.radius
                                color: (tileMouse.containsMouse || activeFocus) && !modelData.disabled ? Theme.surfaceOverlay : Theme.surfaceRaised
                                border.width: activeFocus ? 2 : 1
                                border.color: activeFocus ? Theme.focusRing : Theme.border
                                opacity: modelData.disabled ? 0.45 : 1
                                activeFocusOnTab: !modelData.disabled
                                Keys.onReturnPressed: pos.addProduct(tile.modelData.id)
                                Keys.onSpacePressed: pos.addProduct(tile.modelData.id)
                                Accessible.role: Accessible.Button
                                Accessible.name: modelData.name
                                Accessible.onPressAction: pos.addProduct(tile.modelData.id)

                                Column {
                                    x: 12
                                    y: 10
                                    width: parent.width - 24
                                    spacing: 3

                                    Text {
                                        width: parent.width
                                        text: tile.modelData.name
                                        textFormat: Text.PlainText
                                        color: Theme.text
                                        font.family: Theme.fontFamily
                                        font.pixelSize: Theme.fontBase
                                        font.weight: Font.Medium
                                        elide: Text.ElideRight
                                    }
                                    Text {
                                        text: tile.modelData.sku
                                        textFormat: Text.PlainText
                                        color: Theme.textMuted
                                        font.family: Theme.fontFamily
                                        font.pixelSize: Theme.fontSmall
                                    }
                                    Text {
                                        text: qsTr("Stock: %1").arg(tile.modelData.stock)
                                        textFormat: Text.PlainText
                                        color: Theme.textSecondary
                                        font.family: Theme.fontFamily
                                        font.pixelSize: Theme.fontSmall
                                    }
                                    Text {
                                        text: tile.modelData.price
                                        textFormat: Text.PlainText
                                        color: Theme.accentHover
                                        font.family: Theme.fontFamily
                                        font.pixelSize: Theme.fontBase
                                        font.weight: Font.DemiBold
                                    }
                                }
                                MouseArea {
                                    id: tileMouse

                                    anchors.fill: parent
                                    hoverEnabled: true
                                    enabled: !tile.modelData.disabled
                                    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ForbiddenCursor
                                    onClicked: pos.addProduct(tile.modelData.id)
                                }
                            }
                        }
                    }
                    Text {
                        visible: pos.cartCount === 0 && pos.tilesNote !== ""
                        text: pos.tilesNote
                        color: Theme.textMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                    }
                    Item {
                        Layout.fillHeight: true
                        visible: pos.cartCount === 0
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

            Card {
                Layout.fillWidth: true
                padding: "sm"

                ColumnLayout {
                    width: parent.width
                    spacing: 8

                    RowLayout {
                        Layout.fillWidth: true

                        CardTitle { Layout.fillWidth: true; text: qsTr("Customer") }
                        Button {
                            objectName: "posCustomerSelect"
                            visible: pos.customers.length > 0
                            size: "sm"
                            variant: "secondary"
                            text: pos.hasCustomer ? qsTr("Change") : qsTr("Select")
                            onClicked: pos.pickerOpen = true
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        visible: pos.hasCustomer

                        Column {
                            Layout.fillWidth: true
                            spacing: 2

                            Text {
                                width: parent.width
                                text: pos.customerName
                                textFormat: Text.PlainText
                                color: Theme.text
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontBase
                                font.weight: Font.Medium
                                elide: Text.ElideRight
                            }
                            Text {
                                visible: pos.customerPhone !== ""
                                text: pos.customerPhone
                                textFormat: Text.PlainText
                                color: Theme.textMuted
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSmall
                            }
                        }
                        Button {
                            size: "sm"
                            variant: "ghost"
                            text: qsTr("Clear")
                            onClicked: pos.chooseCustomer(-1)
                        }
                    }
                    Input {
                        Layout.fillWidth: true
                        visible: !pos.hasCustomer
                        label: qsTr("Customer name *")
                        text: pos.walkInName
                        onTextEdited: pos.walkInName = text
                    }
                    Input {
                        Layout.fillWidth: true
                        visible: !pos.hasCustomer
                        label: qsTr("Phone number *")
                        inputMethodHints: Qt.ImhDialableCharactersOnly
                        text: pos.walkInPhone
                        onTextEdited: pos.walkInPhone = text
                    }
                    Input {
                        Layout.fillWidth: true
                        visible: !pos.hasCustomer
                        label: qsTr("Age (optional)")
                        validator: RegularExpressionValidator {
                            regularExpression: Fields.age
                        }
                        inputMethodHints: Qt.ImhDigitsOnly
                        text: pos.walkInAge
                        onTextEdited: pos.walkInAge = text
                    }
                }
            }

            Card {
                Layout.fillWidth: true
                padding: "sm"

                Select {
                    width: parent.width
                    label: qsTr("Payment Method")
                    options: pos.paymentMethods
                    value: pos.paymentMethod
                    onActivated: value => pos.paymentMethod = value
                }
            }

            Card {
                Layout.fillWidth: true
                padding: "sm"

                RowLayout {
                    width: parent.width

                    Column {
                        Layout.fillWidth: true
                        spacing: 2

                        CardTitle { text: qsTr("Scanner") }
                        Text {
                            text: pos.scannerStatus
                            color: Theme.toneColor(pos.scannerTone)
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSmall
                        }
                    }
                    QQC.CheckBox {
                        id: autoBox

                        text: qsTr("Auto")
                        checked: pos.autoCheckout
                        onToggled: pos.autoCheckout = checked
                        Accessible.name: text
                        indicator: Rectangle {
                            x: autoBox.leftPadding
                            y: (autoBox.height - height) / 2
                            implicitWidth: 18
                            implicitHeight: 18
                            radius: Theme.radiusSmall
                            color: autoBox.checked ? Theme.accent : Theme.surface
                            border.width: autoBox.visualFocus ? 2 : 1
                            border.color: autoBox.visualFocus ? Theme.focusRing : Theme.border

                            Text {
                                anchors.centerIn: parent
                                visible: autoBox.checked
                                text: "✓"
                                color: Theme.white
                                font.pixelSize: 12
                                font.weight: Font.Bold
                            }
                        }
                        contentItem: Text {
                            leftPadding: autoBox.indicator.width + autoBox.spacing
                            text: autoBox.text
                            color: Theme.text
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBase
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }
            }

            Card {
                Layout.fillWidth: true
                padding: "sm"

                ColumnLayout {
                    width: parent.width
                    spacing: 6

                    AmountRow { label: qsTr("Subtotal"); amount: pos.subtotal }
                    AmountRow { label: qsTr("GST"); amount: pos.gstTotal }
                    RowLayout {
                        Layout.fillWidth: true

                        Text {
                            Layout.fillWidth: true
                            text: qsTr("Discount")
                            color: Theme.textSecondary
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBase
                        }
                        Text {
                            text: "-"
                            color: Theme.textSecondary
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBase
                        }
                        Input {
                            Layout.preferredWidth: 100
                            accessibleName: qsTr("Discount")
                            placeholderText: "0"
                            horizontalAlignment: TextInput.AlignRight
                            validator: RegularExpressionValidator {
                                regularExpression: Fields.money
                            }
                            inputMethodHints: Qt.ImhFormattedNumbersOnly
                            text: pos.discountText
                            onTextEdited: pos.discountText = text
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: Theme.border
                    }
                    RowLayout {
                        Layout.fillWidth: true

                        Text {
                            Layout.fillWidth: true
                            text: qsTr("Total")
                            color: Theme.text
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontLarge
                            font.weight: Font.DemiBold
                        }
                        Text {
                            objectName: "posTotal"
                            text: pos.total
                            color: Theme.text
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontStat
                            font.weight: Font.Bold
                        }
                    }
                }
            }

            Button {
                objectName: "posCheckout"
                Layout.fillWidth: true
                size: "lg"
                text: qsTr("Checkout (F12)")
                disabled: pos.cartCount === 0
                onClicked: pos.openCheckout()
            }
            Button {
                Layout.fillWidth: true
                variant: "secondary"
                text: qsTr("Clear (Esc)")
                disabled: pos.saving
                onClicked: pos.requestClear()
            }
            Item {
                Layout.fillHeight: true
            }
        }
    }

    // Customer picker.
    Modal {
        open: pos.pickerOpen
        title: qsTr("Select Customer")
        size: "sm"
        onCloseRequested: pos.pickerOpen = false

        Column {
            width: parent.width
            spacing: 4

            PickerRow {
                title: qsTr("Walk-in Customer")
                onChosen: pos.chooseCustomer(-1)
            }
            Repeater {
                model: pos.customers

                delegate: PickerRow {
                    required property var modelData
                    required property int index

                    objectName: "posCustomer"
                    title: modelData.name
                    detail: modelData.phone ?? ""
                    onChosen: pos.chooseCustomer(index)
                }
            }
        }
    }

    // Checkout.
    Modal {
        id: checkout

        open: pos.checkoutOpen
        title: qsTr("Checkout")
        size: "sm"
        onCloseRequested: pos.closeCheckout()
        onShowingChanged: {
            if (showing) {
                received.focusField();
                received.selectAll();
            }
        }

        footer: [
            Button {
                objectName: "confirmSale"
                text: pos.confirmText
                loading: pos.saving
                disabled: pos.saving
                onClicked: pos.confirm()
            }
        ]

        ColumnLayout {
            width: parent.width
            spacing: 14

            Text {
                Layout.alignment: Qt.AlignHCenter
                text: pos.total
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 32
                font.weight: Font.Bold
            }

            Input {
                id: received

                objectName: "amountReceived"
                Layout.fillWidth: true
                label: qsTr("Amount Received")
                validator: RegularExpressionValidator {
                    regularExpression: Fields.money
                }
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                text: pos.receivedText
                onTextEdited: pos.receivedText = text
                onAccepted: pos.confirm()
                field.onActiveFocusChanged: {
                    if (field.activeFocus)
                        field.selectAll();
                }
            }

            Flow {
                Layout.fillWidth: true
                spacing: 8

                Repeater {
                    model: pos.quickAmounts

                    delegate: Button {
                        required property var modelData

                        size: "sm"
                        variant: "secondary"
                        text: modelData.label
                        onClicked: pos.receivedText = modelData.value
                    }
                }
            }

            Rectangle {
                id: statusBox

                Layout.fillWidth: true
                implicitHeight: statusColumn.implicitHeight + 20
                radius: Theme.radius
                color: Theme.surfaceRaised
                border.width: 1
                border.color: Theme.border


                ColumnLayout {
                    id: statusColumn

                    x: 12
                    y: 10
                    width: parent.width - 24
                    spacing: 8

                    RowLayout {
                        Layout.fillWidth: true

                        Text {
                            Layout.fillWidth: true
                            text: pos.statusHeadline
                            color: Theme.textSecondary
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBase
                        }
                        Text {
                            text: pos.statusFigure
                            color: Theme.toneColor(pos.statusTone)
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontLarge
                            font.weight: Font.Bold
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true

                        Text {
                            Layout.fillWidth: true
                            text: qsTr("Status")
                            color: Theme.textSecondary
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSmall
                        }
                        Rectangle {
                            implicitWidth: badgeText.implicitWidth + 16
                            implicitHeight: badgeText.implicitHeight + 6
                            radius: height / 2
                            color: Theme.toneBackground(pos.statusBadgeTone)

                            Text {
                                id: badgeText

                                anchors.centerIn: parent
                                text: pos.statusBadge
                                color: Theme.toneColor(pos.statusBadgeTone)
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSmall
                                font.weight: Font.DemiBold
                            }
                        }
                    }
                }
            }

            Text {
                text: qsTr("Payment Method")
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
                font.weight: Font.Medium
                font.capitalization: Font.AllUppercase
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 6

                Repeater {
                    model: pos.checkoutMethods

                    delegate: Rectangle {
                        id: methodButton

                        required property var modelData
                        readonly property bool chosen: pos.paymentMethod === modelData.value

                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        implicitHeight: 58
                        radius: Theme.radius
                        color: chosen ? Theme.accentBg : Theme.surfaceRaised
                        border.width: chosen ? 2 : 1
                        border.color: chosen ? Theme.accent : Theme.border
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: modelData.label
                        Accessible.checked: chosen
                        Accessible.onPressAction: pos.paymentMethod = modelData.value

                        Column {
                            anchors.centerIn: parent
                            spacing: 2

                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: methodButton.modelData.icon
                                font.pixelSize: 18
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: methodButton.modelData.label
                                color: methodButton.chosen ? Theme.text : Theme.textSecondary
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSmall
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: pos.paymentMethod = methodButton.modelData.value
                        }
                    }
                }
            }
        }
    }

    // Asked before a cart of more than one line is thrown away: Enter clears, Esc keeps it.
    Modal {
        objectName: "clearConfirm"
        open: pos.clearConfirmOpen
        title: pos.clearConfirmTitle
        size: "sm"
        onCloseRequested: pos.keepCart()

        footer: [
            Button {
                variant: "secondary"
                text: pos.keepCartButton
                onClicked: pos.keepCart()
            },
            Button {
                variant: "danger-confirm"
                text: pos.clearConfirmButton
                onClicked: pos.confirmClear()
            }
        ]

        Text {
            width: parent.width
            text: pos.clearConfirmText
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBase
            wrapMode: Text.Wrap
        }
        Shortcut {
            sequences: ["Return", "Enter"]
            enabled: pos.clearConfirmOpen
            onActivated: pos.confirmClear()
        }
    }

    ProductForm {
        controller: pos.quickForm
        toasts: screen.toasts
        onCloseRequested: pos.quickForm.open = false
    }

    ReceiptDialog {
        id: receipt

        session: screen.session
        toasts: screen.toasts
        screenName: "pos"
        onClosed: pos.reset()
    }

    component HeadText: Text {
        color: Theme.textMuted
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSmall
        font.weight: Font.Medium
        font.capitalization: Font.AllUppercase
    }

    component CardTitle: Text {
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontLarge
        font.weight: Font.DemiBold
    }

    component AmountRow: RowLayout {
        property string label
        property string amount

        Layout.fillWidth: true

        Text {
            Layout.fillWidth: true
            text: parent.label
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBase
        }
        Text {
            text: parent.amount
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBase
        }
    }

    component PickerRow: Rectangle {
        id: pickerRow

        property string title
        property string detail

        signal chosen

        width: parent ? parent.width : 0
        height: 48
        radius: Theme.radiusSmall
        color: pickerMouse.containsMouse || activeFocus ? Theme.surfaceOverlay : Theme.surfaceRaised
        border.width: activeFocus ? 2 : 0
        border.color: Theme.focusRing
        activeFocusOnTab: true
        Keys.onReturnPressed: pickerRow.chosen()
        Keys.onEnterPressed: pickerRow.chosen()
        Keys.onSpacePressed: pickerRow.chosen()
        Accessible.role: Accessible.Button
        Accessible.name: title
        Accessible.onPressAction: pickerRow.chosen()

        Column {
            anchors.verticalCenter: parent.verticalCenter
            x: 12
            width: parent.width - 24
            spacing: 2

            Text {
                width: parent.width
                text: pickerRow.title
                textFormat: Text.PlainText
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBase
                elide: Text.ElideRight
            }
            Text {
                visible: pickerRow.detail !== ""
                text: pickerRow.detail
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
            }
        }
        MouseArea {
            id: pickerMouse

            anchors.fill: parent
            hoverEnabled: true
            onClicked: pickerRow.chosen()
        }
    }
}
