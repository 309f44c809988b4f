import QtQuick
import Orvella.Ui

// The show page (its grid of tiles comes with the show surface).
Rectangle {
    id: root
    objectName: "showSurface"
    color: Theme.window
    Text {
        anchors.centerIn: parent
        text: "Show"
        textFormat: Text.PlainText
        color: Theme.secondary
        font.pixelSize: 15
    }
}
