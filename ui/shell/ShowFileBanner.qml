import QtQuick
import QtQuick.Layouts
import Orvella.Ui

// Said over the window, not asked in a dialog: another program changed the show file.
// Until the operator answers, the show's edits stay in memory and the file alone.
Rectangle {
    id: root
    required property Show show
    // What the last answer did (the backup it kept), for a moment after.
    property string done: ""

    objectName: "showFileBanner"
    visible: root.show.changedElsewhere
    implicitHeight: row.implicitHeight + 16
    color: Theme.panel
    border.width: 1
    border.color: Theme.orange
    radius: 6

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8
        Text {
            objectName: "showFileBannerText"
            text: "Die Show-Datei wurde von einem anderen Programm geändert. Ihre Änderungen "
                  + "bleiben nur im Speicher, bis Sie wählen."
            textFormat: Text.PlainText
            color: Theme.primary
            font.pixelSize: Theme.fontSize
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        PushButton {
            objectName: "showFileLoad"
            text: "Geänderte Datei laden"
            onClicked: root.done = root.show.loadChangedFile()
        }
        PushButton {
            objectName: "showFileKeep"
            text: "Meine Show behalten"
            onClicked: root.done = root.show.keepOwnShow()
        }
    }
}
