import QtQuick
import QtQuick.Controls
import Orvella.Ui

// Asks before "Neu laden" replaces a still that is on air: the switcher shows the new
// picture the moment it lands. Made the first time it opens.
LazyPopup {
    id: root
    property string title: ""
    property string question: ""
    signal confirmed()

    // Asks `question`; "Neu laden" emits confirmed().
    function ask(title, question) {
        root.title = title
        root.question = question
        root.open()
    }

    popup: Component {
        Dialog {
            id: dialog
            objectName: "stillReloadAsk"
            parent: Overlay.overlay
            anchors.centerIn: parent
            modal: true
            width: 420
            title: root.title
            // No Return shortcut: replacing a picture on air takes a deliberate click.
            Text {
                objectName: "stillReloadQuestion"
                width: 420 - dialog.leftPadding - dialog.rightPadding
                text: root.question
                textFormat: Text.PlainText
                color: Theme.primary
                font.pixelSize: Theme.fontSize
                wrapMode: Text.Wrap
            }
            footer: DialogButtonBox {
                Button {
                    objectName: "stillReloadConfirm"
                    text: "Neu laden"
                    DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                }
                Button {
                    objectName: "stillReloadCancel"
                    text: "Abbrechen"
                    DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                }
            }
            onAccepted: root.confirmed()
        }
    }
}
