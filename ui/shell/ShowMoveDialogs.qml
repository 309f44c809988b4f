import QtQuick
import QtQuick.Controls
import Orvella.Ui

// „Show exportieren …“ and „Show importieren …“: a folder each way. Importing looks into
// the folder first and asks before the show is replaced; the cue application's address
// that came along is offered, not taken.
Item {
    id: root
    required property AppModel model
    // What the look into the chosen folder found.
    property var look: ({})
    property url importFolder
    // The last outcome, as said to the operator.
    property string outcome: ""

    objectName: "showMoveDialogs"

    function startExport() { root.folderDialogs().startExport() }
    function startImport() { root.folderDialogs().startImport() }
    // The folder choosers, made on first use.
    function folderDialogs() {
        folderLoader.active = true
        return folderLoader.item
    }
    // A look into the chosen folder, then the question (or why it holds no show).
    function askImport(folder) {
        root.importFolder = folder
        root.look = root.model.stills.lookAtImport(folder)
        if (root.look.ok)
            importAsk.open()
        else
            root.tell(root.look.text)
    }
    function tell(text) {
        root.outcome = text
        outcomeNote.open()
    }

    Loader {
        id: folderLoader
        active: false
        source: "ShowFolderDialogs.qml"
    }
    Connections {
        target: folderLoader.item
        function onExportChosen(folder) {
            root.tell(root.model.stills.exportShow(root.model.show, folder, root.model.rolavo.host).text)
        }
        function onImportChosen(folder) { root.askImport(folder) }
    }

    LazyPopup {
        id: importAsk
        popup: Component {
            Dialog {
                id: ask
                objectName: "importQuestion"
                parent: Overlay.overlay
                anchors.centerIn: parent
                modal: true
                width: 480
                title: "Show importieren"
                readonly property string offeredHost: root.look.rolavoHost ?? ""
                readonly property bool offersHost: offeredHost !== "" && offeredHost !== root.model.rolavo.host
                Column {
                    spacing: 10
                    width: 480 - ask.leftPadding - ask.rightPadding
                    Text {
                        objectName: "importQuestionText"
                        width: parent.width
                        text: "Die aktuelle Show durch diese ersetzen? " + (root.look.text ?? "")
                              + " Die aktuelle Show wird als Sicherung neben der Show-Datei aufbewahrt."
                        textFormat: Text.PlainText
                        color: Theme.primary
                        font.pixelSize: Theme.fontSize
                        wrapMode: Text.Wrap
                    }
                    CheckBox {
                        id: takeHost
                        objectName: "importTakeRolavoHost"
                        visible: ask.offersHost
                        checked: false
                        text: "Cue-Anwendung dieser Show verwenden (" + ask.offeredHost + ")"
                    }
                }
                footer: DialogButtonBox {
                    Button {
                        objectName: "importReplace"
                        text: "Show ersetzen"
                        highlighted: true
                        DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                    }
                    Button {
                        objectName: "importCancel"
                        text: "Abbrechen"
                        DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                    }
                }
                onOpened: takeHost.checked = false
                onAccepted: {
                    const done = root.model.stills.importShow(root.model.show, root.importFolder)
                    if (done.ok && ask.offersHost && takeHost.checked)
                        root.model.rolavo.host = ask.offeredHost
                    root.tell(done.text)
                }
            }
        }
    }

    LazyPopup {
        id: outcomeNote
        popup: Component {
            Dialog {
                id: note
                objectName: "showMoveOutcome"
                parent: Overlay.overlay
                anchors.centerIn: parent
                modal: true
                width: 480
                title: "Show"
                Text {
                    objectName: "showMoveOutcomeText"
                    width: 480 - note.leftPadding - note.rightPadding
                    text: root.outcome
                    textFormat: Text.PlainText
                    color: Theme.primary
                    font.pixelSize: Theme.fontSize
                    wrapMode: Text.Wrap
                }
                footer: DialogButtonBox {
                    Button {
                        text: "OK"
                        highlighted: true
                        DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                    }
                }
            }
        }
    }
}
