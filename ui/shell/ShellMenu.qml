import QtQuick
import QtQuick.Controls
import Orvella.Ui

// A drop-down menu of the menu bar in the dark look. Its entries are made when it first
// opens: the window starts without them. The actions live in the window, so their keys
// work before that.
Menu {
    id: root
    // The menu's actions in order; null stands for a separator.
    property var entries: []
    property bool built: false
    // As wide as its widest entry (the entries report their natural widths).
    property real widest: 0
    contentWidth: widest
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

    // Makes the entries; a menu opened by anything (the bar, a key, a test) calls it first.
    function build() {
        if (root.built)
            return
        root.built = true
        // The entry's file too is read only now.
        root.delegate = Qt.createComponent("ShellMenuItem.qml")
        for (const entry of root.entries) {
            if (entry)
                root.addAction(entry)
            else
                root.addItem(separator.createObject(root.contentItem))
        }
    }
    onAboutToShow: build()

    Component {
        id: separator
        MenuSeparator {
            contentItem: Rectangle {
                implicitHeight: 1
                color: Theme.separator
            }
        }
    }
}
