import QtQuick

// A dialog or panel that is made the first time it opens, not with the window: most
// shows never see it, and each one costs start-up time.
Item {
    id: root
    // The pop-up, as a component.
    property Component popup
    // The pop-up once made, else null.
    readonly property QtObject item: loader.item

    // Takes no place in a layout; the pop-up itself shows on the window's overlay.
    visible: false

    // The pop-up, made now if it was not yet.
    function made() {
        loader.active = true
        return loader.item
    }
    function open() {
        root.made().open()
    }
    function close() {
        if (loader.item)
            loader.item.close()
    }

    Loader {
        id: loader
        active: false
        sourceComponent: root.popup
    }
}
