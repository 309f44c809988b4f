import QtQuick
import QtQuick.Controls
import Orvella.Ui

// One media player: its chip (a drag source like every source), the still it shows,
// and a drop target for image files from the file manager.
Rectangle {
    id: root
    required property int sourceId
    required property int mp
    required property string stillLabel
    required property UploadStatus upload
    // The small picture of the still this player shows, when this program put it there.
    property url preview
    readonly property bool targeted: fileDrop.containsDrag
    signal chooseRequested()
    signal fileDropped(url file)

    implicitHeight: row.implicitHeight + (thumb.visible ? thumb.height + 4 : 0) + 4
    radius: Theme.slotRadius
    color: "transparent"
    border.width: 2
    border.color: root.targeted ? Theme.accent : "transparent"
    Accessible.role: Accessible.Button
    Accessible.name: chip.Accessible.name

    Row {
        id: row
        x: 2
        y: 2
        width: root.width - 4
        spacing: 6
        SourceChip {
            id: chip
            sourceId: root.sourceId
            large: true
            // Stretched like the palette's other chips, the still's number beside it.
            width: Math.max(0, row.width - (still.visible ? still.width + 6 : 0))
            TextDragSource { payload: DragPayload.sourceText(root.sourceId) }
        }
        Text {
            id: still
            objectName: "stillLabel"
            visible: root.stillLabel.length > 0
            text: root.stillLabel
            textFormat: Text.PlainText
            color: Theme.secondary
            font.pixelSize: Theme.caption2Size
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    // Under the chip, in line with its name, so the name keeps its room: the video frame
    // made small, the picture fitted into it as on the switcher.
    Rectangle {
        id: thumb
        objectName: "stillPreview"
        visible: root.preview.toString() !== "" && picture.status !== Image.Error
        x: row.x + 42
        y: row.y + row.height + 4
        width: 80
        height: 45
        radius: 4
        color: Theme.primaryAt(0.12)
        Image {
            id: picture
            objectName: "stillPreviewImage"
            anchors.fill: parent
            source: root.preview
            sourceSize.width: 160
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            cache: false
            smooth: true
        }
    }

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered
    ToolTip.delay: 600
    ToolTip.text: "Ziehen: in eine Szene · Bild aus dem Dateimanager hierher ziehen oder Rechtsklick → Bild laden"

    DropArea {
        id: fileDrop
        objectName: "fileDrop"
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: drag => { drag.accepted = drag.hasUrls }
        onDropped: drop => {
            const file = drop.hasUrls ? drop.urls[0] : undefined
            if (!file || !EditorRules.isImageFile(file)) { drop.accepted = false; return }
            // Refused, but never silently: the status line says why.
            if (!root.upload.canUpload) { drop.accepted = false; root.upload.explainRefusal(); return }
            drop.accept(Qt.CopyAction)
            root.fileDropped(file)
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: menu.openAtPointer(root)
    }
    LazyMenu {
        id: menu
        menu: PopupMenu {
            objectName: "playerMenu"
            SymbolMenuItem {
                objectName: "loadImageItem"
                text: "Bild laden …"
                enabled: root.upload.canUpload
                onTriggered: root.chooseRequested()
            }
        }
    }
}
