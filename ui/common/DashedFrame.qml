import QtQuick
import Orvella.Ui

// A rounded outline drawn inside the item's bounds, solid or dashed (lengths in points).
// The outline is a shape in a file of its own: the shapes module is then loaded with the
// first outline, not with every page that could show one. The software renderer gets a
// painted outline instead (DashedOutline says why).
Item {
    id: root
    property real radius: 9
    property real lineWidth: 1
    property color color: Theme.secondary
    property bool dashed: false
    property real dashOn: 5
    property real dashOff: 4

    readonly property real h: lineWidth / 2
    readonly property real r: Math.max(0, Math.min(radius - h, width / 2 - h, height / 2 - h))

    DashedOutline {
        id: painted
        anchors.fill: parent
        visible: painting
        radius: root.r
        lineWidth: root.lineWidth
        color: root.color
        dashed: root.dashed
        dashOn: root.dashOn
        dashOff: root.dashOff
    }
    Loader {
        anchors.fill: parent
        Component.onCompleted: if (!painted.painting) setSource("DashedShape.qml", { frame: root })
    }
}
