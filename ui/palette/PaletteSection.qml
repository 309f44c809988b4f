import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvella.Ui

// One section of the source palette: its title and a draggable chip per member.
ColumnLayout {
    id: root
    required property string title
    required property int section
    // The palette's scroll area: the chips are made only where it shows them.
    required property Flickable viewport
    signal renameRequested(int sourceId, string currentName)

    visible: list.count > 0
    spacing: 6

    SourceListModel {
        id: list
        model: OrvellaApp.model
        section: root.section
    }

    Text {
        text: root.title.toUpperCase()
        textFormat: Text.PlainText
        color: Theme.secondary
        font.pixelSize: Theme.captionSize
        font.weight: Font.DemiBold
    }
    PaletteList {
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight
        viewport: root.viewport
        model: list
        delegate: SourceChip {
            id: chip
            required property string longName
            required property bool hasOwnName
            objectName: "paletteChip_" + sourceId
            large: true
            width: ListView.view.width
            Accessible.role: Accessible.Button
            HoverHandler { id: hover }
            ToolTip.visible: hover.hovered
            ToolTip.delay: 600
            ToolTip.text: "Ziehen: " + chip.longName + " · Rechtsklick: umbenennen"
            TextDragSource { payload: DragPayload.sourceText(chip.sourceId) }
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: chipMenu.openAtPointer(chip)
            }
            LazyMenu {
                id: chipMenu
                menu: PopupMenu {
                    objectName: "chipMenu"
                    SymbolMenuItem {
                        objectName: "renameItem"
                        text: "Umbenennen …"
                        onTriggered: root.renameRequested(chip.sourceId, chip.Accessible.name)
                    }
                    SymbolMenuItem {
                        objectName: "switcherNameItem"
                        text: "Name vom Mischer verwenden"
                        visible: chip.hasOwnName
                        enabled: chip.hasOwnName
                        height: visible ? implicitHeight : 0
                        onTriggered: OrvellaApp.model.show.renameSource(chip.sourceId, "")
                    }
                }
            }
        }
    }
}
