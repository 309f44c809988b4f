import QtQuick
import Orvella.Ui

// The scene editor's page in the window.
Rectangle {
    id: root
    objectName: "sceneEditor"
    color: Theme.window
    EditorView {
        objectName: "editorView"
        anchors.fill: parent
        anchors.rightMargin: runningOrder.width
    }
    RunningOrderList {
        id: runningOrder
        objectName: "runningOrderPanel"
        model: OrvellaApp.model
        width: implicitWidth
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
    }
}
