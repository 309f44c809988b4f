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
    }
}
