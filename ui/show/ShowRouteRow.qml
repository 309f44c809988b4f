import QtQuick
import QtQuick.Layouts
import Orvella.Ui

// One route of the table face: source (a chooser, or text for the cue row) → output.
// Dimmed when the scene leaves the output alone.
RowLayout {
    id: root
    required property var route
    required property Item tile
    readonly property real font: root.tile.metrics.rowFont
    readonly property bool hasSource: root.route.source !== null && root.route.source !== undefined
    // The cue row never has a chooser; in arrange mode the face only shows.
    readonly property bool chooser: !root.route.isRolavo && !root.tile.arranging

    objectName: "routeRow_" + root.route.routeId
    spacing: 0.4 * root.font
    opacity: root.hasSource ? 1.0 : 0.55

    // The source gets the larger share: it is what the operator reads and picks.
    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 3
        SourceMenu {
            visible: root.chooser
            anchors.verticalCenter: parent.verticalCenter
            maxWidth: parent.width
            scenes: root.tile.scenes
            choices: root.route.routeId === "prg" ? root.tile.choices.program : root.tile.choices.aux
            sceneRow: root.tile.index
            row: root.route.routeId
            current: root.route.sourceID
            currentName: root.hasSource ? root.route.source : ""
            fontSize: root.font
            live: root.tile.live
        }
        Text {
            visible: !root.chooser
            objectName: "routeSource"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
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
        symbol: "arrow.right"
        size: 0.7 * root.font
        color: "white"
        opacity: 0.7
    }
    Text {
        objectName: "routeTarget"
        Layout.fillWidth: true
        Layout.preferredWidth: 2
        text: root.route.target
        textFormat: Text.PlainText
        color: root.route.isRolavo ? Theme.cueTarget : root.route.routeId === "prg" ? Theme.programTarget : Qt.rgba(1, 1, 1, 0.9)
        font.pixelSize: root.font
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
