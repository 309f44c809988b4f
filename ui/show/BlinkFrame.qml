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

    // Each corner: a quarter of a rounded, bordered square, cut out by a clip.
    Repeater {
        model: 4
        Item {
            required property int index
            readonly property bool atRight: index % 2 === 1
            readonly property bool atBottom: index >= 2
            x: atRight ? root.width - root.radius : 0
            y: atBottom ? root.height - root.radius : 0
            width: root.radius
            height: root.radius
            clip: true
            Rectangle {
                x: parent.atRight ? -root.radius : 0
                y: parent.atBottom ? -root.radius : 0
                width: 2 * root.radius
                height: 2 * root.radius
                radius: root.radius
                color: "transparent"
                border.color: Theme.red
                border.width: root.lineWidth
            }
        }
    }
}
