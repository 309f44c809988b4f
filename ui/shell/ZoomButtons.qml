import QtQuick
import Orvella.Ui

// Minus, percentage and plus for the editor's scale, on one rounded plate.
Rectangle {
    id: root
    required property ViewSettings view

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    radius: 6
    color: Theme.primaryAt(0.08)

    Row {
        id: row
        PlainButton {
            objectName: "zoomOut"
            width: 26; height: 22
            enabled: root.view.canZoomOut
            toolTip: ViewHelpers.shortcutHint("Verkleinern (⌘−)")
            Accessible.name: "Verkleinern"
            contentItem: SymbolIcon { symbol: "minus"; size: 16 }
            onClicked: root.view.zoomOut()
        }
        PlainButton {
            objectName: "zoomReset"
            width: 44; height: 22
            toolTip: ViewHelpers.shortcutHint("Zurück auf 100 % (⌘0)")
            contentItem: Text {
                objectName: "zoomLabel"
                text: ViewHelpers.zoomLabel(root.view.editorZoom)
                textFormat: Text.PlainText
                color: Theme.primary
                font.pixelSize: 11
                font.weight: Font.Medium
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: root.view.resetZoom()
        }
        PlainButton {
            objectName: "zoomIn"
            width: 26; height: 22
            enabled: root.view.canZoomIn
            toolTip: ViewHelpers.shortcutHint("Vergrößern (⌘+)")
            Accessible.name: "Vergrößern"
            contentItem: SymbolIcon { symbol: "plus"; size: 16 }
            onClicked: root.view.zoomIn()
        }
    }
}
