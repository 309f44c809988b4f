import QtQuick
import Orvella.Ui

// One source as a small tile: its symbol and display name. `large` in the palette,
// small inside a scene's slot.
Rectangle {
    id: root
    required property int sourceId
    property bool large: true

    readonly property real symbolWidth: root.large ? 24 : 20
    implicitWidth: 20 + root.symbolWidth + 8 + name.implicitWidth
    implicitHeight: row.implicitHeight + (root.large ? 16 : 10)
    radius: Theme.chipRadius
    color: Theme.primaryAt(0.12)
    Accessible.role: Accessible.StaticText
    Accessible.name: info.name

    SourceInfo {
        id: info
        model: OrvellaApp.model
        sourceId: root.sourceId
    }

    Row {
        id: row
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        SymbolIcon {
            symbol: info.icon
            size: root.large ? 16 : 13
            width: root.symbolWidth
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: name
            objectName: "chipName"
            text: info.name
            textFormat: Text.PlainText
            color: Theme.primary
            font.pixelSize: root.large ? Theme.fontSize : Theme.fontSize - 1
            maximumLineCount: 1
            elide: Text.ElideRight
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Math.floor(font.pixelSize * 0.8)
            width: Math.max(0, Math.min(implicitWidth, root.width - 20 - root.symbolWidth - 8))
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
