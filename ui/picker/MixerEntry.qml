import QtQuick
import Orvella.Ui
import QtQuick.Controls

// One found switcher: name, address and how it was found; a tick while connected to it.
AbstractButton {
    id: root
    required property string name
    required property string host
    required property string via
    property bool ticked: false

    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    padding: 6
    implicitHeight: row.implicitHeight + 12
    Accessible.name: root.name

    background: Rectangle {
        radius: 6
        color: Theme.primaryAt(root.pressed ? 0.14 : root.hovered ? 0.1 : 0.05)
    }
    contentItem: Item {
        Row {
            id: row
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            SymbolIcon {
                symbol: "rectangle.3.group.fill"
                size: 18
                anchors.verticalCenter: parent.verticalCenter
            }
            Column {
                spacing: 1
                width: row.width - 18 - 8 - (tick.visible ? tick.width + 8 : 0)
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    objectName: "entryName"
                    width: parent.width
                    text: root.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.primary
                    font.pixelSize: 13
                    font.weight: Font.Medium
                }
                Text {
                    objectName: "entryDetail"
                    width: parent.width
                    text: root.host + " · " + root.via
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.secondary
                    font.pixelSize: 11
                }
            }
            SymbolIcon {
                id: tick
                objectName: "entryTick"
                visible: root.ticked
                symbol: "checkmark.circle.fill"
                size: 18
                color: Theme.green
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
