import QtQuick
import QtQuick.Controls
import Orvella.Ui

// The filled "Fertig" button that ends arrange mode.
AbstractButton {
    id: root
    text: "Fertig"
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    implicitHeight: 26
    implicitWidth: content.implicitWidth + 22
    Accessible.role: Accessible.Button
    Accessible.name: text
    background: Rectangle {
        radius: 6
        color: root.pressed ? Qt.darker(Theme.accent, 1.25) : root.hovered ? Qt.lighter(Theme.accent, 1.1) : Theme.accent
    }
    contentItem: Item {
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 5
            SymbolIcon {
                symbol: "checkmark"
                size: 15
                color: "white"
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: root.text
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: Theme.fontSize
                font.weight: Font.DemiBold
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
