import QtQuick
import Orvella.Ui

// A label in its colour over a source name, on a tinted plate.
Rectangle {
    id: root
    required property string label
    required property string value
    required property color tint

    implicitWidth: Math.max(100, column.implicitWidth + 20)
    implicitHeight: column.implicitHeight + 10
    radius: 8
    color: Theme.alpha(root.tint, 0.15)
    Accessible.role: Accessible.StaticText
    Accessible.name: root.label + " · " + root.value

    Column {
        id: column
        x: 10
        y: 5
        spacing: 2
        Text {
            objectName: "statusLabel"
            text: root.label
            textFormat: Text.PlainText
            color: root.tint
            font.pixelSize: Theme.caption2Size
            font.bold: true
            maximumLineCount: 1
        }
        Text {
            objectName: "statusValue"
            text: root.value
            textFormat: Text.PlainText
            color: Theme.primary
            font.pixelSize: Theme.calloutSize
            font.weight: Font.Medium
            maximumLineCount: 1
        }
    }
}
