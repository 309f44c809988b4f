import QtQuick
import Orvella.Ui

// The red frame of a live tile, bright and faint by turns in half seconds of the wall
// clock, so all live tiles blink together. Takes no clicks.
Rectangle {
    id: root
    property real lineWidth: 4

    color: "transparent"
    radius: Theme.tileRadius
    border.color: Theme.red
    border.width: root.lineWidth
    opacity: clock.bright ? 1.0 : 0.15

    BlinkClock {
        id: clock
    }
}
