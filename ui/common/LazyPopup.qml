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

    function open() {
        loader.active = true
        loader.item.open()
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
