import QtQuick

// A strip along the top or bottom edge of a scrolling view: a drag held over it scrolls
// the view that way, faster the nearer it is to the very edge, so a drop can reach any
// place of a long list. A drop on the strip itself is the user's to handle (onDropped).
DropArea {
    id: root
    required property Flickable view
    required property int direction // -1 up, +1 down
    readonly property bool canScroll: root.direction < 0 ? !root.view.atYBeginning : !root.view.atYEnd

    height: Math.min(48, root.view.height / 6)
    keys: ["text/plain"]
    onEntered: drag => drag.accepted = true

    Timer {
        interval: 16
        repeat: true
        running: root.containsDrag && root.canScroll
        onTriggered: {
            const v = root.view
            const top = v.originY - v.topMargin
            const bottom = Math.max(top, v.originY + v.contentHeight + v.bottomMargin - v.height)
            const depth = root.direction < 0 ? 1 - root.drag.y / root.height : root.drag.y / root.height
            v.contentY = Math.max(top, Math.min(bottom, v.contentY + root.direction * (6 + 18 * Math.max(0, depth))))
        }
    }
}
