import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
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
    contentItem: RowLayout {
        spacing: 28
        Text {
            text: root.text
            textFormat: Text.PlainText
            color: root.enabled ? Theme.primary : Theme.secondary
            font.pixelSize: 13
            Layout.fillWidth: true
        }
        Text {
            visible: root.shortcutText.length > 0
            text: root.shortcutText
            textFormat: Text.PlainText
            color: root.highlighted ? Theme.primary : Theme.secondary
            font.pixelSize: 13
        }
    }
}
