import QtQuick
import Orvella.Ui

// A short note over the page after an undo or redo by key, so that a step taken back by
// accident does not go unseen: "Rückgängig: Szene ändern". Gone after 3 s.
Rectangle {
    id: root
    objectName: "stepNote"

    // "Rückgängig" or "Wiederholt" and the step's name.
    function say(kind, step) {
        noteText.text = step.length > 0 ? kind + ": " + step : kind
        root.visible = true
        hide.restart()
    }

    visible: false
    width: Math.min(noteRow.implicitWidth + 28, parent ? parent.width - 24 : noteRow.implicitWidth + 28)
    height: noteRow.implicitHeight + 16
    radius: height / 2
    color: Theme.panel
    border.color: Theme.panelBorder
    Accessible.role: Accessible.AlertMessage
    Accessible.name: noteText.text

    Row {
        id: noteRow
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 28)
        spacing: 8
        SymbolIcon {
            symbol: noteText.text.startsWith("Rückgängig") ? "arrow.uturn.backward" : "arrow.uturn.forward"
            size: 16
            color: Theme.primary
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: noteText
            objectName: "stepNoteText"
            width: Math.min(implicitWidth, noteRow.width - 24)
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
