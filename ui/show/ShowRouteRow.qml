import QtQuick
import QtQuick.Controls
import Orvella.Ui

// One route of the table face under its separator line: source (a chooser, or text for
// the cue row) → output. Dimmed when the scene leaves the output alone; without the
// switcher only the cue row can happen, so the others are greyed further.
//
// The row is drawn by one item, which also takes the clicks and the hover over a
// chooser's frame; the chooser's menu is made on its first click.
RouteRowFace {
    id: root
    required property var route
    required property Item tile
    // A row kept for a route this scene does not have.
    readonly property bool shown: root.route.routeId !== undefined
    readonly property bool hasSource: root.route.source !== null && root.route.source !== undefined
    // The cue row never has a chooser; in arrange mode the face only shows.
    readonly property bool choosable: root.shown && !root.route.isRolavo && !root.tile.arranging
    readonly property real shade: root.hasSource ? 1.0 : 0.55
    readonly property bool sourceMissing: root.choosable && root.tile.choices.revision >= 0
                                          && root.tile.choices.lacks(root.route.sourceID)

    objectName: root.shown ? "routeRow_" + root.route.routeId : ""
    visible: root.shown
    height: root.tile.metrics.rowHeight + 1
    opacity: root.shade * (root.tile.cueOnly && !root.route.isRolavo ? 0.35 : 1)
    fontSize: root.tile.metrics.rowFont
    // In the face's line colour whether or not the row is dimmed: its alpha makes up
    // for the row's shade.
    lineColor: Qt.rgba(1, 1, 1, 0.22 / root.shade)
    chooser: root.choosable
    source: root.hasSource ? String(root.route.source) : "–"
    sourceBold: root.hasSource
    sourceColor: root.sourceMissing ? Theme.orange : "white"
    target: root.route.target ?? ""
    targetColor: root.route.isRolavo ? Theme.cueTarget : root.route.routeId === "prg" ? Theme.programTarget : Qt.rgba(1, 1, 1, 0.9)
    readonly property string toolTip: root.sourceMissing ? "Diesen Eingang hat der Mischer nicht – einen anderen wählen" : "Eingang für diese Zeile wählen"
    Accessible.role: root.choosable ? Accessible.ComboBox : Accessible.StaticText
    Accessible.name: root.choosable ? "Eingang für diese Zeile wählen"
                                    : (root.hasSource ? String(root.route.source) : "–") + " → " + (root.route.target ?? "")
    Accessible.description: root.choosable ? (root.hasSource ? String(root.route.source) : "–") + (root.sourceMissing ? " (nicht am Mischer)" : "") : ""
    Accessible.onPressAction: root.openMenu()

    // Opens the chooser's menu below its frame.
    function openMenu() {
        if (!root.choosable)
            return
        root.ToolTip.hide()
        // Placed under the frame as it is now, rather than bound to it: the frame
        // moves with every change of the row, and the menu is rarely open.
        const frame = root.chooserRect
        picker.x = frame.x
        picker.y = frame.y
        picker.width = frame.width
        picker.height = frame.height
        picker.active = true
        picker.item.open()
    }
    onChooserClicked: root.openMenu()
    // The window's one tooltip, asked for while the pointer is on the frame.
    onHoveredChanged: {
        if (!root.hovered) {
            root.ToolTip.hide()
        } else if (!picker.item || !picker.item.menu || !picker.item.menu.visible) {
            root.ToolTip.delay = 600
            root.ToolTip.show(root.toolTip)
        }
    }

    Loader {
        id: picker
        active: false
        sourceComponent: SourceMenu {
            scenes: root.tile.scenes
            source: root.tile.choices
            program: root.route.routeId === "prg"
            sceneRow: root.tile.index
            row: root.route.routeId ?? ""
            current: root.route.sourceID
            live: root.tile.live
        }
    }
}
