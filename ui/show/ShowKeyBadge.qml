import QtQuick
import Orvella.Ui

// A tile's key label ("1" … "9", or "·") on a dark capsule.
Rectangle {
    id: root
    required property string label
    required property real size

    objectName: "keyBadge"
    implicitWidth: Math.max(1.6 * root.size, text.implicitWidth + 0.5 * root.size)
    implicitHeight: text.implicitHeight + 0.24 * root.size
    radius: height / 2
    color: Qt.rgba(0, 0, 0, 0.35)
    Text {
        id: text
        anchors.centerIn: parent
        text: root.label
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: root.size
        font.bold: true
    }
}
