import QtQuick
import QtQuick.Layouts
import Orvella.Ui

// The page the show runs from: a banner while no switcher is connected, the toolbar,
// the grid of tiles (or a hint while the show is empty), the status strip and its
// brief notes.
Rectangle {
    id: root
    readonly property AppModel model: OrvellaApp.model
    readonly property ViewSettings view: OrvellaApp.view
    readonly property Show show: OrvellaApp.model.show

    color: Theme.window

    // Every scene gets a place when the page comes up; arrange mode ends with the page.
    Component.onCompleted: root.show.normalizeCells()
    Component.onDestruction: root.view.arranging = false

    SceneListModel {
        id: sceneList
        model: root.model
    }
    ShowStatus {
        id: status
        model: root.model
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "connectionBanner"
            visible: status.bannerVisible
            color: Theme.alpha(Theme.orange, 0.25)
            implicitHeight: bannerRow.implicitHeight + 16
            Layout.fillWidth: true
            RowLayout {
                id: bannerRow
                anchors.fill: parent
                anchors.margins: 8
                spacing: 8
                SymbolIcon {
                    symbol: "exclamationmark.triangle.fill"
                    size: 15
                }
                Text {
                    objectName: "bannerText"
                    text: status.bannerText
                    textFormat: Text.PlainText
                    color: Theme.primary
                    font.pixelSize: Theme.fontSize
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        ShowToolbar {
            objectName: "showToolbar"
            view: root.view
            show: root.show
            Layout.fillWidth: true
        }

        RunningOrderStrip {
            objectName: "runningOrderStrip"
            model: root.model
            view: root.view
            slim: root.height < 640
            Layout.fillWidth: true
        }

        Item {
            objectName: "emptyHint"
            visible: sceneList.count === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            Text {
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 24)
                text: "Noch keine Szenen. Unter „Szenen bauen“ anlegen."
                textFormat: Text.PlainText
                color: Theme.secondary
                font.pixelSize: Theme.fontSize
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
        }

        ShowGrid {
            objectName: "showGrid"
            visible: sceneList.count > 0
            model: root.model
            view: root.view
            show: root.show
            scenes: sceneList
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        Rectangle {
            color: Theme.separator
            implicitHeight: 1
            Layout.fillWidth: true
        }

        StatusStrip {
            id: strip
            objectName: "statusStrip"
            status: status
            Layout.fillWidth: true
        }
    }

    // Over the grid's foot: a refused fire, the link back.
    ShowNote {
        objectName: "showNote"
        status: status
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: strip.height + 12
    }
}
