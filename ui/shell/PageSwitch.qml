import QtQuick
import Orvella.Ui
import QtQuick.Controls

// The segmented control that picks the page: labels with symbols, or symbols alone
// with tooltips when the bar is compact.
Rectangle {
    id: root
    required property bool compact
    required property ViewSettings view

    implicitWidth: root.compact ? 110 : 280
    implicitHeight: 24
    radius: 7
    color: Theme.primaryAt(0.08)
    Accessible.role: Accessible.PageTabList

    Row {
        anchors.fill: parent
        anchors.margins: 2
        Repeater {
            model: [
                { page: "editor", text: "Szenen bauen", symbol: "square.and.pencil" },
                { page: "show", text: "Show", symbol: "play.rectangle.fill" }
            ]
            delegate: AbstractButton {
                id: segment
                required property var modelData
                objectName: "segment_" + modelData.page
                readonly property bool selected: root.view.page === modelData.page
                width: (root.width - 4) / 2
                height: root.height - 4
                hoverEnabled: true
                focusPolicy: Qt.NoFocus
                checkable: false
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.text
                onClicked: root.view.page = modelData.page
                background: Rectangle {
                    radius: 5
                    color: segment.selected ? "#5a5a5e" : segment.hovered ? Theme.primaryAt(0.06) : "transparent"
                }
                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 5
                        SymbolIcon {
                            symbol: segment.modelData.symbol
                            size: 15
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            visible: !root.compact
                            text: segment.modelData.text
                            textFormat: Text.PlainText
                            color: Theme.primary
                            font.pixelSize: 12
                            font.weight: segment.selected ? Font.DemiBold : Font.Normal
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
                ToolTip.visible: root.compact && hovered
                ToolTip.delay: 600
                ToolTip.text: modelData.text
            }
        }
    }
}
