import QtQuick
import QtQuick.Controls
import Orvella.Ui

// Along the bottom: what the switcher has on program, preview and each aux output, the
// cue application's tile, and the keyboard hint. One line, whatever the width: too
// narrow a window scrolls it sideways (drag or wheel), and a fade at an edge says that
// more lies beyond, so the grid above keeps its height. After the link dropped the
// tiles turn grey and say when they were last current; the moment it is back the strip
// flashes green.
Item {
    id: root
    required property ShowStatus status
    readonly property bool stale: root.status.stale

    implicitHeight: flow.implicitHeight + 16
    clip: true

    onStaleChanged: if (!root.stale) backFlash.restart()

    Rectangle {
        id: flash
        objectName: "backFlash"
        anchors.fill: parent
        color: Theme.green
        opacity: 0
        SequentialAnimation {
            id: backFlash
            NumberAnimation { target: flash; property: "opacity"; to: 0.35; duration: 120 }
            NumberAnimation { target: flash; property: "opacity"; to: 0; duration: 1200; easing.type: Easing.InQuad }
        }
    }

    Flickable {
        id: scroller
        objectName: "statusScroll"
        anchors.fill: parent
        contentWidth: flow.implicitWidth + 28
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentWidth > width
        WheelHandler {
            enabled: scroller.interactive
            onWheel: event => scroller.contentX = Math.max(0, Math.min(scroller.contentWidth - scroller.width, scroller.contentX - (event.angleDelta.y + event.angleDelta.x) / 2))
        }
        Row {
            id: flow
            x: 14
            y: 8
            spacing: 10

            Rectangle {
                objectName: "staleMark"
                visible: root.stale
                width: staleRow.implicitWidth + 20
                height: program.height
                radius: 8
                color: "transparent"
                border.color: Theme.secondary
                border.width: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: "Verbindung unterbrochen, " + root.status.staleText
                Row {
                    id: staleRow
                    anchors.centerIn: parent
                    spacing: 6
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "exclamationmark.triangle.fill"
                        size: 14
                        color: Theme.orange
                    }
                    Text {
                        objectName: "staleText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.status.staleText
                        textFormat: Text.PlainText
                        color: Theme.secondary
                        font.pixelSize: Theme.captionSize
                        font.weight: Font.DemiBold
                    }
                }
            }
            ShowStatusTile {
                id: program
                objectName: "statusProgram"
                label: "PROGRAM"
                value: root.status.programName
                tint: Theme.red
                stale: root.stale
            }
            ShowStatusTile {
                objectName: "statusPreview"
                label: "PREVIEW"
                value: root.status.previewName
                tint: Theme.green
                stale: root.stale
            }
            Repeater {
                model: root.status.auxCount
                ShowStatusTile {
                    required property int index
                    readonly property var tile: root.status.auxTiles[index] ?? {}
                    objectName: "statusAux_" + index
                    label: tile.label ?? ""
                    value: tile.value ?? ""
                    tint: Theme.accent
                    stale: root.stale
                }
            }
            // Stills the desk put on the switcher that it no longer holds (a power cut):
            // firing a scene with one would put the switcher's own picture on air.
            Rectangle {
                id: stillsItem
                objectName: "stillsMissing"
                visible: root.status.stillsVisible
                width: stillsRow.implicitWidth + 20
                height: Math.max(program.height, stillsRow.implicitHeight + 10)
                radius: 8
                color: Theme.alpha(Theme.orange, 0.15)
                border.color: Theme.orange
                border.width: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: root.status.stillsLine
                Row {
                    id: stillsRow
                    anchors.centerIn: parent
                    spacing: 8
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "exclamationmark.triangle.fill"
                        size: 14
                        color: Theme.orange
                    }
                    Text {
                        objectName: "stillsText"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, 320)
                        text: root.status.stillsText + (reloadButton.visible ? " –" : "")
                        textFormat: Text.PlainText
                        color: Theme.primary
                        font.pixelSize: Theme.calloutSize
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    PushButton {
                        id: reloadButton
                        objectName: "stillsReload"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !root.status.stillsReloading
                        enabled: root.status.canReloadStills
                        text: "Neu laden"
                        toolTip: root.status.stillsFiles
                        Accessible.name: "Neu laden"
                        onClicked: {
                            const question = root.status.reloadQuestion()
                            if (question.length > 0 && !EditorRules.noDialogs())
                                reloadAsk.ask(root.status.reloadTitle(), question)
                            else
                                root.status.reloadStills()
                        }
                    }
                }
                StillReloadAsk {
                    id: reloadAsk
                    onConfirmed: root.status.reloadStills()
                }
            }
            RolavoStatusTile {
                objectName: "rolavoStatusTile"
                visible: root.status.cueTileVisible
            }
            Text {
                objectName: "keysHint"
                height: Math.max(program.height, implicitHeight)
                verticalAlignment: Text.AlignVCenter
                leftPadding: 6
                text: OrvellaApp.view.arranging ? "Beim Anordnen schalten Tasten und Klicks nicht" : "Tasten 1–9 schalten die Szenen"
                textFormat: Text.PlainText
                color: Theme.secondary
                font.pixelSize: Theme.captionSize
            }
        }
    }

    // More of the strip to the left or right.
    component EdgeFade: Rectangle {
        required property bool atLeft
        width: 36
        height: root.height
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: atLeft ? Theme.window : Theme.alpha(Theme.window, 0) }
            GradientStop { position: 1; color: atLeft ? Theme.alpha(Theme.window, 0) : Theme.window }
        }
    }
    EdgeFade {
        objectName: "statusMoreLeft"
        atLeft: true
        visible: scroller.interactive && !scroller.atXBeginning
    }
    EdgeFade {
        objectName: "statusMoreRight"
        atLeft: false
        anchors.right: parent.right
        visible: scroller.interactive && !scroller.atXEnd
    }
}
