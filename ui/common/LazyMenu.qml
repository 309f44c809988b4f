import QtQuick

// A pop-up menu that is made the first time it opens, not with the item that owns it.
LazyPopup {
    id: root
    // The menu, as a component.
    property Component menu
    // Whether the menu is showing (a button's tooltip keeps out of its way).
    readonly property bool opened: root.item !== null && root.item.visible

    popup: root.menu

    // Opens the menu below `button`.
    function open(button) {
        root.made().popup(button, 0, button.height)
    }
    // Opens the menu at the pointer, on `owner`.
    function openAtPointer(owner) {
        root.made().popup(owner)
    }
}
