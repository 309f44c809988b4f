import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvella.Ui

// The cue of a scene: takes "rolavocue:" drops, shows the cue (with a warning when the
// playlist no longer has it), and lists the playlist on a right click.
Rectangle {
    id: root
    required property var cueId
    required property var storedTitle
    readonly property bool targeted: dropArea.containsDrag
    signal cueSet(string id)
    signal cleared()

    implicitHeight: Math.max(32, row.implicitHeight + 8)
    radius: Theme.slotRadius
    color: root.targeted ? Theme.alpha(Theme.rolavoTint, 0.25) : Qt.rgba(0, 0, 0, 0.18)
    Accessible.role: Accessible.Grouping
    Accessible.name: "Rolavo"

    CueInfo {
        id: info
        client: OrvellaApp.model.rolavo
        cueId: root.cueId
        storedTitle: root.storedTitle
    }

    DashedFrame {
        anchors.fill: parent
        radius: root.radius
        lineWidth: root.targeted ? 2 : 1
        dashed: !info.hasCue
        color: root.targeted ? Theme.rolavoTint : Theme.alpha(Theme.secondary, 0.4)
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 10
        Row {
            Layout.preferredWidth: 124
            Layout.maximumWidth: 124
            spacing: 5
            SymbolIcon {
                symbol: "play.rectangle.on.rectangle"
                size: 15
                color: Theme.rolavoTint
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: "Rolavo"
                textFormat: Text.PlainText
                color: Theme.rolavoTint
                font.pixelSize: Theme.fontSize
                font.weight: Font.Medium
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Text {
            objectName: "cueHint"
            visible: !info.hasCue
            text: "Cue hierher ziehen"
            textFormat: Text.PlainText
            color: Theme.tertiary
            font.pixelSize: Theme.captionSize + 1
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        RolavoChip {
            id: chip
            objectName: "cueChip"
            visible: info.hasCue
            title: info.text
            kind: info.kind
            large: false
            missing: info.missing
            Layout.maximumWidth: row.width - 124 - 30 - 20
            HoverHandler { id: chipHover }
            ToolTip.visible: chipHover.hovered
            ToolTip.delay: 600
            ToolTip.text: info.toolTip
        }
        Item {
            visible: info.hasCue
            Layout.fillWidth: true
        }
        PlainButton {
            objectName: "cueClear"
            visible: info.hasCue
            implicitWidth: 22
            implicitHeight: 22
            radius: 11
            toolTip: "Leeren – Rolavo wird von der Szene nicht gesteuert"
            Accessible.name: "Leeren"
            contentItem: SymbolIcon { symbol: "xmark.circle.fill"; size: 16; color: Theme.secondary }
            onClicked: root.cleared()
        }
    }

    DropArea {
        id: dropArea
        objectName: "cueDrop"
        anchors.fill: parent
        keys: ["text/plain"]
        onDropped: drop => {
            const id = DragPayload.cueOf(drop.text)
            if (id === null || id === undefined) { drop.accepted = false; return }
            root.cueSet(id)
            drop.accept(Qt.CopyAction)
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: cueMenu.openAtPointer(root)
    }
    LazyMenu {
        id: cueMenu
        menu: PopupMenu {
            id: entries
            objectName: "cueMenu"
            CueListModel {
                id: cues
                client: OrvellaApp.model.rolavo
            }
            Instantiator {
                model: cues
                delegate: SymbolMenuItem {
                    required property string cueId
                    required property string label
                    text: label
                    onTriggered: root.cueSet(cueId)
                }
                onObjectAdded: (index, object) => entries.insertItem(index, object)
                onObjectRemoved: (index, object) => entries.removeItem(object)
            }
            MenuSeparator { visible: info.hasCue; height: visible ? implicitHeight : 0 }
            SymbolMenuItem {
                objectName: "cueMenuClear"
                text: "Leeren"
                visible: info.hasCue
                enabled: info.hasCue
                height: visible ? implicitHeight : 0
                onTriggered: root.cleared()
            }
        }
    }
}
