import QtQuick
import QtQuick.Controls
import Orvella.Ui

// The grid of tiles: the cells (drop targets and placeholders) row by row, and over
// them one tile per placed scene, which glides to its new cell when it is placed.
Item {
    id: root
    required property QtObject model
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
        gridRows: cells.gridRows
        arranging: root.arranging
        face: root.view.showButtonsOnly ? ShowGridGeometry.Buttons : ShowGridGeometry.Table
        routeRows: root.show.auxCount + 1 + (root.scenes.anySceneHasCue ? 1 : 0)
    }
    ShowCellModel {
        id: cells
        scenes: root.scenes
        columns: geometry.columns
        arranging: root.arranging
    }
    ShowTileModel {
        id: tiles
        cells: cells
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

    // Scrolls only when the cells cannot shrink any further (a tiny window, many rows).
    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: Math.max(width, geometry.blockWidth + 2 * geometry.margin)
        contentHeight: Math.max(height, geometry.blockHeight + 2 * geometry.margin)
        interactive: contentHeight > height || contentWidth > width
        boundsBehavior: Flickable.StopAtBounds
        // Seen only when the tiles would be too small to read and the grid scrolls.
        ScrollBar.vertical: ScrollBar { policy: flick.contentHeight > flick.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }
        ScrollBar.horizontal: ScrollBar { policy: flick.contentWidth > flick.width ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }

        Item {
            id: block
            objectName: "gridBlock"
            x: Math.max(geometry.originX, geometry.margin)
            y: Math.max(geometry.originY, geometry.margin)
            width: geometry.blockWidth
            height: geometry.blockHeight

            Repeater {
                model: tiles
                delegate: ShowTile {
                    visible: displayRow >= 0
                    scenes: root.scenes
                    metrics: tileMetrics
                    choices: sourceChoices
                    arranging: root.arranging
                    buttonsOnly: root.view.showButtonsOnly
                    x: (col ?? 0) * (geometry.cellWidth + geometry.spacing)
                    y: Math.max(displayRow, 0) * (geometry.cellHeight + geometry.spacing)
                    width: geometry.cellWidth
                    height: geometry.cellHeight
                    // A placed tile glides to its new cell.
                    Behavior on x { enabled: root.arranging; NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
                    Behavior on y { enabled: root.arranging; NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
                }
            }

            // Over the tiles: the drop targets and their highlight (they take no clicks).
            Repeater {
                model: cells
                delegate: GridCell {
                    scenes: root.scenes
                    arranging: root.arranging
                    x: col * (geometry.cellWidth + geometry.spacing)
                    y: displayRow * (geometry.cellHeight + geometry.spacing)
                    width: geometry.cellWidth
                    height: geometry.cellHeight
                }
            }
        }
    }
}
