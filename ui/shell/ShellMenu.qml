import QtQuick
import QtQuick.Controls
import Orvella.Ui

// A drop-down menu of the menu bar in the dark look.
Menu {
    id: root
    // As wide as its widest entry (the entries report their natural widths).
    property real widest: 0
    contentWidth: widest
    delegate: ShellMenuItem {}
    topPadding: 5
    bottomPadding: 5
    // Nothing is dimmed: the shield only keeps a closing press from going on.
    dim: true
    Overlay.modeless: PressShield { popup: root }
    background: Rectangle {
        implicitWidth: 200
        radius: 6
        color: Theme.panel
        border.color: Theme.panelBorder
    }
}
