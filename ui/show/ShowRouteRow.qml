import QtQuick
import QtQuick.Controls
import Orvella.Ui

// One route of the table face under its separator line: source (a chooser, or text for
// the cue row) → output. Dimmed when the scene leaves the output alone; without the
// switcher only the cue row can happen, so the others are greyed further.
//
// The row is drawn by one item, which works out what it shows from its route and also
// takes the clicks and the hover over a chooser's frame; the chooser's menu is made on
// its first click.
RouteRowFace {
    id: root
    required route
    required property Item tile
    // The chooser's menu, once it was first opened.
    property SourceMenu picker: null

    height: root.tile.metrics.rowHeight + 1
    fontSize: root.tile.metrics.rowFont
    choices: root.tile.choices
    cueOnly: root.tile.cueOnly
    arranging: root.tile.arranging
    missingColor: Theme.orange
    programColor: Theme.programTarget
    cueColor: Theme.cueTarget
    Accessible.role: root.chooser ? Accessible.ComboBox : Accessible.StaticText
    Accessible.name: root.accessibleName
    Accessible.description: root.accessibleDescription
    Accessible.onPressAction: root.openMenu()

    // Opens the chooser's menu below its frame.
    function openMenu() {
        if (!root.chooser)
            return
        root.ToolTip.hide()
        // Placed under the frame as it is now, rather than bound to it: the frame
        // moves with every change of the row, and the menu is rarely open.
        const frame = root.chooserRect
        if (!root.picker) {
            // Made from its file rather than by a loader of each row: a page makes a
            // hundred rows and few of them are ever chosen from.
            const menu = Qt.createComponent("SourceMenu.qml")
            // The scene list and the choices are the page's, one each for every tile;
            // the rest follows the row, which a scrolled grid gives to another scene.
            const picker = menu.createObject(root, {
                scenes: root.tile.scenes,
                source: root.tile.choices,
                program: false,
                sceneRow: -1,
                row: "",
                current: null
            })
            picker.program = Qt.binding(() => root.routeId === "prg")
            picker.sceneRow = Qt.binding(() => root.tile.index)
            picker.row = Qt.binding(() => root.routeId)
            picker.current = Qt.binding(() => root.sourceId)
            picker.live = Qt.binding(() => root.tile.live)
            root.picker = picker
        }
        root.picker.x = frame.x
        root.picker.y = frame.y
        root.picker.width = frame.width
        root.picker.height = frame.height
        root.picker.open()
    }
    onChooserClicked: root.openMenu()
    // The window's one tooltip, asked for while the pointer is on the frame.
    onHoveredChanged: {
        if (!root.hovered) {
            root.ToolTip.hide()
        } else if (!root.picker || !root.picker.menu || !root.picker.menu.visible) {
            root.ToolTip.delay = 600
            root.ToolTip.show(root.toolTip)
        }
    }
}
