import QtQuick
import Orvella.Ui
import QtQuick.Controls
import QtQuick.Layouts

// A menu entry that also names its keyboard shortcut, right-aligned.
MenuItem {
    id: root
    readonly property string shortcutText: root.action && root.action.shortcut
        ? ViewHelpers.shortcutLabel(root.action.shortcut) : ""

    contentItem: RowLayout {
        spacing: 24
        Text {
            text: root.text
            textFormat: Text.PlainText
            color: root.enabled ? Theme.primary : Theme.secondary
            font: root.font
            Layout.fillWidth: true
        }
        Text {
            visible: root.shortcutText.length > 0
            text: root.shortcutText
            textFormat: Text.PlainText
            color: root.highlighted ? Theme.primary : Theme.secondary
            font: root.font
        }
    }
}
