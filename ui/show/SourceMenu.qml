import QtQuick
import QtQuick.Controls
import Orvella.Ui

// The chooser of one route row: shows the row's source and opens a menu of the show's
// choices (a check at the current one) and "– nicht ändern", which leaves the output
// alone. A source the switcher does not have is greyed and says so, in the menu and on
// the row. The menu is made when it is first opened: a page of tiles has many rows.
AbstractButton {
    id: root
    required property SceneListModel scenes
    required property var choices
    required property int sceneRow
    required property string row
    required property var current
    required property string currentName
    required property real fontSize
    property real maxWidth: 1e6
    readonly property string toolTip: root.currentMissing ? "Diesen Eingang hat der Mischer nicht – einen anderen wählen" : "Eingang für diese Zeile wählen"
    readonly property bool currentMissing: {
        for (const c of (root.choices ?? []))
            if (c.id === root.current)
                return c.missing
        return false
    }

    objectName: "sourceMenu_" + root.row
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    leftPadding: 0.3 * root.fontSize
    rightPadding: 0.3 * root.fontSize
    topPadding: 0.08 * root.fontSize
    bottomPadding: 0.08 * root.fontSize
    implicitWidth: Math.min(content.implicitWidth + leftPadding + rightPadding, root.maxWidth)
    implicitHeight: content.implicitHeight + topPadding + bottomPadding
    Accessible.role: Accessible.ComboBox
    Accessible.name: "Eingang für diese Zeile wählen"
    Accessible.description: label.text + (root.currentMissing ? " (nicht am Mischer)" : "")
    ToolTip.visible: hovered && !menu.opened
    ToolTip.delay: 600
    ToolTip.text: root.toolTip

    background: Rectangle {
        radius: 0.3 * root.fontSize
        color: Qt.rgba(1, 1, 1, root.pressed ? 0.18 : 0.1)
    }
    contentItem: Row {
        id: content
        spacing: 0.25 * root.fontSize
        Text {
            id: label
            objectName: "sourceMenuText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, root.maxWidth - root.leftPadding - root.rightPadding - chevron.width - content.spacing)
            text: root.currentName.length > 0 ? root.currentName : "–"
            textFormat: Text.PlainText
            color: root.currentMissing ? Theme.orange : "white"
            font.pixelSize: root.fontSize
            font.weight: root.currentName.length > 0 ? Font.DemiBold : Font.Normal
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
        SymbolIcon {
            id: chevron
            anchors.verticalCenter: parent.verticalCenter
            symbol: "chevron.down"
            size: 0.55 * root.fontSize
            color: "white"
            opacity: 0.6
        }
    }

    onClicked: menu.open(root)

    LazyMenu {
        id: menu
        menu: PopupMenu {
            id: entries
            objectName: "sourceMenuPopup"
            Instantiator {
                model: root.choices
                delegate: SymbolMenuItem {
                    required property var modelData
                    objectName: "choice_" + modelData.id
                    text: modelData.label
                    opacity: modelData.missing ? 0.5 : 1
                    // Every entry keeps the check's room, so the names line up.
                    symbol: "checkmark"
                    symbolColor: modelData.id === root.current ? Theme.primary : "transparent"
                    onTriggered: root.scenes.setRoute(root.sceneRow, root.row, modelData.id)
                }
                onObjectAdded: (index, object) => entries.insertItem(index, object)
                onObjectRemoved: (index, object) => entries.removeItem(object)
            }
            MenuSeparator {}
            SymbolMenuItem {
                objectName: "choiceNone"
                text: "– nicht ändern"
                onTriggered: root.scenes.setRoute(root.sceneRow, root.row, null)
            }
        }
    }
}
