import QtQuick
import Orvella.Ui
import QtQuick.Controls

// The one window: menus with their shortcuts over the root view.
ApplicationWindow {
    id: root
    readonly property QtObject model: OrvellaApp.model

    title: "KALOMIR Orvella"
    width: 1100
    height: 720
    minimumWidth: 420
    minimumHeight: 300
    visible: true
    color: Theme.window

    menuBar: MenuBar {
        objectName: "menuBar"
        Menu {
            title: "Ansicht"
            delegate: ShellMenuItem {}
            Action {
                objectName: "actionEditor"
                text: "Szenen bauen"
                shortcut: "Ctrl+E"
                onTriggered: root.model.page = "editor"
            }
            Action {
                objectName: "actionShow"
                text: "Show"
                shortcut: "Ctrl+R"
                onTriggered: root.model.page = "show"
            }
            Action {
                objectName: "actionShowMode"
                text: "Show: Tabelle / Buttons"
                shortcut: "Ctrl+T"
                onTriggered: root.model.showButtonsOnly = !root.model.showButtonsOnly
            }
            MenuSeparator {}
            Action {
                objectName: "actionZoomIn"
                text: "Größer"
                shortcut: "Ctrl++"
                onTriggered: root.model.zoomIn()
            }
            Action {
                objectName: "actionZoomOut"
                text: "Kleiner"
                shortcut: "Ctrl+-"
                onTriggered: root.model.zoomOut()
            }
            Action {
                objectName: "actionZoomReset"
                text: "Originalgröße"
                shortcut: "Ctrl+0"
                onTriggered: root.model.resetZoom()
            }
        }
        Menu {
            title: "Hilfe"
            delegate: ShellMenuItem {}
            Action {
                objectName: "actionWebsite"
                text: "Orvella-Website"
                onTriggered: Qt.openUrlExternally(OrvellaApp.websiteUrl)
            }
            Action {
                objectName: "actionDonate"
                text: "Mit einer Spende danke sagen (PayPal) …"
                onTriggered: Qt.openUrlExternally(OrvellaApp.donationUrl)
            }
        }
    }

    // Keyboards without a plus key of their own reach "Größer" as Ctrl and =.
    Shortcut {
        sequence: "Ctrl+="
        onActivated: root.model.zoomIn()
    }

    RootView {
        objectName: "rootView"
        anchors.fill: parent
    }
}
