import QtQuick
import Orvella.Ui

// One scene on the show page. A click or its digit key (1–9 for the first nine tiles
// of the show order, handled by the grid) fires it, once for a bouncing switch (the scene list drops a second
// press within 0.3 s); a live scene is marked by the LIVE badge, a stronger
// fill and the blinking frame. In arrange mode it does not fire and is dragged instead.
// A tile that cannot fire now is washed grey; a press on it still goes to the desk,
// which says on the page why nothing went out. Why the last fire did not take shows
// in a band across the tile's foot until the next fire; above it, a thinner band says
// when the scene would put a media player on air whose still the switcher lost.
Item {
    id: root
    // The scene's roles, from the cell that shows it (index: the scene's row).
    property int index: -1
    property string sceneId
    property string icon
    property color tint
    property bool live
    property bool canFire
    property bool hasAction
    property string warning
    property string stillNote
    property string warningTone
    property bool lastFired
    property bool cueOnly
    property int number: -1
    property string title
    property string keyLabel
    property var routes: []
    property var col
    property int displayRow: -1
    // From the grid.
    required property SceneListModel scenes
    required property TileMetrics metrics
    required property ShowSourceChoices choices
    required property bool arranging
    required property bool buttonsOnly
    // The grid's item that carries a tile's drag: it outlives the tile, which the view
    // may reuse for another place while the grid scrolls under the drag.
    required property Item dragSource

    // The bands and marks below are made only while they show: a page holds dozens of
    // tiles, and most of them never carry a note. An empty loader is hidden too, so the
    // renderer, which walks every visible item on each frame, does not meet it.
    readonly property bool showsWarning: root.warning.length > 0 && !root.arranging
    readonly property bool showsStill: root.stillNote.length > 0 && !root.arranging
    readonly property real bandMargin: Math.max(2, root.metrics.frameWidth)
    // What the bands at the foot take of the tile: the button face keeps its title above.
    readonly property real footHeight: (root.showsWarning ? warningBand.height + root.bandMargin : 0)
        + (root.showsStill ? stillBand.height + 3 + (root.showsWarning ? 0 : root.bandMargin) : 0)

    // The marks over a tile that cannot fire now are faded like the face beneath.
    readonly property real offFade: root.canFire ? 1.0 : 0.7
    Accessible.role: Accessible.Grouping
    Accessible.name: root.title
    Accessible.description: [root.stillNote, root.warning].filter(t => t.length > 0).join(" · ")

    // Under the face: a press area of the tile's full size; the face's texts and shapes
    // take no clicks, so they reach it. A plain item with a tap handler, not a control:
    // it is one of many on the page and needs none of a control's styling. Like a
    // button, it fires on a release inside it.
    Item {
        id: fireButton
        objectName: "fireButton"
        anchors.fill: parent
        visible: !root.arranging
        // A scene with something to do takes the press even while it cannot fire: the
        // operator must hear that nothing went out. One with nothing to do never fires.
        enabled: root.hasAction
        Accessible.role: Accessible.Button
        Accessible.name: root.title
        Accessible.onPressAction: root.scenes.fire(root.index, "click")
        TapHandler {
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: root.scenes.fire(root.index, "click")
        }
    }
    Loader {
        id: face
        anchors.fill: parent
        enabled: !root.arranging
        active: root.index >= 0
        sourceComponent: root.buttonsOnly ? buttonFace : tableFace
    }
    Component {
        id: buttonFace
        ShowButtonFace {
            tile: root
        }
    }
    Component {
        id: tableFace
        ShowTableFace {
            tile: root
        }
    }

    // Cannot fire now: a grey wash over the face keeps it readable but plainly off. One
    // fill over the tile rather than the whole face drawn translucent, which would
    // blend every one of its fills and texts on each frame of a scroll.
    Rectangle {
        objectName: "offWash"
        anchors.fill: parent
        visible: !root.canFire && !root.arranging
        radius: Theme.tileRadius
        color: Qt.rgba(0.325 * Theme.window.r + 0.675 * 0.35, 0.325 * Theme.window.g + 0.675 * 0.35,
                       0.325 * Theme.window.b + 0.675 * 0.37, 0.57)
        border.color: Theme.alpha(Theme.secondary, 0.7)
        border.width: 2
    }

    // Why the last fire did not take. Takes no clicks: they reach the fire button.
    Loader {
        id: warningBand
        objectName: "warningBand"
        opacity: root.offFade
        active: root.showsWarning
        visible: active
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: root.bandMargin
        sourceComponent: Rectangle {
            height: Math.min(warningRow.implicitHeight + 8, root.height / 2)
            radius: Math.max(4, Theme.tileRadius - 4)
            // Failed: burnt orange; waiting for the switcher or only the cue: amber; a late
            // confirmation: quiet grey.
            color: root.warningTone === "fail" ? Qt.rgba(0.55, 0.22, 0.0, 0.93)
                 : root.warningTone === "wait" ? Qt.rgba(0.42, 0.32, 0.0, 0.93)
                 : Qt.rgba(0.22, 0.22, 0.24, 0.93)
            border.color: root.warningTone === "info" ? Theme.secondary : Theme.orange
            border.width: 1.5
            clip: true
            Accessible.role: Accessible.AlertMessage
            Accessible.name: root.warning
            Row {
                id: warningRow
                x: 6
                y: 4
                width: parent.width - 12
                spacing: 6
                SymbolIcon {
                    id: warningIcon
                    symbol: root.warningTone === "fail" ? "exclamationmark.triangle.fill"
                          : root.warningTone === "wait" ? "hourglass" : "info.circle"
                    size: warningText.font.pixelSize
                    color: root.warningTone === "info" ? Theme.secondary : Theme.orange
                }
                Text {
                    id: warningText
                    objectName: "warningText"
                    width: parent.width - warningIcon.width - parent.spacing
                    text: root.warning
                    textFormat: Text.PlainText
                    color: "white"
                    // Narrow tiles (a small window) get a smaller type, so the reason still fits.
                    font.pixelSize: Math.max(10, Math.min(15, root.height / 11, root.width / 16))
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    // The reason comes last: room for it on a tile of the usual width.
                    maximumLineCount: 4
                    elide: Text.ElideRight
                }
            }
        }
    }

    // A still of this scene is missing on the switcher. A line at the foot, over the
    // routes rather than the header with the key, the name and the LIVE badge.
    Loader {
        id: stillBand
        objectName: "stillBand"
        opacity: root.offFade
        active: root.showsStill
        visible: active
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: root.showsWarning ? warningBand.top : parent.bottom
        anchors.margins: root.bandMargin
        anchors.bottomMargin: root.showsWarning ? 3 : root.bandMargin
        sourceComponent: Rectangle {
            height: stillText.implicitHeight + 6
            radius: Math.max(4, Theme.tileRadius - 4)
            color: Qt.rgba(0.16, 0.12, 0.02, 0.92)
            border.color: Theme.orange
            border.width: 1
            clip: true
            Accessible.role: Accessible.AlertMessage
            Accessible.name: root.stillNote
            Row {
                x: 6
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 12
                spacing: 5
                SymbolIcon {
                    id: stillIcon
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "photo.fill"
                    size: stillText.font.pixelSize
                    color: Theme.orange
                }
                Text {
                    id: stillText
                    objectName: "stillNoteText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - stillIcon.width - parent.spacing
                    text: root.stillNote
                    textFormat: Text.PlainText
                    color: Theme.orange
                    font.pixelSize: Math.max(10, Math.min(13, root.height / 13, root.width / 18))
                    font.weight: Font.DemiBold
                    // A narrow tile takes a second line rather than cutting the note short.
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
        }
    }

    // The switcher is not connected: a press starts only the cue. Its switching rows are
    // greyed on the face; this says why.
    Loader {
        objectName: "cueOnlyBadge"
        opacity: root.offFade
        active: root.cueOnly && !root.arranging
        visible: active
        anchors.centerIn: parent
        sourceComponent: Rectangle {
            width: Math.min(root.width - 16, cueOnlyText.implicitWidth + 20)
            height: cueOnlyText.implicitHeight + 8
            radius: height / 2
            color: Qt.rgba(0.12, 0.08, 0.02, 0.92)
            border.color: Theme.rolavoTint
            border.width: 1.5
            Accessible.role: Accessible.StaticText
            Accessible.name: cueOnlyText.text
            Text {
                id: cueOnlyText
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 12)
                text: "nur Cue – Mischer fehlt"
                textFormat: Text.PlainText
                color: Theme.rolavoTint
                font.pixelSize: Math.max(10, Math.min(14, root.height / 12, root.width / 15))
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
        }
    }

    // The scene fired last, while it is still on air: of several live tiles, the one the
    // operator took.
    // On the button face it sits under the LIVE badge, clear of the centred title.
    Loader {
        objectName: "lastFiredMark"
        opacity: root.offFade
        active: root.lastFired && !root.arranging
        visible: active
        anchors.right: parent.right
        anchors.rightMargin: Math.max(4, root.metrics.frameWidth + 2)
        y: root.buttonsOnly ? root.metrics.buttonMargin + root.metrics.buttonBadge + 6
                            : root.height - root.footHeight - height - Math.max(4, root.metrics.frameWidth + 2)
        sourceComponent: Rectangle {
            width: lastFiredText.implicitWidth + 12
            height: lastFiredText.implicitHeight + 4
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.9)
            Text {
                id: lastFiredText
                anchors.centerIn: parent
                text: "ZULETZT"
                color: "#1e1e1e"
                font.pixelSize: Math.max(9, Math.min(12, root.height / 14))
                font.bold: true
            }
        }
    }

    Loader {
        objectName: "blinkFrame"
        opacity: root.offFade
        anchors.fill: parent
        active: root.live
        visible: active
        sourceComponent: BlinkFrame {
            lineWidth: root.metrics.frameWidth
        }
    }

    // --- arrange mode: the move badge and the drag of "scene:" + id
    Loader {
        objectName: "moveBadge"
        active: root.arranging
        visible: active
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
        sourceComponent: Rectangle {
            width: root.metrics.moveBadge + 12
            height: width
            radius: width / 2
            color: Qt.rgba(0, 0, 0, 0.35)
            SymbolIcon {
                anchors.centerIn: parent
                symbol: "arrow.up.and.down.and.arrow.left.and.right"
                size: root.metrics.moveBadge
                color: "white"
            }
        }
    }
    DragHandler {
        id: dragger
        objectName: "tileDrag"
        enabled: root.arranging
        target: null
        // The drag starts once its picture (the face, at most 220 × 160) is ready.
        onActiveChanged: active ? face.grabToImage(r => root.dragSource.start(root.sceneId, r.url, dragger.active), Qt.size(root.metrics.previewWidth, root.metrics.previewHeight)) : root.dragSource.stop()
    }
}
