import QtQuick
import Orvella.Ui

// "LIVE" on a red capsule.
Rectangle {
    id: root
    required property real size

    objectName: "liveBadge"
    implicitWidth: text.implicitWidth + root.size
    implicitHeight: text.implicitHeight + 0.3 * root.size
    radius: height / 2
    color: Theme.red
    Text {
        id: text
        anchors.centerIn: parent
        text: "LIVE"
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: root.size
        font.weight: Font.Black
    }
}
