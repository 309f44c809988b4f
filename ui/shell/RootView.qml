import QtQuick
import Orvella.Ui
import QtQuick.Layouts

// The top bar over the current page; the bar turns compact below 860 wide.
Rectangle {
    id: root
    readonly property QtObject model: OrvellaApp.model
    readonly property bool compact: width < 860

    color: Theme.window

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        TopBar {
            objectName: "topBar"
            compact: root.compact
            model: root.model
            Layout.fillWidth: true
        }
        Rectangle {
            color: Theme.separator
            implicitHeight: 1
            Layout.fillWidth: true
        }
        Loader {
            objectName: "page"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: root.model.page === "editor" ? editorPage : showPage
        }
    }
    Component {
        id: editorPage
        SceneEditor {}
    }
    Component {
        id: showPage
        ShowSurface {}
    }

    // The start option "winSize", once, a moment after the window first shows.
    Timer {
        id: winSizer
        property size target
        interval: 300
        // The size is the content's: whatever the window shows above it (the menu bar) comes on top.
        onTriggered: {
            const window = root.Window.window
            window.width = target.width + (window.width - root.width)
            window.height = target.height + (window.height - root.height)
        }
    }
    Component.onCompleted: {
        const size = ViewHelpers.winSizeOption()
        if (size.width > 0) { winSizer.target = size; winSizer.start() }
    }
}
