import QtQuick
import QtQuick.Controls
import Orvella.Ui

// A context or pop-up menu in the dark look, as wide as its widest entry.
Menu {
    id: root
    property real widest: 160
    contentWidth: widest
    topPadding: 5
    bottomPadding: 5
    // Nothing is dimmed: the shield only keeps a closing press from going on.
    dim: true
    Overlay.modeless: PressShield { popup: root }
    background: Rectangle {
        implicitWidth: 160
        radius: 6
        color: Theme.panel
        border.color: Theme.panelBorder
    }
}
