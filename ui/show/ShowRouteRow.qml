import QtQuick
import Orvella.Ui

// One route of the table face under its separator line: source (a chooser, or text for
// the cue row) → output. Dimmed when the scene leaves the output alone; without the
// switcher only the cue row can happen, so the others are greyed further.
//
// Three fifths of the row for the source, then the arrow with its gaps, then the
// output, placed by hand: the face has several of these and no layout is needed.
Item {
    id: root
    required property var route
    required property Item tile
    readonly property real font: root.tile.metrics.rowFont
    // A row kept for a route this scene does not have.
    readonly property bool shown: root.route.routeId !== undefined
    readonly property bool hasSource: root.route.source !== null && root.route.source !== undefined
    // The cue row never has a chooser; in arrange mode the face only shows.
    readonly property bool chooser: !root.route.isRolavo && !root.tile.arranging
    readonly property real shade: root.hasSource ? 1.0 : 0.55
    readonly property real gap: 0.4 * root.font
    readonly property real sourceWidth: Math.max(0, (root.width - 2 * root.gap - arrow.width) * 0.6)

    objectName: root.shown ? "routeRow_" + root.route.routeId : ""
    visible: root.shown
    height: root.tile.metrics.rowHeight + 1
    opacity: root.shade * (root.tile.cueOnly && !root.route.isRolavo ? 0.35 : 1)

    // The line above the row, in the face's line colour whether or not the row is
    // dimmed: its alpha makes up for the row's shade.
    Rectangle {
        width: parent.width
        height: 1
        color: Qt.rgba(1, 1, 1, 0.22 / root.shade)
    }

    // The source gets the larger share: it is what the operator reads and picks.
    // Sized by what it holds, centred in the row.
    Loader {
        y: 1 + (parent.height - 1 - height) / 2
        active: root.shown
        sourceComponent: root.chooser ? chooserCell : textCell
    }
    Component {
        id: chooserCell
        SourceMenu {
            maxWidth: root.sourceWidth
            scenes: root.tile.scenes
            source: root.tile.choices
            program: root.route.routeId === "prg"
            sceneRow: root.tile.index
            row: root.route.routeId ?? ""
            current: root.route.sourceID
            currentName: root.hasSource ? String(root.route.source) : ""
            fontSize: root.font
            live: root.tile.live
        }
    }
    Component {
        id: textCell
        Text {
            objectName: "routeSource"
            width: root.sourceWidth
            text: root.hasSource ? root.route.source : "–"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: root.font
            font.weight: root.hasSource ? Font.DemiBold : Font.Normal
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
    }
    SymbolIcon {
        id: arrow
        x: root.sourceWidth + root.gap
        y: 1
        height: parent.height - 1
        symbol: "arrow.right"
        size: 0.7 * root.font
        color: "white"
        opacity: 0.7
    }
    Text {
        objectName: "routeTarget"
        x: arrow.x + arrow.width + root.gap
        y: 1
        width: Math.max(0, root.width - x)
        height: parent.height - 1
        verticalAlignment: Text.AlignVCenter
        text: root.route.target ?? ""
        textFormat: Text.PlainText
        color: root.route.isRolavo ? Theme.cueTarget : root.route.routeId === "prg" ? Theme.programTarget : Qt.rgba(1, 1, 1, 0.9)
        font.pixelSize: root.font
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
