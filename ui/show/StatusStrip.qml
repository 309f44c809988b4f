import QtQuick
import QtQuick.Controls
import Orvella.Ui

// Along the bottom: what the switcher has on program, preview and each aux output, the
// cue application's tile, and the keyboard hint. Scrolls sideways when it is too long.
Flickable {
    id: root
    required property ShowStatus status

    implicitHeight: row.implicitHeight + 16
    contentWidth: row.implicitWidth + 28
    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    interactive: contentWidth > width
    clip: true

    Row {
        id: row
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        ShowStatusTile {
            objectName: "statusProgram"
            label: "PROGRAM"
            value: root.status.programName
            tint: Theme.red
        }
        ShowStatusTile {
            objectName: "statusPreview"
            label: "PREVIEW"
            value: root.status.previewName
            tint: Theme.green
        }
        Repeater {
            model: root.status.auxTiles
            ShowStatusTile {
                required property var modelData
                required property int index
                objectName: "statusAux_" + index
                label: modelData.label
                value: modelData.value
                tint: Theme.accent
            }
        }
        RolavoStatusTile {
            objectName: "rolavoStatusTile"
            visible: root.status.cueTileVisible
        }
        Text {
            objectName: "keysHint"
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: 6
            text: OrvellaApp.view.arranging ? "Beim Anordnen schalten Tasten und Klicks nicht" : "Tasten 1–9 schalten die Szenen"
            textFormat: Text.PlainText
            color: Theme.secondary
            font.pixelSize: Theme.captionSize
        }
    }
}
