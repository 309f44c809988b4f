import QtQuick
import QtQuick.Controls

// A title of the menu bar. A menu that closes by itself (Escape, or an entry chosen by
// key) while the pointer rests on its title leaves the bar believing it still open: the
// next click on the title only "closed" it, so it took two clicks, and the pointer on
// another title opened that menu unasked. Such a close is told to the bar as a click on
// the title, which is how the bar closes a menu itself.
MenuBarItem {
    id: root
    // A press on this title is being handled: the bar closes or opens the menu itself.
    property bool clicking: false
    property bool wasOpen: false

    function settleBar() {
        if (root.menu && !root.menu.opened && root.hovered && root.highlighted && !root.clicking)
            root.triggered()
    }
    function darken() {
        if (!root.hovered && root.highlighted && !(root.menu && root.menu.visible))
            root.highlighted = false
    }
    function endClick() {
        root.clicking = false
        // Should the bar still have closed the menu on this click, open it as asked.
        if (root.menu && !root.wasOpen && !root.menu.visible)
            root.triggered()
    }
    onPressed: {
        clicking = true
        wasOpen = root.menu !== null && root.menu.visible
    }
    onCanceled: clicking = false
    // A menu closed with Escape leaves its title lit; once the pointer has gone and no
    // menu is open, it goes dark like the others.
    onHoveredChanged: root.darken()
    // The bar hears of the click after this handler; look once it has.
    onClicked: Qt.callLater(endClick)
    Connections {
        target: root.menu
        function onAboutToHide() {
            if (root.hovered && root.highlighted && !root.clicking)
                Qt.callLater(root.settleBar)
            else if (!root.hovered)
                Qt.callLater(root.darken)
        }
    }
}
