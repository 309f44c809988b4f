import QtQuick
import Orvella.Ui

// Makes the item it fills a drag source of one text payload; the drag image is a
// picture of `preview`. A drag never removes anything from where it starts.
Item {
    id: root
    required property string payload
    property Item preview: parent
    readonly property alias dragging: handler.active

    anchors.fill: parent
    Drag.dragType: Drag.Automatic
    Drag.supportedActions: Qt.CopyAction
    Drag.proposedAction: Qt.CopyAction
    Drag.mimeData: ({ "text/plain": root.payload })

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
