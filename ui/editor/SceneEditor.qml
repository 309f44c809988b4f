import QtQuick
import Orvella.Ui

// The scene editor's page (its views come with the editor).
Rectangle {
    id: root
    objectName: "sceneEditor"
    color: Theme.window
    Text {
        anchors.centerIn: parent
        text: "Szenen bauen"
        textFormat: Text.PlainText
        color: Theme.secondary
        font.pixelSize: 15
    }
}
