import QtQuick
import Orvella.Ui

// The table face of a tile: a header with key badge, symbol, title and LIVE badge, and
// one row per route (program, each aux output, the cue) saying which source goes where.
// Only the source choosers take clicks; everything else lets them through to the fire
// button beneath.
//
// Placed by plain anchors and positions rather than layouts: a page shows dozens of
// these, and each layout is an object of its own that measures its items again on
// every change of size.
Item {
    id: root
    required property Item tile
    readonly property TileMetrics m: root.tile.metrics
    // The fills are worked out over the page's colour rather than blended while
    // drawing: a grid of opaque fills scrolls much faster in the software renderer.
    readonly property color fill: Qt.tint(Theme.window, Theme.alpha(root.tile.tint, root.tile.live ? 0.75 : 0.4))
    readonly property color shade: Qt.tint(root.fill, Qt.rgba(0, 0, 0, 0.22))
    readonly property color line: Qt.rgba(1, 1, 1, 0.22)
    // The inner margin of header and body, left and right.
    readonly property real inset: 1.2 * root.m.rowSpacing
    // Header and body inside the margin, on whole points from its corner.
    readonly property real innerWidth: Math.round(root.width - 2 * root.m.tableMargin)
    readonly property real bodyTop: Math.round(Math.round(root.m.headerHeight) + root.m.rowSpacing)

    Rectangle {
        anchors.fill: parent
        radius: Theme.tileRadius
        color: root.fill
        border.color: root.tile.tint
        border.width: 1.5
    }

    // --- header
    Rectangle {
        id: header
        objectName: "tableHeader"
        x: root.m.tableMargin
        y: root.m.tableMargin
        width: root.innerWidth
        height: Math.round(root.m.headerHeight)
        radius: 10
        color: root.shade
        border.color: root.line
        border.width: 1
        ShowKeyBadge {
            id: keyBadge
            x: root.inset
            anchors.verticalCenter: parent.verticalCenter
            label: root.tile.keyLabel
            size: root.m.tableBadge
        }
        SymbolIcon {
            id: headerSymbol
            x: keyBadge.x + keyBadge.width + 0.35 * root.m.tableBadge
            anchors.verticalCenter: parent.verticalCenter
            symbol: root.tile.icon
            size: 1.15 * root.m.tableBadge
            color: "white"
        }
        Text {
            objectName: "faceTitle"
            x: headerSymbol.x + headerSymbol.width + 0.5 * root.m.tableTitle
            // Up to the LIVE badge (with its gap even when there is none, so a title
            // does not move when its scene goes on air).
            width: Math.max(0, liveBadge.x - 0.5 * root.m.tableTitle - x)
            height: parent.height
            text: root.tile.title
            textFormat: Text.PlainText
            color: "white"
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
            id: liveBadge
            anchors.right: parent.right
            anchors.rightMargin: root.inset
            anchors.verticalCenter: parent.verticalCenter
            active: root.tile.live
            visible: active
            sourceComponent: ShowLiveBadge {
                size: root.m.tableBadge
            }
        }
    }

    // --- body
    Rectangle {
        x: root.m.tableMargin
        y: root.m.tableMargin + root.bodyTop
        width: root.innerWidth
        height: Math.max(0, Math.round(root.height - 2 * root.m.tableMargin) - root.bodyTop)
        radius: 10
        color: root.shade
        border.color: root.line
        border.width: 1
        clip: true
        Column {
            x: root.inset
            y: root.m.rowSpacing
            width: parent.width - 2 * root.inset
            // Over the route rows' cells: three fifths for the source, then the arrow
            // and its gaps (1.5 of the row font).
            readonly property real gap: 1.5 * root.m.rowFont
            Item {
                width: parent.width
                height: 0.75 * root.m.rowHeight
                component Head: Text {
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.55)
                    font.pixelSize: root.m.headFont
                    font.bold: true
                    // A head a little too wide shrinks a point before it is cut.
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: root.m.headFont - 1
                    elide: Text.ElideRight
                }
                Head {
                    width: (parent.width - parent.parent.gap) * 0.6 + parent.parent.gap
                    text: "EINGANG"
                }
                Head {
                    x: (parent.width - parent.parent.gap) * 0.6 + parent.parent.gap
                    width: (parent.width - parent.parent.gap) * 0.4
                    text: "AUSGANG"
                }
            }
            // As many rows as any scene of the show has, the ones this scene lacks
            // (a cue) hidden: a row (and the chooser whose menu is just choosing)
            // stays when a route changes, and a tile the grid reuses for another
            // scene keeps its rows; only a new aux output adds a row.
            Repeater {
                model: Math.max(root.m.routeRows, root.tile.routes.length)
                ShowRouteRow {
                    required property int index
                    width: parent.width
                    route: root.tile.routes[index] ?? ({})
                    tile: root.tile
                }
            }
        }
    }
}
