import QtQuick
import Orvella.Ui
import QtQuick.Controls

// The connection at a glance: a coloured dot and a title on a capsule. A click opens
// the mixer panel below it.
AbstractButton {
    id: root
    property bool open: false
    readonly property alias status: status

    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    // From the parts' natural sizes: the title shrinks (and elides) when the button does.
    implicitWidth: 10 + 10 + 8 + title.implicitWidth + 8 + chevron.implicitWidth + 10
    implicitHeight: Math.max(title.implicitHeight, 10) + 10
    // An unanswered attempt and the practice switcher say so instead of the plain state.
    readonly property string shownTitle: mixerPicker.noAnswer || OrvellaApp.practice.title || status.title
    Accessible.name: root.shownTitle
    onClicked: root.open = !root.open
    onOpenChanged: root.open ? panel.open() : panel.close()

    MixerStatus {
        id: status
        link: OrvellaApp.model.link
    }
    MixerPicker {
        id: mixerPicker
        model: OrvellaApp.model
        practice: OrvellaApp.practice
    }

    background: Rectangle {
        radius: height / 2
        color: Theme.primaryAt(root.pressed ? 0.16 : root.hovered ? 0.12 : 0.08)
    }
    contentItem: Item {
        Row {
            id: row
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Rectangle {
                objectName: "mixerDot"
                width: 10; height: 10; radius: 5
                color: status.dotColor
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: title
                objectName: "mixerTitle"
                text: root.shownTitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.primary
                font.pixelSize: 13
                width: Math.max(0, Math.min(implicitWidth, row.width - 10 - 8 - chevron.width - 8))
                anchors.verticalCenter: parent.verticalCenter
            }
            SymbolIcon {
                id: chevron
                symbol: "chevron.down"
                size: 12
                color: Theme.secondary
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    // The whole title when the bar is too narrow to show it; the practice switcher says
    // what it is.
    readonly property string practiceText: OrvellaApp.practice.description
    // The address too: two switchers of one kind share their name.
    readonly property string address: OrvellaApp.model.atem ? OrvellaApp.model.atem.host : ""
    ToolTip.visible: hovered && !root.open && (title.truncated || practiceText !== "" || address !== "")
    ToolTip.delay: 600
    ToolTip.text: practiceText !== "" ? practiceText
                : address !== "" && root.shownTitle.indexOf(address) < 0 ? root.shownTitle + " · " + address
                : root.shownTitle

    // The panel is made the first time it opens.
    LazyPopup {
        id: panel
        popup: Component {
            MixerPopover {
                objectName: "mixerPopover"
                anchor: root
                picker: mixerPicker
                onClosed: root.open = false
            }
        }
    }
}
