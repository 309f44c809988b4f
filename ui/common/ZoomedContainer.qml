import QtQuick
import Orvella.Ui

// Lays its content out in a box of (width ÷ zoom) × (height ÷ zoom) and draws it scaled
// by `zoom` about the top-left corner, clipped to its own bounds.
Item {
    id: root
    property real zoom: 1.0
    default property alias content: box.data
    readonly property alias box: box

    clip: true
    Item {
        id: box
        width: root.width / root.zoom
        height: root.height / root.zoom
        transform: Scale { xScale: root.zoom; yScale: root.zoom }
    }
}
