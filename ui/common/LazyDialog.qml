import QtQuick

// A dialog that is made the first time it opens, not with the window: most shows never
// see it, and each one costs start-up time.
Item {
    id: root
    // The dialog, as a component.
    property Component dialog
    // The dialog once made, else null.
    readonly property QtObject item: loader.item

    // Takes no place in a layout; the dialog itself shows on the window's overlay.
    visible: false

    function open() {
        loader.active = true
        loader.item.open()
    }

    Loader {
        id: loader
        active: false
        sourceComponent: root.dialog
    }
}
