import QtQuick
import Orvella.Ui

// One place of the grid. In arrange mode an empty place shows a dashed placeholder,
// a place under a dragged tile is outlined, and a dropped "scene:" payload puts that
// scene here (swapping with the tile that was here). Outside arrange mode it refuses
// every drop.
DropArea {
    id: root
    required property int col
    required property int row
    required property int displayRow
    required property int sceneRow
    required property SceneListModel scenes
    required property bool arranging
    readonly property bool targeted: root.containsDrag && root.arranging

    objectName: "cell_" + col + "_" + row
    keys: ["text/plain"]

    onEntered: drag => drag.accepted = root.arranging
    onDropped: drop => drop.accepted = root.arranging && root.scenes.place(DragPayload.sceneOf(drop.text), root.col, root.row)

    DashedFrame {
        objectName: "placeholder"
        anchors.fill: parent
        visible: root.arranging && root.sceneRow < 0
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
