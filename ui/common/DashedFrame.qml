import QtQuick
import QtQuick.Shapes
import Orvella.Ui

// A rounded outline drawn inside the item's bounds, solid or dashed (lengths in points).
Shape {
    id: root
    property real radius: 9
    property real lineWidth: 1
    property color color: Theme.secondary
    property bool dashed: false
    property real dashOn: 5
    property real dashOff: 4

    readonly property real h: lineWidth / 2
    readonly property real r: Math.max(0, Math.min(radius - h, width / 2 - h, height / 2 - h))

    ShapePath {
        strokeColor: root.color
        strokeWidth: root.lineWidth
        fillColor: "transparent"
        strokeStyle: root.dashed ? ShapePath.DashLine : ShapePath.SolidLine
        dashPattern: [root.dashOn / root.lineWidth, root.dashOff / root.lineWidth]
        startX: root.h + root.r; startY: root.h
        PathLine { x: root.width - root.h - root.r; y: root.h }
        PathArc { x: root.width - root.h; y: root.h + root.r; radiusX: root.r; radiusY: root.r }
        PathLine { x: root.width - root.h; y: root.height - root.h - root.r }
        PathArc { x: root.width - root.h - root.r; y: root.height - root.h; radiusX: root.r; radiusY: root.r }
        PathLine { x: root.h + root.r; y: root.height - root.h }
        PathArc { x: root.h; y: root.height - root.h - root.r; radiusX: root.r; radiusY: root.r }
        PathLine { x: root.h; y: root.h + root.r }
        PathArc { x: root.h + root.r; y: root.h; radiusX: root.r; radiusY: root.r }
    }
}
