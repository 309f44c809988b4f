import QtQuick
import QtQuick.Dialogs

// The two folder choosers of „Show exportieren …“ and „Show importieren …“, loaded the
// first time one is asked for: the toolkit's dialog module costs start-up time and most
// starts never open either.
Item {
    id: root
    // Said with the folder the operator chose.
    signal exportChosen(url folder)
    signal importChosen(url folder)

    function startExport() { exportDialog.open() }
    function startImport() { importDialog.open() }

    FolderDialog {
        id: exportDialog
        title: "Show exportieren – Ordner wählen"
        onAccepted: root.exportChosen(selectedFolder)
    }
    FolderDialog {
        id: importDialog
        title: "Show importieren – Ordner wählen"
        onAccepted: root.importChosen(selectedFolder)
    }
}
