import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvella.Ui

// Above the grid: the way into arrange mode, or while arranging, the hint, the column
// stepper and "Fertig" (also on Return).
Rectangle {
    id: root
    required property ViewSettings view
    required property Show show
    readonly property bool arranging: root.view.arranging

    color: root.arranging ? Theme.alpha(Theme.accent, 0.15) : "transparent"
    implicitHeight: row.implicitHeight + 12

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        spacing: 12

        SymbolIcon {
            visible: root.arranging
            symbol: "hand.draw.fill"
            color: Theme.accent
            size: 17
        }
        Text {
            objectName: "arrangeHint"
            visible: root.arranging
            text: "Kachel auf einen Platz ziehen – auf eine andere Kachel = tauschen"
            textFormat: Text.PlainText
            color: Theme.primary
            font.pixelSize: Theme.calloutSize
            elide: Text.ElideRight
            maximumLineCount: 1
            Layout.fillWidth: true
            Layout.maximumWidth: implicitWidth
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: root.arranging ? 8 : 0
        }

        ShowColumnStepper {
            objectName: "columnStepper"
            visible: root.arranging
            value: root.show.showColumns
            onStepped: value => root.show.showColumns = value
        }
        ShowDoneButton {
            objectName: "doneButton"
            visible: root.arranging
            onClicked: root.view.arranging = false
        }

        PlainButton {
            objectName: "arrangeButton"
            visible: !root.arranging
            text: "Kacheln anordnen"
            toolTip: "Kacheln verschieben – solange aktiv, wird nicht geschaltet"
            implicitHeight: 26
            implicitWidth: arrangeLabel.implicitWidth + 16
            Accessible.role: Accessible.Button
            Accessible.name: text
            Accessible.description: toolTip
            onClicked: root.view.arranging = true
            contentItem: Item {
                Row {
                    id: arrangeLabel
                    anchors.centerIn: parent
                    spacing: 6
                    SymbolIcon {
                        symbol: "square.grid.3x3.square"
                        size: 16
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: "Kacheln anordnen"
                        textFormat: Text.PlainText
                        color: Theme.primary
                        font.pixelSize: Theme.fontSize
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }

    // Return ends arrange mode, only while it is on (the keys 1–9 stay with the tiles).
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: root.arranging
        onActivated: root.view.arranging = false
    }
}
