import QtQuick
import QtQuick.Controls
import Orvella.Ui

// The cue application's tile of the status strip: what it has on air, or that it does
// not answer; its message as the tooltip.
Rectangle {
    id: root
    readonly property RolavoClient rolavo: OrvellaApp.model.rolavo
    readonly property string value: root.rolavo.online ? (root.rolavo.onAirTitle ?? "–") : "nicht erreichbar"

    implicitWidth: Math.min(240, Math.max(100, column.implicitWidth + 20))
    implicitHeight: column.implicitHeight + 10
    radius: 8
    color: Theme.alpha(Theme.rolavoTint, 0.15)
    Accessible.role: Accessible.StaticText
    Accessible.name: "ROLAVO · " + root.value
    ToolTip.visible: hover.hovered && ToolTip.text.length > 0
    ToolTip.delay: 600
    ToolTip.text: root.rolavo.message ?? ""

    HoverHandler {
        id: hover
    }
    Column {
        id: column
        x: 10
        y: 5
        width: Math.min(implicitWidth, 220)
        spacing: 2
        Text {
            text: "ROLAVO"
            textFormat: Text.PlainText
            color: Theme.rolavoTint
            font.pixelSize: Theme.caption2Size
            font.bold: true
        }
        Text {
            objectName: "rolavoValue"
            width: Math.min(implicitWidth, 220)
            text: root.value
            textFormat: Text.PlainText
            color: Theme.primary
            font.pixelSize: Theme.calloutSize
            font.weight: Font.Medium
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
