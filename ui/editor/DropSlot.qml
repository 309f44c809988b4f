import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvella.Ui

// One source slot of a scene card: a label, the chip of the source the scene sets (or
// a hint), and a clear button. Takes "atemsrc:" drops and offers the catalogue on a
// right click. `picked` carries the new id, or null to leave this output alone.
Rectangle {
    id: root
    required property string title
    required property string icon
    required property color tint
    required property var value
    property bool programOnly: false
    readonly property bool hasValue: value !== null && value !== undefined
    readonly property bool targeted: dropArea.containsDrag
    readonly property bool rejected: rule.rejected
    signal picked(var id)

    implicitHeight: Math.max(32, row.implicitHeight + 8)
    radius: Theme.slotRadius
    color: root.targeted ? Theme.alpha(root.tint, 0.25) : Qt.rgba(0, 0, 0, 0.18)
    Accessible.role: Accessible.Grouping
    Accessible.name: root.title

    SlotDrop {
        id: rule
        programOnly: root.programOnly
    }

    DashedFrame {
        anchors.fill: parent
        radius: root.radius
        lineWidth: root.targeted ? 2 : 1
        dashed: !root.hasValue
        color: root.targeted ? root.tint : Theme.alpha(Theme.secondary, 0.4)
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
            clip: true
            SymbolIcon {
                symbol: root.icon
                size: 15
                color: root.tint
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: root.title
                textFormat: Text.PlainText
                color: root.tint
                font.pixelSize: Theme.fontSize
                font.weight: Font.Medium
                maximumLineCount: 1
                elide: Text.ElideRight
                width: 124 - 20
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Text {
            objectName: "slotHint"
            visible: !root.hasValue
            text: root.rejected ? "Diese Quelle geht nicht auf Program" : "Quelle hierher ziehen"
            textFormat: Text.PlainText
            color: root.rejected ? Theme.orange : Theme.tertiary
            font.pixelSize: Theme.captionSize + 1
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        SourceChip {
            id: chip
            objectName: "slotChip"
            visible: root.hasValue
            sourceId: root.hasValue ? root.value : -1
            large: false
            Layout.maximumWidth: row.width - 124 - 30 - 20
            TextDragSource {
                payload: DragPayload.sourceText(chip.sourceId)
            }
        }
        Item {
            visible: root.hasValue
            Layout.fillWidth: true
        }
        PlainButton {
            objectName: "slotClear"
            visible: root.hasValue
            implicitWidth: 22
            implicitHeight: 22
            radius: 11
            toolTip: "Leeren – dieser Ausgang wird von der Szene nicht verändert"
            Accessible.name: "Leeren"
            contentItem: SymbolIcon { symbol: "xmark.circle.fill"; size: 16; color: Theme.secondary }
            onClicked: root.picked(null)
        }
    }

    DropArea {
        id: dropArea
        objectName: "slotDrop"
        anchors.fill: parent
        keys: ["text/plain"]
        onDropped: drop => {
            const id = rule.take(drop.text)
            if (id === null || id === undefined) { drop.accepted = false; return }
            root.picked(id)
            drop.accept(Qt.CopyAction)
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: menuLoader.openAtPointer(root)
    }
    SourceMenuLoader {
        id: menuLoader
        sources: root.programOnly ? SourceListModel.ProgramAllowed : SourceListModel.Catalog
        clearable: root.hasValue
        onPicked: id => root.picked(id)
    }
}
