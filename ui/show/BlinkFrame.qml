import QtQuick
import Orvella.Ui

// The red frame of a live tile, bright and faint by turns in half seconds of the wall
// clock, so all live tiles blink together. Takes no clicks.
//
// Drawn as four straight edges and four rounded corners rather than one bordered
// rectangle: a blink then marks only the thin frame as changed, and the software
// renderer repaints those strips instead of the whole tile with its text.
Item {
    id: root
    property real lineWidth: 4
    readonly property real radius: Math.min(Theme.tileRadius, width / 2, height / 2)

    opacity: clock.bright ? 1.0 : 0.15

    BlinkClock {
        id: clock
    }

    Rectangle { // top
        x: root.radius
        width: Math.max(0, root.width - 2 * root.radius)
        height: root.lineWidth
        color: Theme.red
    }
    Rectangle { // bottom
        x: root.radius
        y: root.height - root.lineWidth
        width: Math.max(0, root.width - 2 * root.radius)
        height: root.lineWidth
        color: Theme.red
    }
    Rectangle { // left
        y: root.radius
        width: root.lineWidth
        height: Math.max(0, root.height - 2 * root.radius)
        color: Theme.red
    }
    Rectangle { // right
        x: root.width - root.lineWidth
        y: root.radius
        width: root.lineWidth
        height: Math.max(0, root.height - 2 * root.radius)
        color: Theme.red
    }

    // Each corner: a quarter of a rounded, bordered square, cut out by a clip. Four
    // plain instances rather than a repeater: a fire makes a frame anew.
    component Corner: Item {
        id: corner
        required property bool atRight
        required property bool atBottom
        x: corner.atRight ? root.width - root.radius : 0
        y: corner.atBottom ? root.height - root.radius : 0
        width: root.radius
        height: root.radius
        clip: true
        Rectangle {
            x: corner.atRight ? -root.radius : 0
            y: corner.atBottom ? -root.radius : 0
            width: 2 * root.radius
            height: 2 * root.radius
            radius: root.radius
            color: "transparent"
            border.color: Theme.red
            border.width: root.lineWidth
        }
    }
    Corner {
        atRight: false
        atBottom: false
    }
    Corner {
        atRight: true
        atBottom: false
    }
    Corner {
        atRight: false
        atBottom: true
    }
    Corner {
        atRight: true
        atBottom: true
    }
}
