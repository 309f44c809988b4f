import QtQuick
import QtQuick.Layouts
import Orvella.Ui

// The table face of a tile: a header with key badge, symbol, title and LIVE badge, and
// one row per route (program, each aux output, the cue) saying which source goes where.
// Only the source choosers take clicks; everything else lets them through to the fire
// button beneath.
Item {
    id: root
    required property Item tile
    readonly property TileMetrics m: root.tile.metrics
    readonly property color shade: Qt.rgba(0, 0, 0, 0.22)
    readonly property color line: Qt.rgba(1, 1, 1, 0.22)

    Rectangle {
        anchors.fill: parent
        radius: Theme.tileRadius
        color: Theme.alpha(root.tile.tint, root.tile.live ? 0.75 : 0.4)
        border.color: root.tile.tint
        border.width: 1.5
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: root.m.tableMargin
        spacing: root.m.rowSpacing

        // --- header
        Rectangle {
            objectName: "tableHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: root.m.headerHeight
            radius: 10
            color: root.shade
            border.color: root.line
            border.width: 1
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 1.2 * root.m.rowSpacing
                anchors.rightMargin: 1.2 * root.m.rowSpacing
                spacing: 0.5 * root.m.tableTitle
                Row {
                    spacing: 0.35 * root.m.tableBadge
                    ShowKeyBadge {
                        anchors.verticalCenter: parent.verticalCenter
                        label: root.tile.keyLabel
                        size: root.m.tableBadge
                    }
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: root.tile.icon
                        size: 1.15 * root.m.tableBadge
                        color: "white"
                    }
                }
                Text {
                    objectName: "faceTitle"
                    Layout.fillWidth: true
                    text: root.tile.title
                    textFormat: Text.PlainText
                    color: "white"
                    Layout.fillHeight: true
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: root.m.tableTitle
                    font.bold: true
                    // Breaks between words only; a word too long for the line shrinks
                    // the title a little rather than being cut in two.
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    fontSizeMode: Text.Fit
                    minimumPixelSize: Math.min(root.m.tableTitle, root.m.leastFont)
                }
                Loader {
                    active: root.tile.live
                    sourceComponent: ShowLiveBadge {
                        size: root.m.tableBadge
                    }
                }
            }
        }

        // --- body
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 10
            color: root.shade
            border.color: root.line
            border.width: 1
            clip: true
            Column {
                anchors.fill: parent
                anchors.leftMargin: 1.2 * root.m.rowSpacing
                anchors.rightMargin: 1.2 * root.m.rowSpacing
                anchors.topMargin: root.m.rowSpacing
                anchors.bottomMargin: root.m.rowSpacing
                Row {
                    width: parent.width
                    height: 0.75 * root.m.rowHeight
                    Repeater {
                        model: ["EINGANG", "AUSGANG"]
                        Text {
                            required property string modelData
                            required property int index
                            // Over the route rows' cells: three fifths for the source,
                            // then the arrow and its gaps (1.5 of the row font).
                            readonly property real gap: 1.5 * root.m.rowFont
                            width: index === 0 ? (parent.width - gap) * 0.6 + gap : (parent.width - gap) * 0.4
                            height: parent.height
                            verticalAlignment: Text.AlignVCenter
                            text: modelData
                            textFormat: Text.PlainText
                            color: Qt.rgba(1, 1, 1, 0.55)
                            font.pixelSize: root.m.headFont
                            font.bold: true
                            // A head a little too wide shrinks a point before it is cut.
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: root.m.headFont - 1
                            elide: Text.ElideRight
                        }
                    }
                }
                // By count, so a row (and the chooser whose menu is just choosing) stays
                // when a route changes; only a new aux output adds a row.
                Repeater {
                    model: root.tile.routes.length
                    Column {
                        id: routeItem
                        required property int index
                        readonly property var modelData: root.tile.routes[index]
                        width: parent.width
                        // Without the switcher only the cue row can happen.
                        opacity: root.tile.cueOnly && !modelData.isRolavo ? 0.35 : 1
                        Rectangle {
                            width: parent.width
                            height: 1
                            color: root.line
                        }
                        ShowRouteRow {
                            width: parent.width
                            height: root.m.rowHeight
                            route: routeItem.modelData
                            tile: root.tile
                        }
                    }
                }
            }
        }
    }
}
