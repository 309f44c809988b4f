import QtQuick
import QtQuick.Controls
import Orvella.Ui

// A row of segments, one of them chosen. `segments`: list of {value, text}.
Rectangle {
    id: root
    required property var segments
    required property string value
    property string toolTip: ""
    signal chosen(string value)

    implicitWidth: 170
    implicitHeight: 24
    radius: 7
    color: Theme.primaryAt(0.08)
    Accessible.role: Accessible.PageTabList
    Accessible.name: root.toolTip

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && root.toolTip.length > 0
    ToolTip.delay: 600
    ToolTip.text: root.toolTip

    Row {
        anchors.fill: parent
        anchors.margins: 2
        Repeater {
            model: root.segments
            delegate: AbstractButton {
                id: segment
                required property var modelData
                readonly property bool selected: root.value === modelData.value
                objectName: "segment_" + modelData.value
                width: (root.width - 4) / root.segments.length
                height: root.height - 4
                hoverEnabled: true
                focusPolicy: Qt.NoFocus
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.text
                Accessible.checked: selected
                onClicked: root.chosen(modelData.value)
                background: Rectangle {
                    radius: 5
                    color: segment.selected ? "#5a5a5e" : segment.hovered ? Theme.primaryAt(0.06) : "transparent"
                }
                contentItem: Text {
                    text: segment.modelData.text
                    textFormat: Text.PlainText
                    color: Theme.primary
                    font.pixelSize: Theme.subheadlineSize
                    font.weight: segment.selected ? Font.DemiBold : Font.Normal
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
