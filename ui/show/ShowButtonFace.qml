import QtQuick
import Orvella.Ui

// The button face of a tile: the scene's symbol and title, large, with the key badge and
// the LIVE badge in the top corners. Takes no clicks.
Item {
    id: root
    required property Item tile
    readonly property TileMetrics m: root.tile.metrics

    Rectangle {
        anchors.fill: parent
        radius: Theme.tileRadius
        // Worked out over the page's colour: an opaque fill draws faster.
        color: Qt.tint(Theme.window, Theme.alpha(root.tile.tint, root.tile.live ? 0.75 : 0.4))
        border.color: root.tile.tint
        border.width: 1.5
    }

    Item {
        id: content
        anchors.fill: parent
        anchors.leftMargin: root.m.buttonMargin
        anchors.rightMargin: root.m.buttonMargin
        anchors.topMargin: 1.4 * root.m.buttonBadge
        // A note at the foot never covers the title: the face moves up above it.
        anchors.bottomMargin: root.tile.footHeight
        Column {
            anchors.centerIn: parent
            width: parent.width
            spacing: 0.05 * root.tile.height
            SymbolIcon {
                id: faceSymbol
                objectName: "faceSymbol"
                // Gives way to the title when a note leaves little room.
                visible: content.height >= 2 * root.m.buttonSymbol
                anchors.horizontalCenter: parent.horizontalCenter
                symbol: root.tile.icon
                size: root.m.buttonSymbol
                color: "white"
            }
            Text {
                objectName: "faceTitle"
                width: parent.width
                height: Math.min(implicitHeight, Math.max(content.height - (faceSymbol.visible ? root.m.buttonSymbol + parent.spacing : 0), 0))
                text: root.tile.title
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: root.m.buttonTitle
                font.bold: true
                // Breaks between words only; a long word shrinks the title instead.
                wrapMode: Text.WordWrap
                maximumLineCount: 3
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                fontSizeMode: Text.Fit
                minimumPixelSize: Math.max(Math.round(0.6 * root.m.buttonTitle), root.m.leastFont)
            }
        }
    }

    // The badges in the top corners.
    ShowKeyBadge {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: root.m.buttonMargin
        label: root.tile.keyLabel
        size: root.m.buttonBadge
    }
    Loader {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: root.m.buttonMargin
        active: root.tile.live
        visible: active
        sourceComponent: ShowLiveBadge {
            size: root.m.buttonBadge
        }
    }
}
