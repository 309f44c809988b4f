import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvella.Ui

// The editor's left column: the building blocks of a scene. Cues, the switcher's
// sources by section, the media players, and names for the aux outputs.
Rectangle {
    id: root
    readonly property AppModel model: OrvellaApp.model
    readonly property ATEMConnection atem: OrvellaApp.model.atem
    required property AuxListModel auxes
    MixerStatus { id: linkStatus; link: root.model.link }
    // The source being renamed (-1: none) and the dialog's text.
    property int renaming: -1
    property string renameText: ""

    color: Theme.primaryAt(0.03)
    Accessible.role: Accessible.Pane
    Accessible.name: "Bausteine"

    function startRename(id, currentName) {
        root.renameText = currentName
        root.renaming = id
        renameAsk.open()
    }

    ScrollView {
        id: scroll
        objectName: "paletteScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AsNeeded
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        Item {
        implicitWidth: scroll.availableWidth
        implicitHeight: column.implicitHeight + 32
        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 14

            ColumnLayout {
                spacing: 4
                Layout.fillWidth: true
                Text {
                    text: "Bausteine"
                    textFormat: Text.PlainText
                    color: Theme.primary
                    font.pixelSize: Theme.title3Size
                    font.bold: true
                    Accessible.role: Accessible.Heading
                }
                Text {
                    text: "Quelle in eine Szene ziehen – auf „Program“ oder einen Ausgang."
                    textFormat: Text.PlainText
                    color: Theme.secondary
                    font.pixelSize: Theme.captionSize
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Text {
                    objectName: "namesNote"
                    visible: !linkStatus.connected
                    text: OrvellaApp.model.show.knownSourceCount > 0 ? "Namen vom letzten Verbinden."
                                                             : "Standardnamen – echte Namen kommen vom Mischer."
                    textFormat: Text.PlainText
                    color: Theme.orange
                    font.pixelSize: Theme.caption2Size
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }

            RolavoPalette {
                Layout.fillWidth: true
            }
            Rectangle { color: Theme.separator; implicitHeight: 1; Layout.fillWidth: true }

            PaletteSection {
                objectName: "inputsSection"
                title: "Eingänge"
                section: SourceListModel.Inputs
                Layout.fillWidth: true
                viewport: scroll.contentItem
                onRenameRequested: (id, name) => root.startRename(id, name)
            }
            PaletteSection {
                objectName: "outputsSection"
                title: "PRG · PRE · MV"
                section: SourceListModel.Outputs
                Layout.fillWidth: true
                viewport: scroll.contentItem
                onRenameRequested: (id, name) => root.startRename(id, name)
            }
            MediaPlayerSection {
                objectName: "mediaPlayerSection"
                Layout.fillWidth: true
            }
            PaletteSection {
                objectName: "furtherSection"
                title: "Weitere Quellen"
                section: SourceListModel.Further
                Layout.fillWidth: true
                viewport: scroll.contentItem
                onRenameRequested: (id, name) => root.startRename(id, name)
            }

            Rectangle { color: Theme.separator; implicitHeight: 1; Layout.fillWidth: true }

            ColumnLayout {
                objectName: "auxNaming"
                spacing: 6
                Layout.fillWidth: true
                Text {
                    text: "Ausgänge benennen"
                    textFormat: Text.PlainText
                    color: Theme.primary
                    font.pixelSize: Theme.headlineSize
                    font.weight: Font.DemiBold
                }
                Repeater {
                    model: root.auxes
                    delegate: RowLayout {
                        id: auxRow
                        required property int auxIndex
                        required property string storedName
                        required property string defaultName
                        spacing: 6
                        Layout.fillWidth: true
                        SymbolIcon { symbol: "arrow.right.square"; size: 15; color: Theme.secondary }
                        TextField {
                            id: auxField
                            objectName: "auxNameField_" + auxRow.auxIndex
                            text: auxRow.storedName
                            placeholderText: auxRow.defaultName
                            color: Theme.primary
                            placeholderTextColor: Theme.tertiary
                            font.pixelSize: Theme.fontSize
                            selectByMouse: true
                            Accessible.name: "Name für " + auxRow.defaultName
                            Layout.fillWidth: true
                            onTextEdited: root.auxes.rename(auxRow.auxIndex, text)
                            onActiveFocusChanged: if (activeFocus) OrvellaApp.model.show.newFieldVisit()
                            background: Rectangle {
                                implicitHeight: 24
                                radius: 5
                                color: Theme.field
                                border.width: auxField.activeFocus ? 2 : 1
                                border.color: auxField.activeFocus ? Theme.accent : Theme.controlBorder
                            }
                        }
                    }
                }
            }
        }
        }
    }

    LazyPopup {
        id: renameAsk
        popup: Component {
            Dialog {
                id: renameDialog
                objectName: "renameDialog"
                parent: Overlay.overlay
                anchors.centerIn: parent
                modal: true
                width: 340
                title: "Quelle umbenennen"
                onOpened: { renameField.forceActiveFocus(); renameField.selectAll() }
                onAccepted: {
                    if (root.renaming >= 0) OrvellaApp.model.show.renameSource(root.renaming, EditorRules.trimmedOrNull(root.renameText) ?? "")
                    root.renaming = -1
                }
                onRejected: root.renaming = -1
                onClosed: root.renaming = -1
                ColumnLayout {
                    width: parent.width
                    spacing: 10
                    TextField {
                        id: renameField
                        objectName: "renameField"
                        text: root.renameText
                        placeholderText: "Name"
                        selectByMouse: true
                        Accessible.name: "Name"
                        Layout.fillWidth: true
                        onTextEdited: root.renameText = text
                        onAccepted: renameDialog.accept()
                    }
                    Text {
                        text: "Gilt nur in dieser App. Leer lassen = Name vom Mischer."
                        textFormat: Text.PlainText
                        color: Theme.secondary
                        font.pixelSize: Theme.captionSize
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
                footer: DialogButtonBox {
                    Button {
                        objectName: "renameSave"
                        text: "Sichern"
                        highlighted: true
                        DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                    }
                    Button {
                        objectName: "renameCancel"
                        text: "Abbrechen"
                        DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                    }
                }
            }
        }
    }
}
