import QtQuick
import Orvella.Ui

// One cue of the cue app: its kind's symbol (or a warning when it went missing) and
// "number. title", on the cue tint.
Rectangle {
    id: root
    property var number: null
    property string title: ""
    property string kind: ""
    property bool large: true
    property bool missing: false

    readonly property real symbolWidth: root.large ? 22 : 18
    implicitWidth: 20 + root.symbolWidth + 8 + label.implicitWidth
    implicitHeight: row.implicitHeight + (root.large ? 14 : 10)
    radius: Theme.chipRadius
    color: Theme.alpha(Theme.rolavoTint, 0.18)
    Accessible.role: Accessible.StaticText
    Accessible.name: label.text

    Row {
        id: row
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        SymbolIcon {
            objectName: "cueSymbol"
            symbol: EditorRules.cueSymbol(root.kind, root.missing)
            size: root.large ? 15 : 12
            width: root.symbolWidth
            color: root.missing ? Theme.orange : Theme.rolavoTint
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label
            objectName: "cueText"
            text: EditorRules.cueText(root.number, root.title)
            textFormat: Text.PlainText
            color: Theme.primary
            font.pixelSize: root.large ? Theme.fontSize : Theme.fontSize - 1
            maximumLineCount: 1
            elide: Text.ElideMiddle
            width: Math.max(0, Math.min(implicitWidth, root.width - 20 - root.symbolWidth - 8))
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
