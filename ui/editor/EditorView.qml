import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvella.Ui

// The page where the show is built: the source palette on the left, the scene cards in
// an adaptive grid on the right, the whole page scaled by the editor's zoom.
ZoomedContainer {
    id: root
    readonly property QtObject model: OrvellaApp.model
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
        ScrollView {
            id: cardScroll
            objectName: "cardScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            Item {
                implicitWidth: cardScroll.availableWidth
                implicitHeight: grid.implicitHeight + 2 * layout.padding
                // Cards go by index into the layout's columns; nothing is wrapped by width.
                Grid {
                    id: grid
                    objectName: "cardGrid"
                    x: layout.padding
                    y: layout.padding
                    columns: layout.columns
                    spacing: layout.spacing
                    Repeater {
                        model: sceneList
                        delegate: SceneCard {
                            objectName: "sceneCard_" + index
                            width: layout.cardWidth
                            scenes: sceneList
                            auxes: auxList
                        }
                    }
                    NewSceneButton {
                        objectName: "newSceneButton"
                        width: layout.cardWidth
                        onClicked: sceneList.addScene()
                    }
                }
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
