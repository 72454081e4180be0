pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Tavel.Ui

// A table of rows under a header.
//
//   DataTable {
//       columns: [ { key: "name", header: qsTr("Product") },
//                  { key: "qty", header: qsTr("Qty"), align: "right", numeric: true, width: 80 },
//                  { key: "total", header: qsTr("Total (₹)"), align: "right", width: 120,
//                    delegate: moneyCell } ]
//       rows: controller.sales          // a JS array of objects or a QAbstractItemModel
//       clickable: true; onRowClicked: (row, index) => controller.open(row.id)
//   }
//
// A column: `key`, `header`, `align` ("left" when not given, "center", "right"), `width`
// (pixels, or a text such as "20%"; columns without one share what is left), `numeric`, and
// `delegate`, an optional Component that draws the cell: it is created with its `row` property
// set to the row (declare `required property var row`) inside the cell's padded box, and places
// itself there (for example `anchors.verticalCenter: parent.verticalCenter`). Without a
// delegate a cell shows the row's value under the key as text, or nothing.
//
// Rows of a QAbstractItemModel are read by role name (the column keys). `rowKey`, when given, is
// the name of the field that identifies a row (each row's objectName is "row-<that value>"),
// else the row's position is its identity. While `loading` only a spinner shows; with no rows one line with
// `emptyMessage`. `compact` uses 12 × 8 px cell padding instead of 16 × 12.
//
// `highlightKey`, when given, names a true/false field: a row where it is true has the accent
// background and an inset accent ring, fading in and out over 300 ms. scrollToRow(index) brings
// a row to the middle of the table, smoothly, when the table is shorter than its rows.
Item {
    id: table

    property var columns: []
    property var rows: []
    property string rowKey
    property bool clickable: false
    property string emptyMessage: qsTr("No data available")
    property bool loading: false
    property bool compact: false
    property string highlightKey

    readonly property int rowCount: list.count
    readonly property int cellPaddingX: compact ? 12 : 16
    readonly property int cellPaddingY: compact ? 8 : 12
    readonly property bool arrayRows: Array.isArray(rows)

    // Column widths in pixels: fixed ones as given, the rest share the remaining width.
    readonly property var columnWidths: {
        const total = Math.max(0, width - 2);
        const cols = columns || [];
        const fixedWidths = cols.map(c => {
            const w = c.width;
            if (typeof w === "number")
                return w;
            if (typeof w === "string" && w.endsWith("%"))
                return total * parseFloat(w) / 100;
            if (typeof w === "string" && parseFloat(w) > 0)
                return parseFloat(w);
            return -1;
        });
        const used = fixedWidths.reduce((sum, w) => sum + Math.max(0, w), 0);
        const flexible = fixedWidths.filter(w => w < 0).length;
        const share = flexible > 0 ? Math.max(64, (total - used) / flexible) : 0;
        return fixedWidths.map(w => w < 0 ? share : w);
    }

    signal rowClicked(var row, int index)

    function scrollToRow(index) {
        if (index < 0 || index >= list.count)
            return;
        const from = list.contentY;
        list.positionViewAtIndex(index, ListView.Center);
        const to = list.contentY;
        list.contentY = from;
        scroll.to = to;
        scroll.restart();
    }

    function alignmentOf(column) {
        if (column.align === "right")
            return Text.AlignRight;
        if (column.align === "center")
            return Text.AlignHCenter;
        return Text.AlignLeft;
    }
    function cellText(value) {
        return value === undefined || value === null ? "" : String(value);
    }

    implicitWidth: 480
    implicitHeight: loading ? busy.implicitHeight : frame.implicitHeight

    Item {
        id: busy

        objectName: "tableLoading"
        anchors.left: parent.left
        anchors.right: parent.right
        implicitHeight: 96
        visible: table.loading

        Spinner {
            anchors.centerIn: parent
            size: 32
            running: table.loading
        }
    }

    Rectangle {
        id: frame

        anchors.fill: parent
        visible: !table.loading
        implicitHeight: header.height + (list.count > 0 ? list.contentHeight : empty.implicitHeight) + 2
        radius: Theme.radiusLarge
        color: Theme.tableBg
        border.width: 1
        border.color: Theme.tableBorder
        clip: true

        Rectangle {
            id: header

            x: 1
            y: 1
            width: parent.width - 2
            height: headerRow.implicitHeight
            color: Theme.tableHeader

            Row {
                id: headerRow

                Repeater {
                    model: table.columns

                    delegate: Item {
                        id: headerCell

                        required property var modelData
                        required property int index

                        width: table.columnWidths[index] ?? 0
                        implicitHeight: headerText.implicitHeight + 2 * (table.compact ? 8 : 10)

                        Text {
                            id: headerText

                            anchors.verticalCenter: parent.verticalCenter
                            x: table.cellPaddingX
                            width: parent.width - 2 * table.cellPaddingX
                            text: table.cellText(headerCell.modelData.header)
                            textFormat: Text.PlainText
                            horizontalAlignment: table.alignmentOf(headerCell.modelData)
                            color: Theme.tableHeaderText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSmall
                            font.weight: Font.DemiBold
                            font.capitalization: Font.AllUppercase
                            font.letterSpacing: 0.5
                            elide: Text.ElideRight
                        }
                    }
                }
            }

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.tableBorder
            }
        }

        ListView {
            id: list

            x: 1
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 1
            width: parent.width - 2
            clip: true
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            model: table.rows
            visible: count > 0

            NumberAnimation {
                id: scroll

                target: list
                property: "contentY"
                duration: 300
                easing.type: Easing.OutCubic
            }

            delegate: Rectangle {
                id: rowItem

                required property var model
                required property int index

                readonly property var row: table.arrayRows ? model.modelData : model
                readonly property bool hovered: hover.hovered
                readonly property bool highlighted: table.highlightKey !== "" && row ? row[table.highlightKey] === true : false

                objectName: "row-" + (table.rowKey !== "" && row ? table.cellText(row[table.rowKey]) : index)
                width: ListView.view.width
                height: cells.implicitHeight
                color: highlighted ? Theme.accentBg : hovered ? Theme.tableRowHover : (index % 2 === 1 ? Theme.tableRowAlt : Theme.tableBg)
                Behavior on color {
                    ColorAnimation {
                        duration: 300
                    }
                }
                activeFocusOnTab: table.clickable

                Accessible.role: Accessible.Row
                Accessible.name: {
                    const first = table.columns.length > 0 ? table.columns[0].key : "";
                    return table.cellText(rowItem.row ? rowItem.row[first] : "");
                }
                Accessible.onPressAction: {
                    if (table.clickable)
                        table.rowClicked(rowItem.row, rowItem.index);
                }
                Keys.onReturnPressed: {
                    if (table.clickable)
                        table.rowClicked(rowItem.row, rowItem.index);
                }
                Keys.onSpacePressed: {
                    if (table.clickable)
                        table.rowClicked(rowItem.row, rowItem.index);
                }

                HoverHandler {
                    id: hover

                    cursorShape: table.clickable ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
                TapHandler {
                    enabled: table.clickable
                    onTapped: table.rowClicked(rowItem.row, rowItem.index)
                }

                Rectangle {
                    anchors.fill: parent
                    color: "transparent"
                    border.width: rowItem.activeFocus || rowItem.highlighted ? 2 : 0
                    border.color: rowItem.highlighted ? Theme.accent : Theme.focusRing
                }

                RowLayout {
                    id: cells

                    spacing: 0
                    width: parent.width

                    Repeater {
                        model: table.columns

                        delegate: Item {
                            id: cell

                            required property var modelData
                            required property int index

                            readonly property var value: rowItem.row ? rowItem.row[modelData.key] : undefined
                            readonly property bool tabular: modelData.numeric === true || modelData.align === "right"

                            Layout.preferredWidth: table.columnWidths[index] ?? 0
                            Layout.fillHeight: true
                            implicitHeight: Math.max(cellText.implicitHeight, slot.childrenRect.height) + 2 * table.cellPaddingY

                            Text {
                                id: cellText

                                x: table.cellPaddingX
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 2 * table.cellPaddingX
                                visible: !cell.modelData.delegate
                                text: visible ? table.cellText(cell.value) : ""
                                textFormat: Text.PlainText
                                horizontalAlignment: table.alignmentOf(cell.modelData)
                                color: Theme.text
                                // Noto Sans draws tabular figures by default, so numeric
                                // columns line up without a font feature switch.
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontBase
                                elide: Text.ElideRight
                            }

                            Item {
                                id: slot

                                x: table.cellPaddingX
                                y: table.cellPaddingY
                                width: parent.width - 2 * table.cellPaddingX
                                height: parent.height - 2 * table.cellPaddingY

                                Component.onCompleted: {
                                    const drawer = cell.modelData.delegate;
                                    if (drawer)
                                        drawer.createObject(slot, {
                                            row: rowItem.row
                                        });
                                }
                            }
                        }
                    }
                }
            }
        }

        Item {
            id: empty

            objectName: "tableEmpty"
            anchors.top: header.bottom
            width: parent.width
            implicitHeight: emptyText.implicitHeight + 48
            visible: list.count === 0

            Text {
                id: emptyText

                anchors.centerIn: parent
                width: parent.width - 32
                horizontalAlignment: Text.AlignHCenter
                text: table.emptyMessage
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBase
                wrapMode: Text.Wrap
            }
        }
    }
}
