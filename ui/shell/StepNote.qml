import QtQuick
import Orvella.Ui

// A short note over the page after an undo or redo by key, so that a step taken back by
// accident does not go unseen: "Rückgängig: Szene ändern"; or where the keys work, when
// they change nothing here. Gone after 3 s.
Rectangle {
    id: root
    objectName: "stepNote"
    // The widest the text may be: the window less the note's own insets and a margin.
    readonly property real textRoom: (parent ? parent.width : 600) - 24 - 28 - icon.width - noteRow.spacing

    // "Rückgängig" or "Wiederholt" and the step's name.
    function say(kind, step) {
        noteText.text = step.length > 0 ? kind + ": " + step : kind
        icon.symbol = kind === "Rückgängig" ? "arrow.uturn.backward" : "arrow.uturn.forward"
        root.visible = true
        hide.restart()
    }
    // A step not taken: why, in the note's place; or what a key changed elsewhere
    // (with its own symbol).
    function tell(text, symbol) {
        noteText.text = text
        icon.symbol = symbol !== undefined ? symbol : "arrow.uturn.backward"
        root.visible = true
        hide.restart()
    }

    visible: false
    width: noteRow.implicitWidth + 28
    height: noteRow.implicitHeight + 16
    radius: height / 2
    color: Theme.panel
    border.color: Theme.panelBorder
    Accessible.role: Accessible.AlertMessage
    Accessible.name: noteText.text

    Row {
        id: noteRow
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        SymbolIcon {
            id: icon
            symbol: "arrow.uturn.backward"
            size: 16
            color: Theme.primary
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: noteText
            objectName: "stepNoteText"
            width: Math.min(implicitWidth, root.textRoom)
            textFormat: Text.PlainText
            color: Theme.primary
            font.pixelSize: Theme.fontSize
            font.weight: Font.Medium
            elide: Text.ElideRight
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Timer {
        id: hide
        interval: 3000
        onTriggered: root.visible = false
    }
}
