import QtQuick
import Orvella.Ui
import QtQuick.Controls

// A button without a bezel whose whole frame takes clicks; shows `toolTip` on hover.
AbstractButton {
    id: root
    property string toolTip: ""
    property color fill: "transparent"
    property real radius: 6

    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    opacity: enabled ? 1.0 : 0.35
    background: Rectangle {
        radius: root.radius
        color: root.pressed ? Theme.primaryAt(0.16) : root.hovered ? Theme.primaryAt(0.1) : root.fill
    }
    ToolTip.visible: hovered && toolTip.length > 0
    ToolTip.delay: 600
    ToolTip.text: toolTip
}
