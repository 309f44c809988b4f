import QtQuick
import Orvella.Ui

// Makes the item it fills a drag source of one text payload; the drag image is a
// picture of `preview`. A drag never removes anything from where it starts.
Item {
    id: root
    required property string payload
    property Item preview: parent
    // The scrolling view around the source, if any: it stands still while the source is
    // pressed, so a drag up or down moves the payload instead of scrolling the view.
    property Flickable view: null
    readonly property alias dragging: handler.active

    anchors.fill: parent
    Drag.dragType: Drag.Automatic
    Drag.supportedActions: Qt.CopyAction
    Drag.proposedAction: Qt.CopyAction
    Drag.mimeData: ({ "text/plain": root.payload })

    PointHandler {
        id: press
        enabled: root.view !== null
        onActiveChanged: if (root.view) root.view.interactive = !active
    }
    // A source that goes while pressed (its scene deleted) must not leave the view still.
    Component.onDestruction: if (root.view && press.active) root.view.interactive = true
    DragHandler {
        id: handler
        target: null
        onActiveChanged: {
            if (active)
                root.preview.grabToImage(result => { root.Drag.imageSource = result.url; root.Drag.active = handler.active })
            else
                root.Drag.active = false
        }
    }
}
