import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvella.Ui

// One scene, edited in place: symbol, name, colour and order, the program source, one
// source per aux output, the cue, the transition, and a button that fires it now.
// Every edit goes straight into the show (which saves).
Item {
    id: root
    required property int index
    required property string sceneId
    required property string name
    required property string icon
    required property int color
    required property color tint
    required property var program
    required property var aux
    required property string transition
    required property var rolavoCue
    required property var rolavoTitle
    required property bool canFire
    required property bool live
    required property string title
    required property int number
    required property string keyLabel
    required property SceneListModel scenes
    required property AuxListModel auxes
    readonly property bool reorderTarget: cardDrop.containsDrag

    implicitHeight: column.implicitHeight + 24
    // The page takes the keyboard back, so no field holds it.
    function endNameEdit() {
        nameField.focus = false
        if (root.GridView.view)
            root.GridView.view.forceActiveFocus()
    }
    readonly property real radius: Theme.cardRadius
    Accessible.role: Accessible.Grouping
    Accessible.name: root.title
    Rectangle {
        objectName: "cardFrame"
        anchors.fill: parent
        radius: root.radius
        color: Theme.alpha(root.tint, 0.12)
        border.width: root.reorderTarget || root.live ? 3 : 1
        border.color: root.reorderTarget ? Theme.accent : root.live ? Theme.red : Theme.alpha(root.tint, 0.6)
    }

    // The drag picture of the handle: symbol and name on the scene's colour.
    Rectangle {
        id: dragPreview
        // Drawn for the drag picture only, far outside what the card shows.
        x: -100000
        width: previewRow.implicitWidth + 16
        height: previewRow.implicitHeight + 16
        radius: 8
        color: root.tint
        Row {
            id: previewRow
            anchors.centerIn: parent
            spacing: 6
            SymbolIcon { symbol: root.icon; size: 15; color: "white" }
            Text {
                text: root.name
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: Theme.fontSize
                font.weight: Font.DemiBold
            }
        }
    }

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: root.width - 24
        spacing: 4

        Item {
            id: header
            Layout.fillWidth: true
            implicitHeight: headerRow.implicitHeight
            RowLayout {
                id: headerRow
                anchors.fill: parent
                spacing: 10
                AbstractButton {
                    objectName: "symbolMenuButton"
                    implicitWidth: 40
                    implicitHeight: 40
                    focusPolicy: Qt.NoFocus
                    Accessible.role: Accessible.ButtonMenu
                    Accessible.name: "Symbol wählen"
                    ToolTip.visible: hovered && !symbolMenu.opened && !badgeHover.hovered
                    ToolTip.delay: 600
                    ToolTip.text: "Symbol wählen"
                    hoverEnabled: true
                    background: Rectangle { radius: 9; color: root.tint }
                    contentItem: SymbolIcon { symbol: root.icon; size: 20; color: "white"; font.weight: Font.DemiBold }
                    onClicked: symbolMenu.open(this)
                    // What the scene's tile shows on the show page: its key, or "·" and its
                    // place from the tenth on. The cards' order here is not that order.
                    ShowKeyBadge {
                        objectName: "cardKeyBadge"
                        x: parent.width - width / 2 - 4
                        y: parent.height - height / 2 - 4
                        label: root.keyLabel === "·" ? "· " + (root.number + 1) : root.keyLabel
                        size: 11
                        color: Qt.rgba(0, 0, 0, 0.7)
                        border.color: Qt.rgba(1, 1, 1, 0.5)
                        border.width: 1
                        Accessible.role: Accessible.StaticText
                        Accessible.name: EditorRules.showPlaceNote(root.number)
                        HoverHandler { id: badgeHover }
                        ToolTip.visible: badgeHover.hovered
                        ToolTip.delay: 400
                        ToolTip.text: EditorRules.showPlaceNote(root.number)
                    }
                    // Made on first use: a card is built far more often than its menus open.
                    LazyMenu {
                        id: symbolMenu
                        menu: PopupMenu {
                            objectName: "symbolMenu"
                            Repeater {
                                model: EditorRules.sceneIcons
                                delegate: SymbolMenuItem {
                                    required property string modelData
                                    objectName: "symbolItem_" + modelData
                                    symbol: modelData
                                    text: Symbols.label(modelData)
                                    onTriggered: root.scenes.setIcon(root.index, modelData)
                                }
                            }
                        }
                    }
                }
                TextField {
                    id: nameField
                    objectName: "nameField"
                    text: root.name
                    placeholderText: "Name"
                    font.pixelSize: Theme.title3Size
                    font.bold: true
                    // Away from the keyboard the name shows through `shownName`.
                    color: activeFocus ? Theme.primary : "transparent"
                    placeholderTextColor: Theme.tertiary
                    selectByMouse: true
                    leftPadding: 2
                    rightPadding: 2
                    background: Item {}
                    Accessible.name: "Name"
                    Layout.fillWidth: true
                    // Away from the keyboard the field shows the name's start, as the
                    // tile does; while typing it follows the cursor.
                    autoScroll: activeFocus
                    onTextEdited: root.scenes.setName(root.index, text)
                    onActiveFocusChanged: if (activeFocus) OrvellaApp.model.show.newFieldVisit()
                    // Return and Escape end the edit and keep the text (every keystroke is
                    // saved already): the keys after it must not land in this name.
                    Keys.onReturnPressed: root.endNameEdit()
                    Keys.onEnterPressed: root.endNameEdit()
                    Keys.onEscapePressed: root.endNameEdit()
                    // The name from its start, shortened with "…" when the card is too narrow.
                    Text {
                        objectName: "shownName"
                        visible: !nameField.activeFocus
                        x: nameField.leftPadding
                        y: nameField.topPadding
                        width: nameField.width - nameField.leftPadding - nameField.rightPadding
                        height: nameField.height - nameField.topPadding - nameField.bottomPadding
                        verticalAlignment: Text.AlignVCenter
                        text: nameField.text
                        textFormat: Text.PlainText
                        font: nameField.font
                        color: Theme.primary
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                AbstractButton {
                    objectName: "actionsMenuButton"
                    implicitWidth: 26
                    implicitHeight: 26
                    focusPolicy: Qt.NoFocus
                    hoverEnabled: true
                    Accessible.role: Accessible.ButtonMenu
                    Accessible.name: "Aktionen"
                    background: Rectangle { radius: 13; color: parent.hovered ? Theme.primaryAt(0.1) : "transparent" }
                    contentItem: SymbolIcon { symbol: "ellipsis.circle"; size: 17; color: Theme.primary }
                    onClicked: actionsMenu.open(this)
                    LazyMenu {
                        id: actionsMenu
                        menu: PopupMenu {
                            objectName: "actionsMenu"
                            SymbolMenuItem { text: "Farbe"; heading: true }
                            Repeater {
                                model: EditorRules.colors.length
                                delegate: SymbolMenuItem {
                                    required property int index
                                    objectName: "colorItem_" + index
                                    text: EditorRules.colorName(index)
                                    symbol: root.color === index ? "checkmark.circle.fill" : "circle.fill"
                                    symbolColor: EditorRules.colors[index]
                                    onTriggered: root.scenes.setColor(root.index, index)
                                }
                            }
                            MenuSeparator {}
                            SymbolMenuItem {
                                objectName: "duplicateItem"
                                text: "Duplizieren"
                                onTriggered: root.scenes.duplicate(root.index)
                            }
                            // The keys and tiles of the show page keep their order.
                            SymbolMenuItem { objectName: "moveHeading"; text: "Nur im Editor (Tasten bleiben)"; heading: true }
                            SymbolMenuItem {
                                objectName: "forwardItem"
                                text: "Nach vorne"
                                onTriggered: root.scenes.moveBy(root.index, -1)
                            }
                            SymbolMenuItem {
                                objectName: "backwardItem"
                                text: "Nach hinten"
                                onTriggered: root.scenes.moveBy(root.index, 1)
                            }
                            MenuSeparator {}
                            SymbolMenuItem {
                                objectName: "deleteItem"
                                text: "Szene löschen"
                                destructive: true
                                onTriggered: root.scenes.remove(root.index)
                            }
                        }
                    }
                }
                Item {
                    objectName: "dragHandle"
                    implicitWidth: handleIcon.implicitWidth + 8
                    implicitHeight: handleIcon.implicitHeight + 8
                    Accessible.role: Accessible.Button
                    Accessible.name: "Ziehen, um die Reihenfolge zu ändern"
                    SymbolIcon {
                        id: handleIcon
                        anchors.centerIn: parent
                        symbol: "line.3.horizontal"
                        size: 18
                        color: Theme.secondary
                    }
                    HoverHandler { id: handleHover; cursorShape: Qt.OpenHandCursor }
                    ToolTip.visible: handleHover.hovered
                    ToolTip.delay: 600
                    ToolTip.text: "Ziehen, um die Reihenfolge zu ändern"
                    TextDragSource {
                        objectName: "handleDrag"
                        payload: DragPayload.sceneText(root.sceneId)
                        preview: dragPreview
                        view: root.GridView.view
                    }
                }
            }
        }

        DropSlot {
            objectName: "programSlot"
            title: "Program"
            icon: "record.circle"
            tint: Theme.red
            value: root.program
            programOnly: true
            Layout.fillWidth: true
            onPicked: id => root.scenes.setProgram(root.index, id)
        }
        Repeater {
            model: root.auxes
            delegate: DropSlot {
                required property int auxIndex
                required property string name
                objectName: "auxSlot_" + auxIndex
                title: name
                icon: "arrow.right.square"
                tint: Theme.accent
                value: root.aux[String(auxIndex)] ?? null
                Layout.fillWidth: true
                onPicked: id => root.scenes.setAux(root.index, auxIndex, id)
            }
        }
        RolavoSlot {
            objectName: "cueSlot"
            cueId: root.rolavoCue
            storedTitle: root.rolavoTitle
            Layout.fillWidth: true
            onCueSet: id => root.scenes.setCue(root.index, id)
            onCleared: root.scenes.clearCue(root.index)
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 2
            SegmentedControl {
                objectName: "transitionControl"
                segments: [{ value: "cut", text: "Schnitt" }, { value: "mix", text: "Blende" }]
                value: root.transition
                toolTip: "Wie Program umgeschaltet wird. Ausgänge schalten immer sofort."
                implicitWidth: 170
                onChosen: value => root.scenes.setTransition(root.index, value)
            }
            Item { Layout.fillWidth: true }
            PushButton {
                objectName: "fireButton"
                text: "Jetzt schalten"
                symbol: "bolt.fill"
                enabled: root.canFire
                Accessible.name: text
                onClicked: root.scenes.fire(root.index)
            }
        }
    }

    // The whole card takes a dragged card (before this one). It lies over the slots and
    // lets every other payload through to them.
    DropArea {
        id: cardDrop
        objectName: "cardDrop"
        anchors.fill: parent
        keys: ["text/plain"]
        onEntered: drag => drag.accepted = DragPayload.sceneOf(drag.text) !== ""
        onDropped: drop => {
            if (root.scenes.moveBefore(DragPayload.sceneOf(drop.text), root.sceneId)) drop.accept(Qt.CopyAction)
            else drop.accepted = false
        }
    }
}
