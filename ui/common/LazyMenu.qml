import QtQuick

// A pop-up menu that is made the first time it opens, not with the item that owns it.
Item {
    id: root
    // The menu, as a component.
    property Component menu
    // Whether the menu is showing (a button's tooltip keeps out of its way).
    readonly property bool opened: loader.item !== null && loader.item.visible

    // Opens the menu below `button`.
    function open(button) {
        loader.active = true
        loader.item.popup(button, 0, button.height)
    }
    // Opens the menu at the pointer, on `owner`.
    function openAtPointer(owner) {
        loader.active = true
        loader.item.popup(owner)
    }

    Loader {
        id: loader
        active: false
        sourceComponent: root.menu
    }
}
