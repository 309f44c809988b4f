import QtQuick
import Orvella.Ui

// A label in its colour over a source name, on a tinted plate; grey when `stale` (the
// value is what the switcher showed before its link dropped).
Rectangle {
    id: root
    required property string label
    required property string value
    required property color tint
    property bool stale: false
    readonly property color shade: root.stale ? Theme.secondary : root.tint

    implicitWidth: Math.max(100, Math.min(240, column.implicitWidth + 20))
    implicitHeight: column.implicitHeight + 10
    radius: 8
    color: Theme.alpha(root.shade, root.stale ? 0.1 : 0.15)
    border.color: root.stale ? Theme.alpha(Theme.secondary, 0.5) : "transparent"
    border.width: 1
    Accessible.role: Accessible.StaticText
    Accessible.name: root.label + " · " + root.value + (root.stale ? " (zuletzt gesehen)" : "")

    Column {
        id: column
        x: 10
        y: 5
        spacing: 2
        Text {
            objectName: "statusLabel"
            width: Math.min(implicitWidth, 220)
            text: root.label
            textFormat: Text.PlainText
            color: root.shade
            font.pixelSize: Theme.caption2Size
            font.bold: true
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            objectName: "statusValue"
            width: Math.min(implicitWidth, 220)
            text: root.value
            textFormat: Text.PlainText
            color: root.stale ? Theme.secondary : Theme.primary
            font.pixelSize: Theme.calloutSize
            font.weight: Font.Medium
            font.italic: root.stale
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
