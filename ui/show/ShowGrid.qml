import QtQuick
import QtQuick.Controls
import Orvella.Ui

// The grid of tiles: one place per cell, row by row, each with its drop target and the
// tile of the scene there. Only the rows on screen (and one beyond each edge) are
// built; the view reuses them while the grid scrolls. The digit keys and the drag of a
// tile live here, not on a tile, so they work for scenes scrolled out of sight.
Item {
    id: root
    required property AppModel model
    required property ViewSettings view
    required property Show show
    required property SceneListModel scenes
    readonly property bool arranging: root.view.arranging

    clip: true

    ShowGridGeometry {
        id: geometry
        width: root.width
        height: root.height
        showColumns: root.show.showColumns
        gridRows: places.gridRows
        arranging: root.arranging
        face: root.view.showButtonsOnly ? ShowGridGeometry.Buttons : ShowGridGeometry.Table
        routeRows: root.show.auxCount + 1 + (root.scenes.anySceneHasCue ? 1 : 0)
    }
    ShowCellModel {
        id: places
        scenes: root.scenes
        columns: geometry.columns
        arranging: root.arranging
    }
    TileMetrics {
        id: tileMetrics
        width: geometry.cellWidth
        height: geometry.cellHeight
        auxCount: root.show.auxCount
        anySceneHasCue: root.scenes.anySceneHasCue
    }
    ShowSourceChoices {
        id: sourceChoices
        model: root.model
    }

    // Keys 1–9: the first nine scenes of the show order that are on the grid, wherever
    // it is scrolled. One press, one fire: a held key must not restart a clip or re-run
    // a mix.
    Repeater {
        model: 9
        delegate: Item {
            id: key
            required property int index
            Shortcut {
                objectName: "sceneKey_" + (key.index + 1)
                sequence: String(key.index + 1)
                autoRepeat: false
                enabled: !root.arranging && root.visible
                onActivated: {
                    const row = root.scenes.rowOfKey(key.index)
                    if (row >= 0 && places.cellOfScene(row) >= 0)
                        root.scenes.fire(row, "key")
                }
            }
        }
    }

    // Carries the drag of a tile in arrange mode: the tile itself may scroll away and
    // be reused for another place before the drop.
    Item {
        id: dragCarrier
        objectName: "tileDragSource"
        property string sceneId
        function start(id, image, go) {
            dragCarrier.sceneId = id
            dragCarrier.Drag.imageSource = image
            dragCarrier.Drag.active = go
        }
        function stop() { dragCarrier.Drag.active = false }
        Drag.dragType: Drag.Automatic
        Drag.supportedActions: Qt.MoveAction | Qt.CopyAction
        Drag.proposedAction: Qt.MoveAction
        Drag.mimeData: ({ "text/plain": DragPayload.sceneText(dragCarrier.sceneId) })
        Drag.hotSpot: Qt.point(tileMetrics.previewWidth / 2, tileMetrics.previewHeight / 2)
    }

    // Scrolls sideways only when the columns cannot shrink any further (a tiny window).
    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: Math.max(width, geometry.blockWidth + 2 * geometry.margin)
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        interactive: contentWidth > width
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.horizontal: ScrollBar { policy: flick.contentWidth > flick.width ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }

        // A list of rows, each with its places: the view pools a row that scrolls out
        // and reuses it, places and tiles included, for the row coming in.
        ListView {
            id: grid
            objectName: "gridView"
            readonly property real cellWidth: geometry.cellWidth + geometry.spacing
            readonly property real cellHeight: geometry.cellHeight + geometry.spacing
            x: Math.max(geometry.originX, geometry.margin)
            width: geometry.columns * grid.cellWidth
            height: flick.height
            // Centred while the rows fit, else from the top with the margin.
            topMargin: Math.max(geometry.originY, geometry.margin)
            bottomMargin: geometry.margin
            model: ShowGridRows {
                cells: places
            }
            reuseItems: true
            // One row past each edge, so a slow scroll never shows a gap. Built once the
            // window has shown its first frame: the rows out of sight need not delay it.
            property bool shown: false
            cacheBuffer: grid.shown ? Math.ceil(grid.cellHeight) : 0
            Connections {
                target: grid.Window.window
                enabled: !grid.shown
                function onFrameSwapped() { grid.shown = true }
            }
            currentIndex: -1
            keyNavigationEnabled: false
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight + topMargin + bottomMargin > height
            ScrollBar.vertical: vbar
            Component.onCompleted: contentItem.objectName = "gridBlock"

            // The cell of the cell list at a point of the rows' block, or -1.
            function cellAt(x, y) {
                const row = grid.itemAt(x, y)
                return row ? row.cellAt(Math.floor(x / grid.cellWidth)) : -1
            }

            delegate: Item {
                id: gridRow
                required property int index
                // Kept unused by the view for reuse (a removed row included).
                property bool pooled: false
                function cellAt(column) { return rowCells.cellAt(column) }
                width: grid.width
                height: grid.cellHeight
                ListView.onPooled: gridRow.pooled = true
                ListView.onReused: gridRow.pooled = false
                ShowCellRow {
                    id: rowCells
                    cells: places
                    row: gridRow.index
                }
                Repeater {
                    model: rowCells
                    delegate: GridCell {
                        x: index * grid.cellWidth
                        width: geometry.cellWidth
                        height: geometry.cellHeight
                        pooled: gridRow.pooled
                        scenes: root.scenes
                        arranging: root.arranging
                        metrics: tileMetrics
                        choices: sourceChoices
                        buttonsOnly: root.view.showButtonsOnly
                        dragSource: dragCarrier
                    }
                }
            }
        }
    }

    // Seen only when the tiles would be too small to read and the grid scrolls; at the
    // page's right edge even when the columns scroll sideways.
    ScrollBar {
        id: vbar
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.bottomMargin: flick.contentWidth > flick.width ? 10 : 0
        orientation: Qt.Vertical
        policy: grid.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }

    // Arrange mode: a dragged tile held near the top or bottom edge scrolls the grid, so
    // it can go to any place. A drop on the edge lands on the place beneath it.
    component ScrollEdge: DragScrollEdge {
        id: edge
        view: grid
        visible: root.arranging && edge.canScroll
        anchors.left: parent.left
        anchors.right: parent.right
        onDropped: drop => {
            const p = edge.mapToItem(grid.contentItem, drop.x, drop.y)
            const place = places.placeOf(grid.cellAt(p.x, p.y))
            drop.accepted = place.x >= 0 && root.scenes.place(DragPayload.sceneOf(drop.text), place.x, place.y)
        }
    }
    ScrollEdge {
        objectName: "scrollEdgeUp"
        direction: -1
        anchors.top: parent.top
    }
    ScrollEdge {
        objectName: "scrollEdgeDown"
        direction: 1
        anchors.bottom: parent.bottom
    }
}
