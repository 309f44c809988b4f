import QtQuick
import QtQuick.Controls
import Orvella.Ui

// The last cell of the card grid: a dashed tile that adds a scene.
AbstractButton {
    id: root
    implicitHeight: 200
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.Button
    Accessible.name: "Neue Szene"
    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: Theme.cardRadius
            color: root.hovered ? Theme.primaryAt(0.04) : "transparent"
        }
        DashedFrame {
            anchors.fill: parent
            radius: Theme.cardRadius
            lineWidth: 2
            dashed: true
            dashOn: 8
            dashOff: 6
            color: Theme.alpha(Theme.secondary, 0.5)
        }
    }
    contentItem: Item {
        Column {
            anchors.centerIn: parent
            spacing: 8
            SymbolIcon {
                symbol: "plus.circle.fill"
                size: 34
                color: Theme.secondary
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Text {
                text: "Neue Szene"
                textFormat: Text.PlainText
                color: Theme.secondary
                font.pixelSize: Theme.headlineSize
                font.weight: Font.DemiBold
                anchors.horizontalCenter: parent.horizontalCenter
            }
        }
    }
}
