import QtQuick
import Orvella.Ui
import QtQuick.Layouts

// Brand, page switch, the editor's zoom or the show's look switch, and the mixer button.
Rectangle {
    id: root
    required property bool compact
    // Whether the page switch and the show-mode button show their texts.
    required property bool labelled
    required property ViewSettings view

    color: Theme.bar
    implicitHeight: row.implicitHeight + 2 * (root.compact ? 6 : 10)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: root.compact ? 10 : 16
        anchors.rightMargin: root.compact ? 10 : 16
        anchors.topMargin: root.compact ? 6 : 10
        anchors.bottomMargin: root.compact ? 6 : 10
        spacing: 12

        Item {
            objectName: "brandFrame"
            visible: !root.compact
            Layout.fillWidth: true
            Layout.maximumWidth: 260
            Layout.preferredWidth: brand.implicitWidth
            Layout.minimumWidth: brand.implicitWidth
            implicitHeight: brand.implicitHeight
            Row {
                id: brand
                objectName: "brand"
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                KalomirBrandText {
                    size: 13
                    weight: Font.Bold
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: "Orvella"
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.secondary
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        Item {
            visible: !root.compact
            Layout.fillWidth: true
            Layout.minimumWidth: 8
        }
        PageSwitch {
            objectName: "pageSwitch"
            compact: !root.labelled
            view: root.view
            Layout.preferredWidth: implicitWidth
        }
        ZoomButtons {
            objectName: "zoomButtons"
            visible: root.view.page === "editor"
            view: root.view
        }
        ShowModeButton {
            objectName: "showModeButton"
            visible: root.view.page !== "editor"
            compact: !root.labelled
            view: root.view
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 8
        }
        Item {
            objectName: "mixerFrame"
            Layout.fillWidth: true
            Layout.maximumWidth: 260
            Layout.preferredWidth: mixerButton.implicitWidth
            Layout.minimumWidth: Math.min(mixerButton.implicitWidth, 120)
            implicitHeight: mixerButton.implicitHeight
            MixerButton {
                id: mixerButton
                objectName: "mixerButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width)
            }
        }
    }
}
