import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvella.Ui

// The page where the show is built: the source palette on the left, the scene cards in
// an adaptive grid on the right, the whole page scaled by the editor's zoom.
ZoomedContainer {
    id: root
    readonly property AppModel model: OrvellaApp.model
    readonly property ViewSettings view: OrvellaApp.view
    readonly property alias scenes: sceneList
    readonly property alias layout: layout

    zoom: root.view.editorZoom

    SceneListModel {
        id: sceneList
        model: root.model
    }
    AuxListModel {
        id: auxList
        model: root.model
    }
    EditorLayout {
        id: layout
        width: root.box.width
        gridWidth: cardScroll.availableWidth
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        SourcePalette {
            objectName: "sourcePalette"
            auxes: auxList
            Layout.preferredWidth: layout.paletteWidth
            Layout.fillHeight: true
        }
        Rectangle {
            color: Theme.separator
            implicitWidth: 1
            Layout.fillHeight: true
        }
        // The cards by index into the layout's columns; only the rows on screen (and
        // one beyond each edge) are built, and reused while the page scrolls.
        Item {
            id: cardScroll
            objectName: "cardScroll"
            readonly property real availableWidth: width - cardBar.width
            // Within the padding, so the bands never cover a card.
            readonly property real band: layout.padding - 4
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            GridView {
                id: cardGrid
                objectName: "cardGrid"
                // Every card is as tall as the tallest one built: the cards differ only
                // when a new aux output or a cue comes or goes, and then all at once.
                property real cardHeight: 200
                // Changing the cell size while the view builds its items misplaces them:
                // the cards are measured once the building is done.
                function noteCardHeight() { Qt.callLater(cardGrid.measure) }
                function measure() {
                    let tallest = 0
                    const items = cardGrid.contentItem.children
                    for (let i = 0; i < items.length; ++i)
                        if (items[i].sceneId !== undefined && items[i].index >= 0 && !items[i].pooled)
                            tallest = Math.max(tallest, items[i].implicitHeight)
                    if (tallest > 0)
                        cardGrid.cardHeight = tallest
                }
                // Exactly the layout's columns fit: the view counts them from its width.
                // Above and below it the bands that scroll it during a drag.
                x: layout.padding
                y: cardScroll.band
                width: cardScroll.availableWidth - layout.padding + layout.spacing / 2
                height: parent.height - 2 * cardScroll.band
                topMargin: layout.padding - cardScroll.band
                bottomMargin: layout.padding - cardScroll.band
                cellWidth: layout.cardWidth + layout.spacing
                cellHeight: cardGrid.cardHeight + layout.spacing
                // Not before the layout knows the card width: cells of a pixel would have
                // the view build a card for every scene at once.
                model: layout.cardWidth > 1 && cardScroll.width > 0 ? sceneList : null
                reuseItems: true
                currentIndex: -1
                cacheBuffer: Math.ceil(cellHeight)
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: cardBar

                delegate: SceneCard {
                    id: card
                    // Not a card while the view keeps it unused for reuse.
                    property bool pooled: false
                    objectName: index >= 0 && !pooled ? "sceneCard_" + index : ""
                    GridView.onPooled: card.pooled = true
                    GridView.onReused: card.pooled = false
                    width: layout.cardWidth
                    height: implicitHeight
                    scenes: sceneList
                    auxes: auxList
                    onImplicitHeightChanged: cardGrid.noteCardHeight()
                    Component.onCompleted: cardGrid.noteCardHeight()
                }
                // The new-scene button takes the place after the last card: in the last
                // row when it has room (the footer then sits below that row and has no
                // height), else alone in a row of its own.
                footer: Item {
                    readonly property int free: sceneList.count % layout.columns
                    width: cardGrid.width
                    height: free === 0 ? newScene.height + layout.spacing : 0
                    NewSceneButton {
                        id: newScene
                        objectName: "newSceneButton"
                        x: parent.free * cardGrid.cellWidth
                        y: parent.free === 0 ? 0 : -cardGrid.cellHeight
                        width: layout.cardWidth
                        onClicked: sceneList.addScene()
                    }
                }
            }
            // A card's handle or a source dragged to the band at the top or bottom edge
            // scrolls the cards, so it can be dropped on any of them.
            DragScrollEdge {
                objectName: "cardScrollUp"
                view: cardGrid
                direction: -1
                visible: canScroll
                height: cardScroll.band
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: cardBar.left
                onDropped: drop => drop.accepted = false
            }
            DragScrollEdge {
                objectName: "cardScrollDown"
                view: cardGrid
                direction: 1
                visible: canScroll
                height: cardScroll.band
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.right: cardBar.left
                onDropped: drop => drop.accepted = false
            }
            ScrollBar {
                id: cardBar
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                orientation: Qt.Vertical
                policy: ScrollBar.AlwaysOn
            }
        }
    }

    // Once the page shows, no field keeps the keyboard focus (typically a name field).
    OneShot {
        objectName: "startFocusDrop"
        interval: 100
        Component.onCompleted: start()
        onFired: { if (root.Window.activeFocusItem) root.Window.activeFocusItem.focus = false }
    }
}
