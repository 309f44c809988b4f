import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T

// Lies behind an open menu or panel across the whole window, so a press outside it only
// closes it: otherwise the press went on to what lies beneath, and a click meant to close
// a menu fired the scene tile under it. Presses on the menu bar still go through (a click
// on another title opens that menu, one on the open title closes it), and so do presses
// on the item a panel belongs to, which opens and closes the panel itself.
MouseArea {
    id: root
    // The menu or panel this lies behind.
    required property T.Popup popup

    acceptedButtons: Qt.AllButtons

    function covers(item, mouse) {
        if (!item || !item.visible)
            return false
        const p = item.mapFromItem(root, mouse.x, mouse.y)
        return item.contains(p)
    }
    onPressed: (mouse) => {
        const ownParent = (root.popup.closePolicy & T.Popup.CloseOnPressOutsideParent) !== 0
        mouse.accepted = !(covers(root.ApplicationWindow.menuBar, mouse) || (ownParent && covers(root.popup.parent, mouse)))
    }
}
