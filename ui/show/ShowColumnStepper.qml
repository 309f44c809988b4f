import QtQuick
import QtQuick.Controls
import Orvella.Ui

// "Spalten: N" with a minus and a plus, 1 … 8 in steps of one.
Row {
    id: root
    required property int value
    readonly property int minimum: 1
    readonly property int maximum: 8
    signal stepped(int value)

    spacing: 8
    Accessible.role: Accessible.SpinBox
    Accessible.name: label.text

    Text {
        id: label
        objectName: "columnLabel"
        text: "Spalten: " + root.value
        textFormat: Text.PlainText
        color: Theme.primary
        font.pixelSize: Theme.fontSize
        anchors.verticalCenter: parent.verticalCenter
    }
    Rectangle {
        implicitWidth: buttons.implicitWidth
        implicitHeight: 22
        radius: 6
        color: Theme.control
        border.color: Theme.controlBorder
        anchors.verticalCenter: parent.verticalCenter
        Row {
            id: buttons
            anchors.fill: parent
            PlainButton {
                objectName: "columnsLess"
                width: 24
                height: parent.height
                enabled: root.value > root.minimum
                Accessible.role: Accessible.Button
                Accessible.name: "Spalten: weniger"
                onClicked: root.stepped(Math.max(root.minimum, root.value - 1))
                contentItem: SymbolIcon { symbol: "minus"; size: 14 }
            }
            Rectangle {
                width: 1
                height: parent.height
                color: Theme.controlBorder
            }
            PlainButton {
                objectName: "columnsMore"
                width: 24
                height: parent.height
                enabled: root.value < root.maximum
                Accessible.role: Accessible.Button
                Accessible.name: "Spalten: mehr"
                onClicked: root.stepped(Math.min(root.maximum, root.value + 1))
                contentItem: SymbolIcon { symbol: "plus"; size: 14 }
            }
        }
    }
}
