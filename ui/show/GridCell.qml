import QtQuick
import Orvella.Ui

// One place of the grid with the tile of the scene there. In arrange mode an empty
// place shows a dashed placeholder, a place under a dragged tile is outlined, and a
// dropped "scene:" payload puts that scene here (swapping with the tile that was here).
// Outside arrange mode it refuses every drop. The grid's view reuses a row of places
// for another while scrolling; everything here follows the cell's roles.
DropArea {
    id: root
    required property int index
    required property int col
    required property int row
    required property int displayRow
    required property int sceneRow
    // The roles of the scene shown here (all undefined on an empty place).
    required property var model
    required property SceneListModel scenes
    required property bool arranging
    required property TileMetrics metrics
    required property ShowSourceChoices choices
    required property bool buttonsOnly
    required property Item dragSource
    readonly property bool targeted: root.containsDrag && root.arranging
    // Not a place while the view keeps its row unused for reuse (a removed row included).
    property bool pooled: false
    readonly property bool placed: root.index >= 0 && !root.pooled

    objectName: root.placed ? "cell_" + col + "_" + row : ""
    keys: ["text/plain"]

    ShowTile {
        objectName: root.sceneRow >= 0 && root.placed ? "tile_" + number : ""
        anchors.fill: parent
        visible: root.sceneRow >= 0
        index: root.sceneRow
        sceneId: root.model.sceneId ?? ""
        icon: root.model.icon ?? ""
        tint: root.model.tint ?? "transparent"
        live: root.model.live ?? false
        canFire: root.model.canFire ?? false
        hasAction: root.model.hasAction ?? false
        warning: root.model.warning ?? ""
        stillNote: root.model.stillNote ?? ""
        warningTone: root.model.warningTone ?? ""
        lastFired: root.model.lastFired ?? false
        cueOnly: root.model.cueOnly ?? false
        number: root.model.number ?? -1
        title: root.model.title ?? ""
        keyLabel: root.model.keyLabel ?? ""
        routes: root.model.routes ?? []
        col: root.col
        displayRow: root.displayRow
        scenes: root.scenes
        metrics: root.metrics
        choices: root.choices
        arranging: root.arranging
        buttonsOnly: root.buttonsOnly
        dragSource: root.dragSource
    }

    onEntered: drag => drag.accepted = root.arranging
    onDropped: drop => drop.accepted = root.arranging && root.scenes.place(DragPayload.sceneOf(drop.text), root.col, root.row)

    // Made only in arrange mode, on an empty place: a dashed outline is a shape, and a
    // page of places without one costs nothing.
    Loader {
        anchors.fill: parent
        active: root.arranging && root.sceneRow < 0
        visible: active
        sourceComponent: DashedFrame {
            objectName: "placeholder"
            radius: 14
            lineWidth: 1.5
            dashed: true
            dashOn: 7
            dashOff: 5
            color: Theme.alpha(Theme.secondary, 0.5)
            Accessible.role: Accessible.StaticText
            Accessible.name: placeholderCaption.text
            // Says what the place is for: it takes a dragged tile, a click does nothing.
            Column {
                anchors.centerIn: parent
                width: parent.width - 16
                spacing: 4
                SymbolIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    symbol: "plus"
                    size: Math.max(14, Math.min(root.width, root.height) * 0.18)
                    color: Theme.tertiary
                }
                Text {
                    id: placeholderCaption
                    objectName: "placeholderCaption"
                    width: parent.width
                    visible: root.height >= 56
                    text: "Szene hierher ziehen"
                    textFormat: Text.PlainText
                    color: Theme.tertiary
                    font.pixelSize: Math.max(10, Math.min(14, root.height * 0.09))
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                }
            }
        }
    }

    // Over the tile that sits here.
    Rectangle {
        objectName: "targetFrame"
        anchors.fill: parent
        visible: root.targeted
        z: 10
        radius: 16
        color: "transparent"
        border.color: Theme.accent
        border.width: 4
    }
}
