import QtQuick
import QtQuick.Controls
import Orvella.Ui

// A menu entry with an optional symbol before its text; `destructive` draws it red,
// `heading` as a section title that cannot be chosen.
MenuItem {
    id: root
    property string symbol: ""
    property color symbolColor: Theme.primary
    property bool destructive: false
    property bool heading: false

    function report() { if (root.menu && root.menu.widest !== undefined) root.menu.widest = Math.max(root.menu.widest, implicitWidth) }
    onImplicitWidthChanged: report()
    onMenuChanged: report()
    enabled: !heading
    leftPadding: 12
    rightPadding: 16
    implicitHeight: heading ? 22 : 26
    // Neither a check box nor a submenu arrow: the style would make both for every entry.
    indicator: null
    arrow: null
    implicitWidth: leftPadding + rightPadding + row.implicitWidth
    Accessible.role: Accessible.MenuItem
    Accessible.name: root.text
    background: Rectangle {
        x: 5
        width: root.width - 10
        radius: 4
        color: root.highlighted && !root.heading ? Theme.accent : "transparent"
    }
    contentItem: Item {
        Row {
            id: row
            spacing: 8
            anchors.verticalCenter: parent.verticalCenter
            SymbolIcon {
                visible: root.symbol.length > 0
                symbol: root.symbol.length > 0 ? root.symbol : "circle.fill"
                size: 15
                color: root.symbolColor
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: root.text
                textFormat: Text.PlainText
                color: root.heading ? Theme.secondary : root.destructive ? Theme.red : Theme.primary
                font.pixelSize: root.heading ? Theme.captionSize : Theme.fontSize
                font.weight: root.heading ? Font.DemiBold : Font.Normal
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
