import QtQuick
import Orvella.Ui

// A list of equal rows inside the palette's scroll area that makes only the rows in
// sight, and a screen's worth beyond, and reuses them while the palette scrolls: a
// switcher may bring many sources. The list takes its full height in the palette; the
// view inside it covers only the part the scroll area shows.
Item {
    id: root
    required property var model
    required property Component delegate
    // The palette's scroll area.
    required property Flickable viewport
    property real spacing: 6
    readonly property alias count: view.count

    // Where the scroll area's view lies, in this list's coordinates. Anything that moves
    // the list within the palette changes the palette's height or its scroll position.
    readonly property real viewTop: {
        root.viewport.contentY
        root.viewport.contentHeight
        root.y
        return root.mapFromItem(root.viewport.contentItem, 0, root.viewport.contentY).y
    }
    readonly property real margin: root.viewport.height

    implicitHeight: view.count > 0 ? view.contentHeight : 0

    ListView {
        id: view
        width: root.width
        // The shown part (at least a point, so the first row is made and measured).
        y: Math.max(0, Math.min(root.height, root.viewTop - root.margin))
        height: Math.max(1, Math.min(root.height, root.viewTop + root.viewport.height + root.margin) - y)
        contentY: y
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        currentIndex: -1
        keyNavigationEnabled: false
        reuseItems: true
        spacing: root.spacing
        model: root.model
        delegate: root.delegate
    }
}
