import QtQuick
import QtQuick.Shapes
import Orvella.Ui

// The outline of a DashedFrame, drawn to the frame's settings.
Shape {
    id: shape
    required property DashedFrame frame

    ShapePath {
        strokeColor: shape.frame.color
        strokeWidth: shape.frame.lineWidth
        fillColor: "transparent"
        strokeStyle: shape.frame.dashed ? ShapePath.DashLine : ShapePath.SolidLine
        dashPattern: [shape.frame.dashOn / shape.frame.lineWidth, shape.frame.dashOff / shape.frame.lineWidth]
        startX: shape.frame.h + shape.frame.r; startY: shape.frame.h
        PathLine { x: shape.frame.width - shape.frame.h - shape.frame.r; y: shape.frame.h }
        PathArc { x: shape.frame.width - shape.frame.h; y: shape.frame.h + shape.frame.r; radiusX: shape.frame.r; radiusY: shape.frame.r }
        PathLine { x: shape.frame.width - shape.frame.h; y: shape.frame.height - shape.frame.h - shape.frame.r }
        PathArc { x: shape.frame.width - shape.frame.h - shape.frame.r; y: shape.frame.height - shape.frame.h; radiusX: shape.frame.r; radiusY: shape.frame.r }
        PathLine { x: shape.frame.h + shape.frame.r; y: shape.frame.height - shape.frame.h }
        PathArc { x: shape.frame.h; y: shape.frame.height - shape.frame.h - shape.frame.r; radiusX: shape.frame.r; radiusY: shape.frame.r }
        PathLine { x: shape.frame.h; y: shape.frame.h + shape.frame.r }
        PathArc { x: shape.frame.h + shape.frame.r; y: shape.frame.h; radiusX: shape.frame.r; radiusY: shape.frame.r }
    }
}
