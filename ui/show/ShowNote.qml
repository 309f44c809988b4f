import QtQuick
import Orvella.Ui

// A brief note over the foot of the show page: a fire that could not go out, or the
// switcher's link back. The status presenter clears it after a few seconds.
Rectangle {
    id: root
    required property ShowStatus status
    // Kept while fading out, so the plate does not shrink to nothing first.
    property string shown: ""
    property bool error: false
    property bool warn: false
    Connections {
        target: root.status
        function onNoteChanged() {
            if (root.status.note.length === 0)
                return
            root.shown = root.status.note
            root.error = root.status.noteTone === "error"
            root.warn = root.status.noteTone === "warn"
        }
    }

    visible: opacity > 0
    opacity: root.status.note.length > 0 ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 150 } }
    width: Math.min(noteIcon.width + 8 + noteText.implicitWidth + 32, parent ? parent.width - 24 : 600)
    height: Math.max(noteIcon.height, noteText.height) + 18
    radius: Math.min(height / 2, 18)
    color: root.error ? Qt.rgba(0.42, 0.1, 0.08, 0.96)
         : root.warn ? Qt.rgba(0.40, 0.28, 0.0, 0.96) : Qt.rgba(0.08, 0.32, 0.14, 0.96)
    border.color: root.error ? Theme.red : root.warn ? Theme.orange : Theme.green
    border.width: 1.5
    Accessible.role: Accessible.AlertMessage
    Accessible.name: root.shown

    SymbolIcon {
        id: noteIcon
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        symbol: root.error || root.warn ? "exclamationmark.triangle.fill" : "checkmark.circle.fill"
        size: 16
        color: root.error || root.warn ? Theme.orange : Theme.green
    }
    Text {
        id: noteText
        objectName: "noteText"
        x: noteIcon.x + noteIcon.width + 8
        anchors.verticalCenter: parent.verticalCenter
        width: root.width - x - 16
        text: root.shown
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: Theme.fontSize + 1
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
    }
}
