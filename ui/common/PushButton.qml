import QtQuick
import Orvella.Ui
import QtQuick.Controls

// A bordered push button with an optional symbol before its text.
AbstractButton {
    id: root
    property string symbol: ""
    property string toolTip: ""

    hoverEnabled: true
    implicitHeight: 26
    implicitWidth: content.implicitWidth + 20
    opacity: enabled ? 1.0 : 0.4
    background: Rectangle {
        radius: 6
        color: root.pressed ? "#4a4a4e" : root.hovered ? "#444447" : Theme.control
        border.color: Theme.controlBorder
        border.width: 1
    }
    contentItem: Item {
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 5
            SymbolIcon {
                visible: root.symbol.length > 0
                symbol: root.symbol
                size: 15
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                visible: root.text.length > 0
                text: root.text
                textFormat: Text.PlainText
                color: Theme.primary
                font.pixelSize: 13
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    ToolTip.visible: hovered && toolTip.length > 0
    ToolTip.delay: 600
    ToolTip.text: toolTip
}
