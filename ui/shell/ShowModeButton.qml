import QtQuick
import Orvella.Ui

// Switches the show tiles between the table look and buttons only.
PlainButton {
    id: root
    required property bool compact
    required property ViewSettings view
    readonly property bool buttonsOnly: root.view.showButtonsOnly

    implicitWidth: content.implicitWidth + 18
    implicitHeight: 22
    fill: Theme.primaryAt(0.08)
    toolTip: ViewHelpers.shortcutHint(root.buttonsOnly
        ? "Jetzt: nur Buttons – klicken für Tabellen-Ansicht (⌘T)"
        : "Jetzt: Tabelle – klicken für reine Buttons (⌘T)")
    Accessible.name: root.buttonsOnly ? "Buttons" : "Tabelle"
    onClicked: root.view.showButtonsOnly = !root.view.showButtonsOnly

    contentItem: Item {
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 5
            SymbolIcon {
                symbol: root.buttonsOnly ? "square.grid.2x2.fill" : "tablecells"
                size: 15
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "showModeText"
                visible: !root.compact
                text: root.buttonsOnly ? "Buttons" : "Tabelle"
                textFormat: Text.PlainText
                color: Theme.primary
                font.pixelSize: 12
                font.weight: Font.Medium
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
