import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Orvella.Ui

// The running order on the show page: „Jetzt“ with its time on air (and the auto-follow
// countdown), „Als Nächstes“ with what it switches, the one after it, and GO.
// Space and the GO button fire „Als Nächstes“; Page Up/Page Down step the pointer
// without firing (presentation clickers and foot switches send those two keys, and
// they are far from Space and the digits); Escape ends a countdown.
Rectangle {
    id: root
    required property AppModel model
    required property ViewSettings view
    readonly property GoControl go: info.go
    readonly property bool compact: width < 700
    // A low window: one line per box, the details left out, GO beside its option.
    property bool slim: false
    property double clock: Date.now()

    function mmss(ms) { const s = Math.max(0, Math.floor(ms / 1000)); return String(Math.floor(s / 60)).padStart(2, "0") + ":" + String(s % 60).padStart(2, "0") }

    color: Theme.bar
    implicitHeight: row.implicitHeight + 16

    RunningOrderInfo {
        id: info
        model: root.model
    }

    // Auto-follow runs only while the show page is up and not in arrange mode.
    Binding {
        target: root.go
        property: "suspended"
        value: root.view.arranging || !root.visible
    }
    Component.onDestruction: if (root.go) root.go.suspended = true

    Timer {
        interval: 250
        repeat: true
        running: root.visible && root.go !== null && (root.go.nowSince > 0 || root.go.countdownEnd > 0)
        triggeredOnStart: true
        onTriggered: root.clock = Date.now()
    }

    // One press, one GO: a held Space never repeats (and the key guard drops X11's
    // repeats); a text field with the focus keeps its Space.
    Shortcut {
        objectName: "goKey"
        sequence: "Space"
        autoRepeat: false
        enabled: root.visible && !root.view.arranging
        onActivated: root.go.go()
    }
    Shortcut {
        objectName: "stepBackKey"
        sequence: "PgUp"
        autoRepeat: false
        enabled: root.visible && !root.view.arranging
        onActivated: root.go.stepBack()
    }
    Shortcut {
        objectName: "stepForwardKey"
        sequence: "PgDown"
        autoRepeat: false
        enabled: root.visible && !root.view.arranging
        onActivated: root.go.stepForward()
    }
    Shortcut {
        objectName: "stopCountdownKey"
        sequence: "Escape"
        autoRepeat: false
        enabled: root.visible && root.go !== null && root.go.countdownEnd > 0
        onActivated: root.go.stop()
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: root.slim ? 3 : 8
        anchors.bottomMargin: root.slim ? 3 : 8
        spacing: 12

        // „Jetzt“
        ColumnLayout {
            objectName: "nowBox"
            spacing: 2
            Layout.preferredWidth: root.compact ? 150 : 240
            Layout.fillWidth: false
            Layout.alignment: Qt.AlignTop
            Text {
                textFormat: Text.PlainText
                text: "JETZT"
                color: Theme.red
                font.pixelSize: Theme.caption2Size
                font.bold: true
            }
            RowLayout {
                spacing: 6
                Layout.fillWidth: true
                SymbolIcon {
                    visible: info.hasNow
                    symbol: info.nowIcon
                    size: 16
                    color: info.nowTint
                }
                Text {
                    objectName: "nowTitle"
                    text: info.hasNow ? info.nowTitle : "–"
                    textFormat: Text.PlainText
                    color: Theme.primary
                    font.pixelSize: Theme.title3Size
                    font.bold: true
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "nowTimeSlim"
                    visible: root.slim && root.go !== null && root.go.nowSince > 0
                    text: root.mmss(root.clock - root.go.nowSince)
                    color: Theme.primary
                    font.pixelSize: Theme.title3Size
                    font.family: "monospace"
                    font.bold: true
                }
            }
            RowLayout {
                spacing: 10
                visible: !root.slim || (root.go !== null && root.go.countdownEnd > 0)
                Text {
                    textFormat: Text.PlainText
                    objectName: "nowTime"
                    visible: !root.slim && root.go !== null && root.go.nowSince > 0
                    text: root.mmss(root.clock - root.go.nowSince)
                    color: Theme.primary
                    font.pixelSize: root.compact ? 22 : 28
                    font.family: "monospace"
                    font.bold: true
                    Accessible.name: "Auf Sendung seit " + text
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "countdown"
                    visible: root.go !== null && root.go.countdownEnd > 0
                    text: "weiter in " + root.mmss(root.go.countdownEnd - root.clock + 999)
                    color: Theme.orange
                    font.pixelSize: root.compact ? 18 : 22
                    font.bold: true
                }
            }
        }

        Rectangle {
            color: Theme.separator
            implicitWidth: 1
            Layout.fillHeight: true
        }

        // „Als Nächstes“ and the one after it
        ColumnLayout {
            objectName: "nextBox"
            spacing: 2
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            RowLayout {
                spacing: 8
                Text {
                    textFormat: Text.PlainText
                    text: "ALS NÄCHSTES"
                    color: Theme.green
                    font.pixelSize: Theme.caption2Size
                    font.bold: true
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "placeText"
                    text: info.placeText
                    color: Theme.secondary
                    font.pixelSize: Theme.caption2Size
                }
            }
            RowLayout {
                spacing: 6
                Layout.fillWidth: true
                SymbolIcon {
                    visible: !info.atEnd
                    symbol: info.nextIcon
                    size: 16
                    color: info.nextTint
                }
                Text {
                    objectName: "nextTitle"
                    text: info.atEnd ? "Ende des Ablaufs" : info.nextTitle
                    textFormat: Text.PlainText
                    color: info.atEnd ? Theme.orange : Theme.primary
                    font.pixelSize: Theme.title3Size
                    font.bold: true
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
            Text {
                objectName: "nextRoutes"
                visible: !info.atEnd && !root.slim
                text: info.nextRoutes.length > 0 ? info.nextRoutes : "schaltet nichts am Mischer"
                textFormat: Text.PlainText
                color: Theme.secondary
                font.pixelSize: Theme.captionSize
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Text {
                objectName: "nextCue"
                visible: !info.atEnd && info.nextCue.length > 0 && !root.slim
                text: "Cue: " + info.nextCue
                textFormat: Text.PlainText
                color: Theme.rolavoTint
                font.pixelSize: Theme.captionSize
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Text {
                objectName: "afterTitle"
                visible: info.afterTitle.length > 0 && !root.slim
                text: "Danach: " + info.afterTitle
                textFormat: Text.PlainText
                color: Theme.tertiary
                font.pixelSize: Theme.captionSize
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }

        GridLayout {
            columns: root.slim ? 3 : 1
            rowSpacing: 4
            columnSpacing: 8
            Layout.fillWidth: false
            Layout.alignment: Qt.AlignVCenter
            // Takes no focus: Space is GO's key, never a focused button's.
            AbstractButton {
                id: goButton
                objectName: "goButton"
                focusPolicy: Qt.NoFocus
                enabled: !root.view.arranging
                implicitWidth: root.compact ? 96 : 132
                implicitHeight: root.slim ? 34 : root.compact ? 44 : 56
                opacity: enabled ? 1.0 : 0.4
                Accessible.name: "GO – Als Nächstes schalten"
                background: Rectangle {
                    radius: 10
                    color: info.atEnd ? Theme.control : goButton.pressed ? Qt.darker(Theme.green, 1.3) : Theme.green
                    border.color: info.atEnd ? Theme.controlBorder : "transparent"
                }
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: "GO"
                    color: info.atEnd ? Theme.secondary : "black"
                    font.pixelSize: root.compact ? 20 : 26
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: root.go.go()
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: "Leertaste: Als Nächstes schalten · Bild auf/ab: im Ablauf blättern"
            }
            Text {
                objectName: "goMessage"
                visible: text.length > 0
                text: root.go ? root.go.message : ""
                textFormat: Text.PlainText
                color: Theme.orange
                font.pixelSize: Theme.captionSize
                wrapMode: Text.Wrap
                Layout.maximumWidth: goButton.implicitWidth + 40
            }
            CheckBox {
                id: previewSwitch
                objectName: "previewNextSwitch"
                focusPolicy: Qt.NoFocus
                text: checked ? "Preview zeigt „Als Nächstes“" : "Als Nächstes auf Preview"
                Accessible.name: text
                contentItem: Text {
                    text: previewSwitch.text
                    textFormat: Text.PlainText
                    color: previewSwitch.checked ? Theme.green : Theme.secondary
                    font: previewSwitch.font
                    leftPadding: previewSwitch.indicator.width + previewSwitch.spacing
                    verticalAlignment: Text.AlignVCenter
                }
                checked: root.go !== null && root.go.previewNext
                onToggled: root.go.previewNext = checked
                font.pixelSize: Theme.captionSize
                padding: 0
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: "Legt nach jedem Schalten die Program-Quelle von „Als Nächstes“ auf Preview – nie während einer Blende"
            }
        }
    }
}
