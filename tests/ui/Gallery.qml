import QtQuick
import QtQuick.Layouts
import Tavel.Ui

// Every shared element in its variants, on the theme's background.
Window {
    id: gallery

    property bool showModal: false

    width: 1280
    height: 1180
    visible: true
    color: Theme.bg

    ToastCenter {
        id: toasts
        lifetime: 600000
        Component.onCompleted: {
            show("Sale recorded", "success");
            show("Failed to load products. Please check your connection.", "error");
            show("Enter a quantity greater than zero", "warning");
            show("Sale queued for sync when online");
        }
    }

    component Heading: Text {
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontLarge
        font.weight: Font.DemiBold
    }

    component MoneyCell: Text {
        required property var row
        anchors.right: parent ? parent.right : undefined
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        text: Format.groupedMoney(row.total)
        color: Format.toNumber(row.total) < 0 ? Theme.error : Theme.success
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBase
    }

    Component {
        id: moneyCell
        MoneyCell {}
    }

    Component {
        id: searchIcon
        Rectangle {
            width: 14
            height: 14
            radius: 7
            color: "transparent"
            border.width: 2
            border.color: Theme.textMuted
        }
    }

    ColumnLayout {
        x: 24
        y: 24
        width: gallery.width - 48
        spacing: 14

        Heading { text: "Buttons" }
        Repeater {
            model: ["sm", "md", "lg"]
            delegate: RowLayout {
                required property string modelData
                spacing: 12
                Button { text: "Primary"; size: parent.modelData }
                Button { text: "Secondary"; variant: "secondary"; size: parent.modelData }
                Button { text: "Danger"; variant: "danger"; size: parent.modelData }
                Button { text: "Delete"; variant: "danger-confirm"; size: parent.modelData }
                Button { text: "Ghost"; variant: "ghost"; size: parent.modelData }
                Button { text: "Saving…"; loading: true; size: parent.modelData }
                Button { text: "Disabled"; disabled: true; size: parent.modelData }
                Button { text: "Disabled"; variant: "secondary"; disabled: true; size: parent.modelData }
            }
        }

        Heading { text: "Inputs and choice lists" }
        Row {
            spacing: 16
            Input { width: 220; label: "Email"; placeholderText: "you@shop.in"; hint: "We never share it" }
            Input { width: 220; label: "Quantity"; text: "-3"; error: "Quantity must be positive" }
            Input { width: 220; label: "Search"; placeholderText: "Name, SKU or barcode"; leftIcon: searchIcon }
            Input { width: 180; label: "Password"; text: "secret"; echoMode: TextInput.Password }
            Input { width: 180; label: "Disabled"; text: "Read only"; enabled: false }
        }
        Row {
            spacing: 16
            Select { width: 220; label: "Reason"; placeholder: "Select a reason"; options: [{ value: "damaged", label: "Damaged" }, { value: "expired", label: "Expired" }]; hint: "Why the stock changed" }
            Select { width: 220; label: "Payment mode"; value: "upi"; options: [{ value: "cash", label: "Cash" }, { value: "upi", label: "UPI" }] }
            Select { width: 220; label: "Warehouse"; placeholder: "Choose"; options: []; error: "Choose a warehouse" }
            Select { width: 220; label: "Disabled"; value: "a"; options: [{ value: "a", label: "Main store" }]; enabled: false }
        }

        Heading { text: "Cards and stat cards" }
        RowLayout {
            spacing: 16
            Card { Layout.preferredWidth: 200; Text { text: "default, md"; color: Theme.text; font.family: Theme.fontFamily } }
            Card { Layout.preferredWidth: 200; variant: "raised"; padding: "lg"; Text { text: "raised, lg"; color: Theme.text; font.family: Theme.fontFamily } }
            Card { Layout.preferredWidth: 200; variant: "outlined"; padding: "sm"; Text { text: "outlined, sm"; color: Theme.text; font.family: Theme.fontFamily } }
            Card { Layout.preferredWidth: 200; padding: "none"; Text { text: "padding none"; color: Theme.text; font.family: Theme.fontFamily } }
        }
        RowLayout {
            spacing: 16
            StatCard { Layout.preferredWidth: 260; title: "Revenue"; value: Format.groupedMoney(1234567.5); trend: "up"; trendValue: "12.5%"; subtitle: "vs last month" }
            StatCard { Layout.preferredWidth: 260; title: "Profit margin"; value: Format.percent(8.25); trend: "down"; trendValue: "3.1%" }
            StatCard { Layout.preferredWidth: 260; title: "Orders"; value: "111"; trend: "neutral"; trendValue: "0%"; subtitle: "this week" }
            StatCard { Layout.preferredWidth: 260; title: "Stock value"; value: Format.money(99999.5); trend: "up" }
        }

        Heading { text: "Data tables" }
        RowLayout {
            spacing: 16
            Layout.fillWidth: true
            DataTable {
                Layout.preferredWidth: 620
                Layout.alignment: Qt.AlignTop
                clickable: true
                rowKey: "invoice"
                columns: [
                    { key: "invoice", header: "Invoice", width: 110 },
                    { key: "date", header: "Date" },
                    { key: "qty", header: "Qty", align: "right", numeric: true, width: 70 },
                    { key: "total", header: "Total (₹)", align: "right", width: 150, delegate: moneyCell }
                ]
                rows: [
                    { invoice: "INV-0001", date: Format.date("2026-03-05T09:00:00Z"), qty: Format.quantity(3), total: 1111.1 },
                    { invoice: "INV-0002", date: Format.date("2026-03-06T04:10:00Z"), qty: Format.quantity(2.5), total: 88888.8 },
                    { invoice: "INV-0003", date: Format.date("2026-03-07T11:45:00Z"), qty: Format.quantity("7.000"), total: -1234 },
                    { invoice: "INV-0004", date: Format.dateTime("2026-03-08T09:00:00Z"), qty: Format.quantity(10), total: 1234567.5 }
                ]
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 16
                DataTable {
                    Layout.fillWidth: true
                    compact: true
                    columns: [{ key: "name", header: "Customer" }, { key: "due", header: "Due (₹)", align: "right" }]
                    rows: []
                }
                DataTable {
                    Layout.fillWidth: true
                    loading: true
                    columns: [{ key: "name", header: "Customer" }]
                    rows: [{ name: "hidden while loading" }]
                }
            }
        }
        Text {
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            text: "Format: " + Format.groupedMoney(-1234) + " · " + Format.percent(12.345) + " · " + Format.dateTime("2026-03-05T09:00:00Z") + " · " + Format.numericDate("2026-03-05T09:00:00Z") + " · " + Format.shortTime("2026-03-05T09:00:00Z")
        }
    }

    ToastHost {
        center: toasts
    }

    Modal {
        open: gallery.showModal
        title: "Adjust stock"
        size: "md"
        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 12
            Text { Layout.fillWidth: true; wrapMode: Text.Wrap; text: "Enter the change in stock and why it happened."; color: Theme.textSecondary; font.family: Theme.fontFamily }
            Input { Layout.fillWidth: true; label: "Quantity"; placeholderText: "0" }
            Select { Layout.fillWidth: true; label: "Reason"; placeholder: "Select a reason"; options: [{ value: "damaged", label: "Damaged" }] }
        }
        footer: [
            Button { text: "Cancel"; variant: "secondary" },
            Button { text: "Save" }
        ]
    }
}
