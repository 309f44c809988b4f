import QtQuick
import Orvella.Ui
import QtQuick.Layouts

// The top bar over the current page; the bar turns compact below 860 wide, and drops
// the labels of its page switch and show-mode button only below 640, where they no
// longer fit (an operator at 760 could not tell the pages apart by their symbols).
Rectangle {
    id: root
    readonly property AppModel model: OrvellaApp.model
    readonly property ViewSettings view: OrvellaApp.view
    readonly property Show show: OrvellaApp.model.show
    readonly property AsRunLog asRun: OrvellaApp.model.asRun
    readonly property bool compact: width < 860
    readonly property bool labelled: width >= 640

    color: Theme.window

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        TopBar {
            objectName: "topBar"
            compact: root.compact
            labelled: root.labelled
            view: root.view
            Layout.fillWidth: true
        }
        Rectangle {
            color: Theme.separator
            implicitHeight: 1
            Layout.fillWidth: true
        }
        // While the show cannot be written: said at once, on both pages.
        Rectangle {
            objectName: "saveBanner"
            visible: root.show.saveError.length > 0
            color: Theme.alpha(Theme.orange, 0.25)
            implicitHeight: saveRow.implicitHeight + 16
            Layout.fillWidth: true
            Accessible.role: Accessible.AlertMessage
            Accessible.name: root.show.saveError
            Row {
                id: saveRow
                x: 8
                y: 8
                spacing: 8
                SymbolIcon {
                    symbol: "exclamationmark.triangle.fill"
                    size: 15
                    color: Theme.orange
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "saveBannerText"
                    text: root.show.saveError
                    textFormat: Text.PlainText
                    color: Theme.primary
                    font.pixelSize: Theme.fontSize
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        // While the as-run log cannot be written: said once, in the same style; the show goes on.
        Rectangle {
            objectName: "asRunBanner"
            visible: root.asRun !== null && root.asRun.error.length > 0
            color: Theme.alpha(Theme.orange, 0.25)
            implicitHeight: asRunRow.implicitHeight + 16
            Layout.fillWidth: true
            Accessible.role: Accessible.AlertMessage
            Accessible.name: asRunText.text
            Row {
                id: asRunRow
                x: 8
                y: 8
                width: parent.width - 16
                spacing: 8
                SymbolIcon {
                    id: asRunIcon
                    symbol: "exclamationmark.triangle.fill"
                    size: 15
                    color: Theme.orange
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    id: asRunText
                    objectName: "asRunBannerText"
                    text: root.asRun ? root.asRun.error : ""
                    textFormat: Text.PlainText
                    color: Theme.primary
                    font.pixelSize: Theme.fontSize
                    width: asRunRow.width - asRunIcon.width - asRunRow.spacing
                    wrapMode: Text.Wrap
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        Loader {
            objectName: "page"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // By file, not as inline components: the window's file then needs neither page's
            // types to be loaded, and a start on the show page never loads the editor's.
            source: root.view.page === "editor" ? "SceneEditor.qml" : "ShowSurface.qml"
        }
    }

    // The start option "winSize", once, a moment after the window first shows.
    OneShot {
        id: winSizer
        property size target
        interval: 300
        // The size is the content's: whatever the window shows above it (the menu bar) comes on top.
        onFired: {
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
