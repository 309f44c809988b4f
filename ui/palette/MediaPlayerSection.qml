import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Orvella.Ui

// The switcher's media players: a chip per player that takes image files, and a status
// line for the upload (progress, then the outcome, else a hint).
ColumnLayout {
    id: root
    visible: players.count > 0
    spacing: 6

    SourceListModel {
        id: players
        model: OrvellaApp.model
        section: SourceListModel.MediaPlayers
    }
    UploadStatus {
        id: uploadStatus
        uploader: OrvellaApp.model.stills
        link: OrvellaApp.model.atem
        model: OrvellaApp.model
    }

    // The player the dialogs are about.
    property int pendingMp: 0
    property string pendingName: ""
    property url pendingFile

    function confirmAndUpload(file, mp, playerName) {
        root.pendingFile = file
        root.pendingMp = mp
        root.pendingName = playerName
        if (EditorRules.noDialogs()) uploadStatus.upload(file, mp)
        else confirmAsk.open()
    }

    Text {
        text: "MEDIA PLAYER"
        textFormat: Text.PlainText
        color: Theme.secondary
        font.pixelSize: Theme.captionSize
        font.weight: Font.DemiBold
    }
    Repeater {
        model: players
        delegate: MediaPlayerChip {
            id: player
            required property string name
            required property int mediaPlayer
            objectName: "mediaPlayer_" + sourceId
            mp: mediaPlayer
            upload: uploadStatus
            preview: uploadStatus.previews[mediaPlayer] ?? ""
            Layout.fillWidth: true
            onFileDropped: file => root.confirmAndUpload(file, player.mp, player.name)
            onChooseRequested: {
                root.pendingMp = player.mp
                root.pendingName = player.name
                fileDialog.open()
            }
        }
    }

    // The desk's own stills the switcher lost (a power cut): said, and loaded again only
    // on the operator's word, since it replaces what the slots hold now.
    RowLayout {
        objectName: "missingStills"
        visible: uploadStatus.missingNote.length > 0
        spacing: 6
        Layout.fillWidth: true
        Text {
            objectName: "missingStillsNote"
            text: uploadStatus.missingNote
            textFormat: Text.PlainText
            color: Theme.orange
            font.pixelSize: Theme.caption2Size
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Accessible.name: text
        }
        PushButton {
            objectName: "reloadStills"
            text: "Neu laden"
            toolTip: uploadStatus.missingFiles
            Accessible.name: "Neu laden"
            onClicked: {
                const question = uploadStatus.reloadQuestion()
                if (question.length > 0 && !EditorRules.noDialogs())
                    reloadAsk.ask(uploadStatus.reloadTitle(), question)
                else
                    uploadStatus.reloadMissing()
            }
        }
    }
    StillReloadAsk {
        id: reloadAsk
        onConfirmed: uploadStatus.reloadMissing()
    }
    ProgressBar {
        id: uploadProgress
        objectName: "uploadProgress"
        visible: uploadStatus.uploading
        from: 0
        to: 1
        value: uploadStatus.progress
        Layout.fillWidth: true
        Accessible.name: "Upload"
        // Drawn here rather than by the style, whose bar loads a picture (and with it every
        // image format) while the window is being built.
        background: Rectangle {
            implicitWidth: 120
            implicitHeight: 6
            radius: 3
            color: Theme.primaryAt(0.12)
        }
        contentItem: Item {
            implicitHeight: 6
            Rectangle {
                width: parent.width * uploadProgress.visualPosition
                height: parent.height
                radius: 3
                color: Theme.accent
            }
        }
    }
    Text {
        objectName: "uploadStatus"
        text: uploadStatus.line
        textFormat: Text.PlainText
        color: uploadStatus.tone === "error" ? Theme.orange : uploadStatus.tone === "ok" ? Theme.green
             : uploadStatus.tone === "hint" ? Theme.tertiary : Theme.secondary
        font.pixelSize: Theme.caption2Size
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }

    FileDialog {
        id: fileDialog
        title: EditorRules.chooseTitle(root.pendingName)
        fileMode: FileDialog.OpenFile
        nameFilters: EditorRules.imageFilters
        // The pictures folder first, then wherever the last picture came from.
        currentFolder: EditorRules.picturesFolder()
        onAccepted: root.confirmAndUpload(selectedFile, root.pendingMp, root.pendingName)
    }

    LazyPopup {
        id: confirmAsk
        popup: Component {
            Dialog {
                id: confirmDialog
                objectName: "uploadConfirm"
                parent: Overlay.overlay
                anchors.centerIn: parent
                modal: true
                // Return and Enter answer with the default button; a key held since the question
                // came up does not. (Shortcuts outside an open modal dialog are blocked.)
                Shortcut {
                    sequences: ["Return", "Enter"]
                    autoRepeat: false
                    enabled: confirmDialog.opened
                    onActivated: confirmDialog.accept()
                }
                width: 420
                title: EditorRules.confirmTitle(root.pendingFile, root.pendingName)
                onAboutToShow: uploadStatus.confirmOpened()
                Column {
                    spacing: 8
                    // The chosen picture, small and fitted as the upload fits it into the
                    // video frame. Decoded off the main thread at its small size, turned
                    // as its orientation tag says (as the upload does).
                    Rectangle {
                        objectName: "confirmPreview"
                        readonly property size video: uploadStatus.videoSize
                        visible: chosen.source.toString() !== "" && chosen.status !== Image.Error
                        width: 192
                        height: video.width > 0 && video.height > 0 ? Math.round(width * video.height / video.width) : 108
                        radius: 6
                        color: Theme.primaryAt(0.12)
                        Image {
                            id: chosen
                            objectName: "confirmPreviewImage"
                            anchors.fill: parent
                            anchors.margins: 1
                            source: (confirmDialog.opened || confirmDialog.visible)
                                    && uploadStatus.canPreview(root.pendingFile) ? root.pendingFile : ""
                            sourceSize: Qt.size(384, 384)
                            fillMode: Image.PreserveAspectFit
                            autoTransform: true
                            asynchronous: true
                            cache: false
                            smooth: true
                        }
                    }
                    Text {
                        width: 420 - confirmDialog.leftPadding - confirmDialog.rightPadding
                        text: EditorRules.confirmText(uploadStatus.slotFor(root.pendingMp), root.pendingName, uploadStatus.videoSize)
                        textFormat: Text.PlainText
                        color: Theme.primary
                        font.pixelSize: Theme.fontSize
                        wrapMode: Text.Wrap
                    }
                    // The picture goes on air at once where the player is shown now.
                    Text {
                        objectName: "confirmOnAir"
                        width: 420 - confirmDialog.leftPadding - confirmDialog.rightPadding
                        visible: text !== ""
                        text: confirmDialog.opened || confirmDialog.visible ? uploadStatus.onAirNote(root.pendingMp) : ""
                        textFormat: Text.PlainText
                        color: Theme.orange
                        font.pixelSize: Theme.fontSize
                        font.weight: Font.DemiBold
                        wrapMode: Text.Wrap
                    }
                }
                footer: DialogButtonBox {
                    Button {
                        objectName: "confirmLoad"
                        text: "Laden"
                        highlighted: true
                        DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                    }
                    Button {
                        text: "Abbrechen"
                        DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                    }
                }
                onAccepted: uploadStatus.upload(root.pendingFile, root.pendingMp)
                onRejected: uploadStatus.confirmCancelled()
            }
        }
    }
}
