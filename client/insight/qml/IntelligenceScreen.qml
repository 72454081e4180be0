pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtCharts
import Tavel.Core
import Tavel.Ui
import Tavel.Insight

// Business intelligence: the four analyses of the last 30 days as cards, tables and charts,
// and the assistant's tab. Everything shown comes from the controllers.
Item {
    id: screen

    property Session session
    property string section
    property var toasts

    readonly property var profit: controller.profit
    readonly property var health: controller.inventory
    readonly property var reorder: controller.reorder
    readonly property var demand: controller.demand
    readonly property bool onChat: controller.tab === "chat"

    implicitHeight: page.implicitHeight

    function toneColor(tone: string): color {
        if (tone === "success")
            return Theme.success;
        if (tone === "warning")
            return Theme.warning;
        if (tone === "error")
            return Theme.error;
        if (tone === "muted")
            return Theme.textMuted;
        return Theme.text;
    }

    function toneBackground(tone: string): color {
        if (tone === "success")
            return Theme.successBg;
        if (tone === "warning")
            return Theme.warningBg;
        if (tone === "error")
            return Theme.errorBg;
        return Theme.surfaceRaised;
    }

    IntelligenceController {
        id: controller

        session: screen.session
        onNotify: (message, kind) => {
            if (screen.toasts)
                screen.toasts.show(message, kind);
        }
        onTabChanged: {
            if (tab === "chat")
                assistant.opened();
        }
    }

    AssistantController {
        id: assistant

        session: screen.session
        onNotify: (message, kind) => {
            if (screen.toasts)
                screen.toasts.show(message, kind);
        }
    }

    component Heading: Text {
        textFormat: Text.PlainText
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontLarge
        font.weight: Font.DemiBold
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    component Note: Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBase
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    // UP: an upward chevron in the success colour; DOWN: downward in the error colour; anything
    // else a muted bar.
    component DirectionMark: Item {
        id: mark

        property string direction
        property real size: 16

        implicitWidth: size
        implicitHeight: size
        Accessible.role: Accessible.Graphic
        Accessible.name: direction === "UP" ? qsTr("Up") : (direction === "DOWN" ? qsTr("Down") : qsTr("Flat"))

        Chevron {
            anchors.centerIn: parent
            visible: mark.direction === "UP" || mark.direction === "DOWN"
            up: mark.direction === "UP"
            size: mark.size
            color: mark.direction === "UP" ? Theme.success : Theme.error
        }

        Rectangle {
            anchors.centerIn: parent
            visible: mark.direction !== "UP" && mark.direction !== "DOWN"
            width: mark.size
            height: Math.max(2, mark.size / 6)
            radius: height / 2
            color: Theme.textMuted
        }
    }

    // Label and value boxes in a row.
    component Boxes: RowLayout {
        id: boxes

        property var items: []

        Layout.fillWidth: true
        spacing: 12

        Repeater {
            model: boxes.items

            Rectangle {
                id: boxItem

                required property var modelData

                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: boxColumn.implicitHeight + 24
                radius: 6
                color: Theme.surfaceRaised
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData.label + ": " + modelData.value

                Column {
                    id: boxColumn

                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.margins: 12
                    spacing: 4

                    Text {
                        width: parent.width
                        text: boxItem.modelData.label
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                        elide: Text.ElideRight
                    }

                    Text {
                        width: parent.width
                        text: boxItem.modelData.value
                        textFormat: Text.PlainText
                        color: boxItem.modelData.tone === "error" ? Theme.error : Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontLarge
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    component Cards: RowLayout {
        id: cards

        property var items: []

        Layout.fillWidth: true
        spacing: 16

        Repeater {
            model: cards.items

            StatCard {
                required property var modelData

                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                title: modelData.title
                value: modelData.value
                trend: modelData.trend ?? ""
                trendValue: modelData.trendValue ?? ""
            }
        }
    }

    component Empty: Card {
        property alias text: emptyNote.text

        Layout.fillWidth: true

        Note {
            id: emptyNote

            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            color: Theme.textMuted
        }
    }

    // A footer panel: the confidence badge and a note.
    component Footer: Card {
        id: footer

        property var badge: ({})
        property string note

        Layout.fillWidth: true

        RowLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 12

            ToneBadge {
                text: footer.badge.text ?? ""
                tone: footer.badge.tone ?? ""
            }

            Note {
                text: footer.note
                color: Theme.textMuted
            }
        }
    }

    ColumnLayout {
        id: page

        width: parent.width
        spacing: 20

        RowLayout {
            Layout.fillWidth: true
            spacing: 16

            Text {
                Layout.fillWidth: true
                text: qsTr("Intelligence")
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 24
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            Button {
                objectName: "refreshIntelligence"
                visible: !screen.onChat
                text: qsTr("Refresh")
                icon: "refresh"
                variant: "secondary"
                onClicked: controller.refresh()
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 8

            Repeater {
                model: controller.tabs

                Button {
                    required property var modelData

                    objectName: "tab_" + modelData.value
                    text: modelData.label
                    variant: controller.tab === modelData.value ? "primary" : "secondary"
                    onClicked: controller.tab = modelData.value
                }
            }
        }

        Spinner {
            objectName: "intelligenceSpinner"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 40
            visible: controller.loading && !screen.onChat
        }

        // Profit
        ColumnLayout {
            Layout.fillWidth: true
            visible: controller.tab === "profit" && !controller.loading
            spacing: 16

            Empty {
                visible: !screen.profit.cards
                text: qsTr("No profit data available. Make some sales to see analytics.")
            }

            Cards {
                visible: !!screen.profit.cards
                items: screen.profit.cards ?? []
            }

            Card {
                Layout.fillWidth: true
                visible: !!screen.profit.cards

                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 8

                    Heading {
                        text: qsTr("Daily Sales and Profit")
                    }

                    ChartView {
                        id: dailyChart

                        objectName: "dailyChart"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 260
                        antialiasing: true
                        backgroundColor: "transparent"
                        plotAreaColor: "transparent"
                        legend.labelColor: Theme.textSecondary
                        legend.alignment: Qt.AlignBottom
                        margins.top: 0
                        margins.bottom: 0
                        Accessible.role: Accessible.Chart
                        Accessible.name: qsTr("Daily net revenue and gross profit over the last 30 days")

                        DateTimeAxis {
                            id: dayAxis

                            format: "dd MMM"
                            tickCount: 7
                            labelsColor: Theme.textMuted
                            gridLineColor: Theme.chartGrid
                            lineVisible: false
                        }

                        LineSeries {
                            id: revenueLine

                            name: qsTr("Net Revenue (₹)")
                            axisX: dayAxis
                            color: Theme.chartRevenue
                            width: 2
                        }

                        LineSeries {
                            id: profitLine

                            name: qsTr("Gross Profit (₹)")
                            axisX: dayAxis
                            color: Theme.chartProfit
                            width: 2
                        }

                        function redraw() {
                            revenueLine.clear();
                            profitLine.clear();
                            const days = screen.profit.daily ?? [];
                            if (days.length === 0)
                                return;
                            for (const d of days) {
                                const at = Date.parse(d.date + "T00:00:00");
                                revenueLine.append(at, d.revenue);
                                profitLine.append(at, d.profit);
                            }
                            dayAxis.min = new Date(Date.parse(days[0].date + "T00:00:00"));
                            dayAxis.max = new Date(Date.parse(days[days.length - 1].date + "T00:00:00"));
                            // The amount axis is the chart's own (both lines share it).
                            const amounts = dailyChart.axisY(revenueLine);
                            if (amounts) {
                                amounts.min = screen.profit.chartMin ?? 0;
                                amounts.max = screen.profit.chartMax ?? 1;
                                amounts.labelFormat = "%.0f";
                                amounts.labelsColor = Theme.textMuted;
                                amounts.gridLineColor = Theme.chartGrid;
                                amounts.lineVisible = false;
                            }
                        }

                        Connections {
                            target: controller

                            function onContentChanged() {
                                dailyChart.redraw();
                            }
                        }

                        Component.onCompleted: redraw()
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                visible: !!screen.profit.cards
                spacing: 16

                Card {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.fillHeight: true

                    ColumnLayout {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 12

                        Heading {
                            text: qsTr("Revenue Breakdown")
                        }

                        Boxes {
                            items: screen.profit.revenue ?? []
                        }
                    }
                }

                Card {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.fillHeight: true

                    ColumnLayout {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 12

                        Heading {
                            text: qsTr("GST Summary")
                        }

                        Boxes {
                            items: screen.profit.gst ?? []
                        }
                    }
                }
            }

            Card {
                Layout.fillWidth: true
                visible: !!screen.profit.cards

                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 10

                    Heading {
                        text: qsTr("Insight")
                    }

                    Note {
                        text: screen.profit.explanation ?? ""
                    }

                    ToneBadge {
                        text: screen.profit.confidence?.text ?? ""
                        tone: screen.profit.confidence?.tone ?? ""
                    }
                }
            }
        }

        // Inventory health
        ColumnLayout {
            Layout.fillWidth: true
            visible: controller.tab === "inventory" && !controller.loading
            spacing: 16

            Empty {
                visible: !screen.health.cards
                text: qsTr("No inventory data available. Add products to see health metrics.")
            }

            Cards {
                visible: !!screen.health.cards
                items: screen.health.cards ?? []
            }

            RowLayout {
                Layout.fillWidth: true
                visible: !!screen.health.cards
                spacing: 16

                Card {
                    Layout.preferredWidth: 340
                    Layout.fillHeight: true

                    ColumnLayout {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 8

                        Heading {
                            text: qsTr("Stock Health")
                        }

                        ChartView {
                            id: splitChart

                            objectName: "stockHealthChart"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 240
                            antialiasing: true
                            backgroundColor: "transparent"
                            legend.visible: false
                            margins.top: 0
                            margins.bottom: 0
                            Accessible.role: Accessible.Chart
                            Accessible.name: qsTr("Products by stock health")

                            PieSeries {
                                id: splitSeries

                                holeSize: 0.45
                            }

                            function redraw() {
                                splitSeries.clear();
                                for (const part of screen.health.split ?? []) {
                                    if (part.count <= 0)
                                        continue;
                                    const slice = splitSeries.append(part.label + " (" + part.count + ")", part.count);
                                    slice.color = screen.toneColor(part.tone);
                                    slice.borderColor = Theme.surface;
                                    slice.labelVisible = false;
                                }
                            }

                            Connections {
                                target: controller

                                function onContentChanged() {
                                    splitChart.redraw();
                                }
                            }

                            Component.onCompleted: redraw()
                        }

                        // The chart's key, with the counts.
                        Repeater {
                            model: screen.health.split ?? []

                            RowLayout {
                                id: keyRow

                                required property var modelData

                                Layout.fillWidth: true
                                spacing: 8

                                Rectangle {
                                    implicitWidth: 10
                                    implicitHeight: 10
                                    radius: 5
                                    color: screen.toneColor(keyRow.modelData.tone)
                                }

                                Text {
                                    Layout.fillWidth: true
                                    text: keyRow.modelData.label
                                    textFormat: Text.PlainText
                                    color: Theme.textSecondary
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontBase
                                }

                                Text {
                                    text: keyRow.modelData.count
                                    textFormat: Text.PlainText
                                    color: Theme.text
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontBase
                                    font.weight: Font.DemiBold
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: keyRow.modelData.label + ": " + text
                                }
                            }
                        }
                    }
                }

                Card {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    padding: "none"

                    ColumnLayout {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 0

                        Heading {
                            Layout.margins: 16
                            text: qsTr("Product Movement Analysis")
                        }

                        DataTable {
                            objectName: "movementTable"
                            Layout.fillWidth: true
                            Layout.preferredHeight: implicitHeight
                            compact: true
                            rows: controller.movement
                            rowKey: "productId"
                            emptyMessage: qsTr("No product movement data")
                            columns: [
                                {
                                    key: "sku",
                                    header: qsTr("SKU"),
                                    width: 100
                                },
                                {
                                    key: "name",
                                    header: qsTr("Product")
                                },
                                {
                                    key: "status",
                                    header: qsTr("Status"),
                                    align: "center",
                                    width: 120,
                                    delegate: statusCell
                                },
                                {
                                    key: "stock",
                                    header: qsTr("Stock"),
                                    align: "right",
                                    numeric: true,
                                    width: 80
                                },
                                {
                                    key: "velocity",
                                    header: qsTr("Velocity/Day"),
                                    align: "right",
                                    numeric: true,
                                    width: 130
                                },
                                {
                                    key: "daysLeft",
                                    header: qsTr("Days Left"),
                                    align: "right",
                                    numeric: true,
                                    width: 90
                                }
                            ]
                        }
                    }
                }
            }

            Card {
                Layout.fillWidth: true
                visible: screen.health.hasDeadStock === true
                padding: "none"

                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 0

                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: deadHeading.implicitHeight + 24
                        color: Theme.errorBg
                        radius: 6

                        Heading {
                            id: deadHeading

                            anchors.left: parent.left
                            anchors.leftMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Dead Stock (No Sales)")
                            color: Theme.error
                        }
                    }

                    DataTable {
                        objectName: "deadStockTable"
                        Layout.fillWidth: true
                        Layout.preferredHeight: implicitHeight
                        compact: true
                        rows: controller.deadStock
                        rowKey: "productId"
                        columns: [
                            {
                                key: "sku",
                                header: qsTr("SKU"),
                                width: 100
                            },
                            {
                                key: "name",
                                header: qsTr("Product")
                            },
                            {
                                key: "stock",
                                header: qsTr("Stock"),
                                align: "right",
                                numeric: true,
                                width: 80
                            },
                            {
                                key: "value",
                                header: qsTr("Value"),
                                align: "right",
                                numeric: true,
                                width: 110
                            },
                            {
                                key: "daysIdle",
                                header: qsTr("Days Idle"),
                                align: "right",
                                numeric: true,
                                width: 90
                            }
                        ]
                    }
                }
            }

            Footer {
                visible: !!screen.health.cards
                badge: screen.health.confidence ?? ({})
                note: qsTr("Based on sales data from the analysis period")
            }
        }

        // Reorder suggestions
        ColumnLayout {
            Layout.fillWidth: true
            visible: controller.tab === "reorder" && !controller.loading
            spacing: 16

            Empty {
                visible: !screen.reorder.cards
                text: qsTr("No reorder data available. Make some sales to generate recommendations.")
            }

            Cards {
                visible: !!screen.reorder.cards
                items: screen.reorder.cards ?? []
            }

            Rectangle {
                Layout.fillWidth: true
                visible: !!screen.reorder.cards
                implicitHeight: reorderNote.implicitHeight + 20
                radius: 6
                color: Theme.infoBg
                border.color: Theme.info

                Note {
                    id: reorderNote

                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.margins: 12
                    text: screen.reorder.note ?? ""
                }
            }

            Card {
                Layout.fillWidth: true
                visible: !!screen.reorder.cards
                padding: "none"

                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 0

                    Heading {
                        Layout.margins: 16
                        text: qsTr("Reorder Recommendations")
                    }

                    DataTable {
                        objectName: "reorderTable"
                        Layout.fillWidth: true
                        Layout.preferredHeight: implicitHeight
                        compact: true
                        rows: controller.recommendations
                        rowKey: "productId"
                        emptyMessage: qsTr("No reorder recommendations at this time")
                        columns: [
                            {
                                key: "sku",
                                header: qsTr("SKU"),
                                width: 100
                            },
                            {
                                key: "name",
                                header: qsTr("Product")
                            },
                            {
                                key: "current",
                                header: qsTr("Current"),
                                align: "right",
                                numeric: true,
                                width: 100
                            },
                            {
                                key: "velocity",
                                header: qsTr("Velocity/Day"),
                                align: "right",
                                numeric: true,
                                width: 130
                            },
                            {
                                key: "daysLeft",
                                header: qsTr("Days Left"),
                                align: "right",
                                numeric: true,
                                width: 90,
                                delegate: daysCell
                            },
                            {
                                key: "quantity",
                                header: qsTr("Suggested Qty"),
                                align: "right",
                                numeric: true,
                                width: 140
                            },
                            {
                                key: "risk",
                                header: qsTr("Risk"),
                                align: "center",
                                width: 100,
                                delegate: riskCell
                            }
                        ]
                    }
                }
            }

            Footer {
                visible: !!screen.reorder.cards
                badge: screen.reorder.confidence ?? ({})
                note: qsTr("Recommendations based on sales velocity analysis")
            }
        }

        // Demand trends
        ColumnLayout {
            Layout.fillWidth: true
            visible: controller.tab === "demand" && !controller.loading
            spacing: 16

            Empty {
                visible: !screen.demand.heading
                text: qsTr("No demand data available. Make some sales to see trend analysis.")
            }

            Card {
                Layout.fillWidth: true
                visible: !!screen.demand.heading
                padding: "lg"

                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 10

                    DirectionMark {
                        Layout.alignment: Qt.AlignHCenter
                        direction: screen.demand.direction ?? ""
                        size: 40
                    }

                    Text {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: screen.demand.heading ?? ""
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: 22
                        font.weight: Font.DemiBold
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }

                    Note {
                        horizontalAlignment: Text.AlignHCenter
                        text: screen.demand.explanation ?? ""
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                visible: !!screen.demand.heading
                spacing: 16

                Repeater {
                    model: [
                        {
                            title: qsTr("Week-over-Week"),
                            current: qsTr("This Week"),
                            previous: qsTr("Last Week"),
                            key: "week"
                        },
                        {
                            title: qsTr("Month-over-Month"),
                            current: qsTr("This Month"),
                            previous: qsTr("Last Month"),
                            key: "month"
                        }
                    ]

                    Card {
                        id: trendCard

                        required property var modelData
                        readonly property var trend: screen.demand[modelData.key] ?? ({})

                        Layout.fillWidth: true
                        Layout.preferredWidth: 1

                        GridLayout {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            columns: 2
                            columnSpacing: 12
                            rowSpacing: 10

                            Heading {
                                Layout.fillWidth: true
                                text: trendCard.modelData.title
                            }

                            DirectionMark {
                                direction: trendCard.trend.direction ?? ""
                            }

                            Repeater {
                                model: [
                                    {
                                        label: trendCard.modelData.current,
                                        value: trendCard.trend.current ?? "",
                                        tone: ""
                                    },
                                    {
                                        label: trendCard.modelData.previous,
                                        value: trendCard.trend.previous ?? "",
                                        tone: ""
                                    },
                                    {
                                        label: qsTr("Change"),
                                        value: trendCard.trend.change ?? "",
                                        tone: trendCard.trend.tone ?? ""
                                    }
                                ]

                                delegate: RowLayout {
                                    id: trendRow

                                    required property var modelData

                                    Layout.columnSpan: 2
                                    Layout.fillWidth: true

                                    Text {
                                        Layout.fillWidth: true
                                        text: trendRow.modelData.label
                                        textFormat: Text.PlainText
                                        color: Theme.textSecondary
                                        font.family: Theme.fontFamily
                                        font.pixelSize: Theme.fontBase
                                    }

                                    Text {
                                        text: trendRow.modelData.value
                                        textFormat: Text.PlainText
                                        color: screen.toneColor(trendRow.modelData.tone)
                                        font.family: Theme.fontFamily
                                        font.pixelSize: Theme.fontBase
                                        font.weight: Font.DemiBold
                                        Accessible.role: Accessible.StaticText
                                        Accessible.name: trendRow.modelData.label + ": " + text
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Card {
                Layout.fillWidth: true
                visible: !!screen.demand.heading

                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 10

                    Heading {
                        text: qsTr("How to read this")
                    }

                    Note {
                        text: qsTr("Trend direction: UP means demand increased by 10%+, DOWN means decreased by 10%+, FLAT means within -10% to +10% change. Use this to anticipate inventory needs and identify changing customer preferences.")
                    }

                    ToneBadge {
                        text: screen.demand.confidence?.text ?? ""
                        tone: screen.demand.confidence?.tone ?? ""
                    }
                }
            }
        }

        AssistantPanel {
            Layout.fillWidth: true
            Layout.preferredHeight: 600
            visible: screen.onChat
            assistant: assistant
        }
    }

    Component {
        id: statusCell

        ToneBadge {
            required property var row

            text: row.status
            tone: row.statusTone
        }
    }

    Component {
        id: riskCell

        ToneBadge {
            required property var row

            text: row.risk
            tone: row.riskTone
        }
    }

    Component {
        id: daysCell

        Text {
            required property var row

            text: row.daysLeft
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            color: screen.toneColor(row.daysTone)
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBase
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
