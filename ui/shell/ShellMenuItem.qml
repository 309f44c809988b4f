import QtQuick
import QtQuick.Controls
import Orvella.Ui

// A menu entry that also names its keyboard shortcut, right-aligned.
MenuItem {
    id: root
    // An action whose key is handled elsewhere names it in `keys`.
    readonly property string shortcutText: !root.action ? ""
        : root.action.shortcut ? ViewHelpers.shortcutLabel(root.action.shortcut)
        : root.action.keys ? ViewHelpers.shortcutLabel(root.action.keys) : ""

    function report() { if (root.menu && root.menu.widest !== undefined) root.menu.widest = Math.max(root.menu.widest, implicitWidth) }
    onImplicitWidthChanged: report()
    onMenuChanged: report()
    leftPadding: 12
    rightPadding: 12
    implicitHeight: 26
    // Neither a check box nor a submenu arrow: the style would make both for every entry.
    indicator: null
    arrow: null
    background: Rectangle {
        x: 5
        width: root.width - 10
        radius: 4
        color: root.highlighted ? Theme.accent : "transparent"
    }
    // The name on the left, the key on the right, 28 apart at the least.
    contentItem: Item {
        implicitWidth: label.implicitWidth + (keys.visible ? 28 + keys.implicitWidth : 0)
        implicitHeight: Math.max(label.implicitHeight, keys.implicitHeight)
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            textFormat: Text.PlainText
            color: root.enabled ? Theme.primary : Theme.secondary
            font.pixelSize: 13
        }
        Text {
            id: keys
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: root.shortcutText.length > 0
            text: root.shortcutText
            textFormat: Text.PlainText
            color: root.highlighted ? Theme.primary : Theme.secondary
            font.pixelSize: 13
        }
    }
}
