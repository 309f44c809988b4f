import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvella.Ui

// The cue app in the editor's source column: whether it answers, its address, and its
// playlist as chips to drag onto a scene.
ColumnLayout {
    id: root
    readonly property RolavoClient rolavo: OrvellaApp.model.rolavo
    property string hostText: ""

    spacing: 6
    Component.onCompleted: root.hostText = root.rolavo.host

    function apply() { root.rolavo.host = root.hostText }

    // The address moves by itself too (the practice switcher's cue stand-in and back).
    Connections {
        target: root.rolavo
        function onHostChanged() { root.hostText = root.rolavo.host }
    }

    RowLayout {
        spacing: 6
        Layout.fillWidth: true
        Text {
            text: "ROLAVO-CUES"
            textFormat: Text.PlainText
            color: Theme.secondary
            font.pixelSize: Theme.captionSize
            font.weight: Font.DemiBold
        }
        Item { Layout.fillWidth: true }
        Rectangle {
            objectName: "rolavoDot"
            width: 8
            height: 8
            radius: 4
            color: root.rolavo.online ? Theme.green : Theme.tertiary
            Accessible.role: Accessible.Indicator
            Accessible.name: dotHover.text
            HoverHandler { id: dotHover; readonly property string text: root.rolavo.online ? "Rolavo verbunden" : "Rolavo nicht erreichbar" }
            ToolTip.visible: dotHover.hovered
            ToolTip.text: dotHover.text
        }
    }

    RowLayout {
        spacing: 4
        Layout.fillWidth: true
        TextField {
            id: hostField
            objectName: "rolavoHostField"
            text: root.hostText
            placeholderText: "127.0.0.1:8090"
            font.pixelSize: Theme.captionSize
            color: Theme.primary
            placeholderTextColor: Theme.tertiary
            selectByMouse: true
            Accessible.name: "Rolavo-Adresse"
            Layout.fillWidth: true
            onTextEdited: root.hostText = text
            onAccepted: root.apply()
            background: Rectangle {
                implicitHeight: 22
                radius: 5
                color: Theme.field
                border.width: hostField.activeFocus ? 2 : 1
                border.color: hostField.activeFocus ? Theme.accent : Theme.controlBorder
            }
        }
        PushButton {
            objectName: "rolavoHostOk"
            text: "OK"
            implicitHeight: 22
            Accessible.name: "OK"
            onClicked: root.apply()
        }
    }

    Text {
        objectName: "rolavoStatus"
        visible: text.length > 0
        text: root.rolavo.online ? (root.rolavo.message ?? "")
                                 : "Rolavo läuft nicht oder ist nicht erreichbar. Die Cues erscheinen hier, sobald Rolavo gestartet ist."
        textFormat: Text.PlainText
        color: root.rolavo.online ? Theme.orange : Theme.secondary
        font.pixelSize: Theme.caption2Size
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Text {
        objectName: "rolavoEmpty"
        visible: root.rolavo.online && cues.count === 0
        text: "Die Playlist in Rolavo ist leer."
        textFormat: Text.PlainText
        color: Theme.secondary
        font.pixelSize: Theme.caption2Size
        Layout.fillWidth: true
    }

    CueListModel {
        id: cues
        client: root.rolavo
    }
    Repeater {
        model: cues
        delegate: Item {
            id: cueRow
            required property string cueId
            required property var number
            required property string title
            required property string kind
            required property bool inBlock
            objectName: "cueRow_" + cueId
            implicitHeight: chip.implicitHeight
            Layout.fillWidth: true
            RolavoChip {
                id: chip
                x: cueRow.inBlock ? 16 : 0
                width: cueRow.width - x
                number: cueRow.number
                title: cueRow.title
                kind: cueRow.kind
                large: true
                Accessible.role: Accessible.Button
                HoverHandler { id: cueHover }
                ToolTip.visible: cueHover.hovered
                ToolTip.delay: 600
                ToolTip.text: "In eine Szene ziehen – der Cue startet zusammen mit der Szene"
                TextDragSource { payload: DragPayload.cueText(cueRow.cueId) }
            }
        }
    }
}
