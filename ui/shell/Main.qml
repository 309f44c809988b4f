import QtQuick
import Orvella.Ui
import QtQuick.Controls

// The one window: menus with their shortcuts over the root view.
ApplicationWindow {
    id: root
    readonly property AppModel model: OrvellaApp.model
    readonly property ViewSettings view: OrvellaApp.view
    readonly property Show show: OrvellaApp.model.show
    // What Ctrl+Z and Ctrl+Shift+Z say where they change nothing.
    readonly property string undoElsewhere: "Rückgängig im Editor oder beim Anordnen"

    title: "KALOMIR Orvella"
    width: 1100
    height: 720
    // The limits are those of the content below the menu bar.
    minimumWidth: 420
    minimumHeight: 300 + (menuBar ? menuBar.implicitHeight : 0)
    visible: true
    color: Theme.window
    // The controls' own look (menus, text fields, tooltips) in the dark palette.
    Component.onCompleted: DarkPalette.apply(palette)

    menuBar: MenuBar {
        objectName: "menuBar"
        delegate: ShellMenuBarItem {}
        background: Rectangle {
            implicitHeight: 24
            color: Theme.bar
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.separator
            }
        }
        ShellMenu {
            title: "Bearbeiten"
            entries: [undoAction, redoAction, null, exportShowAction, importShowAction]
        }
        ShellMenu {
            title: "Ansicht"
            entries: [editorAction, showAction, showModeAction, null, zoomInAction, zoomOutAction,
                      zoomResetAction, null, asRunLogAction]
        }
        ShellMenu {
            title: "Hilfe"
            // The donation entry only when the build names an address for it.
            entries: OrvellaApp.donationUrl.toString() !== ""
                     ? [websiteAction, practiceAction, donateAction] : [websiteAction, practiceAction]
        }
    }

    // The menus' actions. They live here, not in the menus, whose entries are made when
    // each first opens: the keys below work from the start.
    // On the show page outside arrange mode undo and redo are off and say where they
    // work: a step taken back there could give a key another scene.
    Action {
        id: undoAction
        objectName: "actionUndo"
        text: !root.view.undoWorks ? "Rückgängig im Editor oder beim Anordnen"
              : root.show.canUndo ? "Rückgängig: " + root.show.undoText : "Rückgängig"
        // The key is a Shortcut below: a held key must not undo step after step.
        property string keys: "Ctrl+Z"
        enabled: root.view.undoWorks && root.show.canUndo
        onTriggered: root.show.undo()
    }
    Action {
        id: redoAction
        objectName: "actionRedo"
        text: !root.view.undoWorks ? "Wiederholen im Editor oder beim Anordnen"
              : root.show.canRedo ? "Wiederholen: " + root.show.redoText : "Wiederholen"
        property string keys: "Ctrl+Shift+Z"
        enabled: root.view.undoWorks && root.show.canRedo
        onTriggered: root.show.redo()
    }
    // A show to carry to another computer: one folder with its stills' pictures.
    Action {
        id: exportShowAction
        objectName: "actionExportShow"
        text: "Show exportieren …"
        onTriggered: showMove.startExport()
    }
    Action {
        id: importShowAction
        objectName: "actionImportShow"
        text: "Show importieren …"
        onTriggered: showMove.startImport()
    }
    Action {
        id: editorAction
        objectName: "actionEditor"
        text: "Szenen bauen"
        shortcut: "Ctrl+E"
        onTriggered: root.view.page = "editor"
    }
    Action {
        id: showAction
        objectName: "actionShow"
        text: "Show"
        shortcut: "Ctrl+R"
        onTriggered: root.view.page = "show"
    }
    Action {
        id: showModeAction
        objectName: "actionShowMode"
        text: "Show: Tabelle / Buttons"
        shortcut: "Ctrl+T"
        onTriggered: root.view.showButtonsOnly = !root.view.showButtonsOnly
    }
    Action {
        id: zoomInAction
        objectName: "actionZoomIn"
        text: "Größer"
        shortcut: "Ctrl++"
        onTriggered: { root.view.zoomIn(); root.zoomNote() }
    }
    Action {
        id: zoomOutAction
        objectName: "actionZoomOut"
        text: "Kleiner"
        shortcut: "Ctrl+-"
        onTriggered: { root.view.zoomOut(); root.zoomNote() }
    }
    Action {
        id: zoomResetAction
        objectName: "actionZoomReset"
        text: "Originalgröße"
        shortcut: "Ctrl+0"
        onTriggered: { root.view.resetZoom(); root.zoomNote() }
    }
    // Today's file, or the folder before the first fire of the day.
    Action {
        id: asRunLogAction
        objectName: "actionAsRunLog"
        text: "Sendeprotokoll öffnen"
        onTriggered: root.openOrSay(OrvellaApp.model.asRun.openUrl())
    }
    Action {
        id: websiteAction
        objectName: "actionWebsite"
        text: "Orvella-Website"
        enabled: OrvellaApp.websiteUrl.toString() !== ""
        onTriggered: root.openOrSay(OrvellaApp.websiteUrl)
    }
    Action {
        id: practiceAction
        objectName: "actionPractice"
        text: "Übungsmischer starten"
        enabled: !OrvellaApp.practice.starting
        onTriggered: OrvellaApp.practice.requestStart()
    }
    Action {
        id: donateAction
        objectName: "actionDonate"
        text: "Mit einer Spende danke sagen (PayPal) …"
        onTriggered: root.openOrSay(OrvellaApp.donationUrl)
    }

    // Why the practice switcher did not start or stopped by itself.
    LazyPopup {
        id: practiceError
        popup: Component {
            Dialog {
                id: practiceDialog
                objectName: "practiceError"
                parent: Overlay.overlay
                anchors.centerIn: parent
                modal: true
                width: 440
                title: "Übungsmischer"
                Text {
                    objectName: "practiceErrorText"
                    width: 440 - practiceDialog.leftPadding - practiceDialog.rightPadding
                    text: OrvellaApp.practice.error
                    textFormat: Text.PlainText
                    color: Theme.primary
                    font.pixelSize: Theme.fontSize
                    wrapMode: Text.Wrap
                }
                footer: DialogButtonBox {
                    Button {
                        objectName: "practiceErrorOk"
                        text: "OK"
                        highlighted: true
                        DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                    }
                }
                onClosed: OrvellaApp.practice.dismissError()
            }
        }
    }
    Connections {
        target: OrvellaApp.practice
        function onErrorChanged() {
            if (OrvellaApp.practice.error !== "")
                practiceError.open()
        }
    }

    // The zoom keys set the editor's zoom on every page; on the show page nothing shows
    // it, so a note says what happened.
    function zoomNote() {
        if (root.view.page === "show")
            stepNote.tell("Zoom im Editor: " + Math.round(root.view.editorZoom * 100) + " %", "magnifyingglass")
    }

    // One press, one step: the keyboard's auto-repeat never undoes or redoes again.
    // Always enabled: a shortcut switched on while a name field is typed into took the
    // field's focus in the editor test.
    // On the show page a note names the step, as nothing else there shows it; outside
    // arrange mode the keys change nothing there and the note says where they work.
    Shortcut {
        sequence: "Ctrl+Z"
        autoRepeat: false
        onActivated: {
            if (!root.view.undoWorks) {
                stepNote.tell(root.undoElsewhere)
                return
            }
            if (!root.show.canUndo)
                return
            const step = root.show.undoText
            root.show.undo()
            if (root.view.page === "show")
                stepNote.say("Rückgängig", step)
        }
    }
    Shortcut {
        sequence: "Ctrl+Shift+Z"
        autoRepeat: false
        onActivated: {
            if (!root.view.undoWorks) {
                stepNote.tell(root.undoElsewhere)
                return
            }
            if (!root.show.canRedo)
                return
            const step = root.show.redoText
            root.show.redo()
            if (root.view.page === "show")
                stepNote.say("Wiederholt", step)
        }
    }

    // Opens an address with the desktop's handler; without one, says where it is.
    function openOrSay(url) {
        if (!Qt.openUrlExternally(url)) {
            root.openFailure = OrvellaApp.openFailureText(url)
            openFailed.open()
        }
    }
    property string openFailure: ""
    LazyPopup {
        id: openFailed
        popup: Component {
            Dialog {
                objectName: "openFailed"
                parent: Overlay.overlay
                anchors.centerIn: parent
                modal: true
                width: 460
                title: "Öffnen nicht möglich"
                standardButtons: Dialog.Ok
                // Selectable, so the path can be copied.
                TextEdit {
                    objectName: "openFailedText"
                    width: 460 - 48
                    text: root.openFailure
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    color: Theme.primary
                    selectionColor: Theme.accent
                    font.pixelSize: Theme.fontSize
                    wrapMode: TextEdit.Wrap
                }
            }
        }
    }

    // Asked before the practice switcher takes the place of another switcher.
    LazyPopup {
        id: practiceAsk
        popup: Component {
            Dialog {
                id: practiceQuestion
                objectName: "practiceQuestion"
                parent: Overlay.overlay
                anchors.centerIn: parent
                modal: true
                // Return and Enter answer with the default button; a key held since the question
                // came up does not. (Shortcuts outside an open modal dialog are blocked.)
                Shortcut {
                    sequences: ["Return", "Enter"]
                    autoRepeat: false
                    enabled: practiceQuestion.opened
                    onActivated: practiceQuestion.accept()
                }
                width: 440
                title: "Übungsmischer"
                Text {
                    objectName: "practiceQuestionText"
                    width: 440 - practiceQuestion.leftPadding - practiceQuestion.rightPadding
                    text: OrvellaApp.practice.question
                    textFormat: Text.PlainText
                    color: Theme.primary
                    font.pixelSize: Theme.fontSize
                    wrapMode: Text.Wrap
                }
                footer: DialogButtonBox {
                    Button {
                        objectName: "practiceQuestionStart"
                        text: "Übungsmischer starten"
                        highlighted: true
                        DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                    }
                    Button {
                        objectName: "practiceQuestionCancel"
                        text: "Abbrechen"
                        DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                    }
                }
                onAccepted: OrvellaApp.practice.confirmStart()
                onClosed: OrvellaApp.practice.cancelStart()
            }
        }
    }
    Connections {
        target: OrvellaApp.practice
        function onQuestionChanged() {
            if (OrvellaApp.practice.question !== "")
                practiceAsk.open()
        }
    }

    // The scene keys work on the show page only: pressed in the editor (outside a text
    // field, which takes its digits first) they say so, once a visit.
    property bool sceneKeysNoted: false
    Connections {
        target: root.view
        function onPageChanged() { root.sceneKeysNoted = false }
    }
    Shortcut {
        sequences: ["1", "2", "3", "4", "5", "6", "7", "8", "9"]
        autoRepeat: false
        enabled: root.view.page === "editor" && !root.sceneKeysNoted
        onActivated: {
            root.sceneKeysNoted = true
            stepNote.tell("Tasten 1–9 schalten auf der Show-Seite", "info.circle")
        }
    }

    // Keyboards without a plus key of their own reach "Größer" as Ctrl and =.
    Shortcut {
        sequence: "Ctrl+="
        onActivated: { root.view.zoomIn(); root.zoomNote() }
    }

    RootView {
        objectName: "rootView"
        anchors.fill: parent
    }

    ShowMoveDialogs {
        id: showMove
        model: root.model
    }

    // Another program changed the show file: said at the top until answered.
    ShowFileBanner {
        show: root.show
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 8
        z: 10
    }

    // Over the show page, above its status strip; leaving the page takes it away.
    StepNote {
        id: stepNote
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 72
        Connections {
            target: root.view
            function onPageChanged() { stepNote.visible = false }
        }
    }
}
