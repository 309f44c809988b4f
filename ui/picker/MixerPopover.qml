import QtQuick
import Orvella.Ui
import QtQuick.Controls
import QtQuick.Layouts

// The mixer panel: found switchers, scan and Bonjour restart, an address typed by
// hand, the connection's bottom row and the control interface's status line. Opens below
// `anchor` with its arrow on the anchor's bottom edge.
Popup {
    id: root
    required property Item anchor
    // The button's picker: its unanswered attempt names the button's title.
    required property MixerPicker picker
    readonly property MixerDiscovery discovery: OrvellaApp.model.discovery
    property real arrowX: width / 2
    // The room below the button down to the window's bottom edge.
    property real maxHeight: 10000

    parent: root.anchor
    width: 380
    padding: 16
    topPadding: 16 + arrow.height
    y: root.anchor.height
    height: Math.min(implicitHeight, root.maxHeight)
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    margins: 6
    // Nothing is dimmed: the shield only keeps a closing press from going on.
    dim: true
    Overlay.modeless: PressShield { popup: root }

    Connections {
        target: root.picker
        function onQuestionChanged() { if (root.picker.question !== "") switchAsk.open() }
    }
    MixerStatus {
        id: status
        link: OrvellaApp.model.link
    }

    // Centred under the anchor, kept inside the window; the arrow stays on the anchor.
    function place() {
        const window = root.anchor.Window.window
        const left = root.anchor.mapToItem(null, 0, 0).x
        const wanted = root.anchor.width / 2 - root.width / 2
        const windowWidth = window ? window.width : left + root.anchor.width
        const x = Math.max(root.margins - left, Math.min(wanted, windowWidth - root.margins - root.width - left))
        root.x = x
        root.arrowX = root.anchor.width / 2 - x
        const top = root.anchor.mapToItem(null, 0, root.anchor.height).y
        root.maxHeight = window ? window.height - top - root.margins : 10000
    }
    onAboutToShow: { root.picker.reset(); place() }
    Connections {
        target: root.anchor.Window.window
        function onHeightChanged() { if (root.opened) root.place() }
        function onWidthChanged() { if (root.opened) root.place() }
    }

    background: Item {
        Rectangle {
            id: arrow
            width: 14; height: 8
            color: "transparent"
            x: root.arrowX - width / 2
            clip: true
            Rectangle {
                width: 11; height: 11
                rotation: 45
                color: Theme.panel
                border.color: Theme.panelBorder
                x: (parent.width - width) / 2
                y: parent.height - height / 2 + 1
            }
        }
        Rectangle {
            anchors.fill: parent
            anchors.topMargin: arrow.height
            radius: 10
            color: Theme.panel
            border.color: Theme.panelBorder
            // Covers the arrow's lower half so arrow and panel read as one shape.
            Rectangle {
                width: 13; height: 2
                x: root.arrowX - width / 2
                y: 0
                color: Theme.panel
            }
        }
    }

    contentItem: ColumnLayout {
        spacing: 12

        Text {
            text: "Mischer im Netzwerk"
            textFormat: Text.PlainText
            color: Theme.primary
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }

        RowLayout {
            objectName: "searchingRow"
            visible: mixers.count === 0
            spacing: 8
            Spinner {}
            Text {
                text: "Suche läuft … noch kein ATEM gefunden"
                textFormat: Text.PlainText
                color: Theme.secondary
                font.pixelSize: 13
            }
        }
        // A finished scan that found nothing says so, and where it looked.
        Text {
            objectName: "scanNote"
            visible: mixers.count === 0 && root.discovery !== null && root.discovery.scanNote !== ""
            text: root.discovery ? root.discovery.scanNote : ""
            textFormat: Text.PlainText
            color: Theme.orange
            font.pixelSize: 12
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.maximumWidth: 320
        }

        // Scrolls once the entries would run past the window's bottom edge.
        ScrollView {
            id: listScroll
            objectName: "mixerScroll"
            visible: mixers.count > 0
            contentWidth: availableWidth
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: list.implicitHeight
            Layout.minimumHeight: Math.min(list.implicitHeight, 44)
            ColumnLayout {
                id: list
                objectName: "mixerList"
                width: listScroll.availableWidth
                spacing: 4
                Repeater {
                    model: MixerListModel {
                        id: mixers
                        discovery: root.discovery
                    }
                    delegate: MixerEntry {
                        objectName: "mixerEntry_" + host
                        ticked: status.connectedHost === host
                        Layout.fillWidth: true
                        onClicked: if (root.picker.choose(host, name)) root.close()
                    }
                }
            }
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            PushButton {
                objectName: "scanButton"
                text: "Netz durchsuchen"
                symbol: "magnifyingglass"
                enabled: !root.discovery.scanning
                onClicked: root.picker.scan()
            }
            Spinner {
                objectName: "scanIndicator"
                visible: root.discovery.scanning
            }
            Item { Layout.fillWidth: true }
            PlainButton {
                objectName: "restartButton"
                implicitWidth: 26
                implicitHeight: 24
                toolTip: "Bonjour-Suche neu starten"
                Accessible.name: toolTip
                contentItem: SymbolIcon { symbol: "arrow.clockwise"; size: 16 }
                onClicked: root.picker.restartSearch()
            }
        }

        Rectangle {
            color: Theme.separator
            implicitHeight: 1
            Layout.fillWidth: true
        }

        Text {
            text: "IP-Adresse von Hand"
            textFormat: Text.PlainText
            color: Theme.secondary
            font.pixelSize: 12
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            TextField {
                id: field
                objectName: "manualField"
                placeholderText: "z. B. 192.168.10.240"
                text: root.picker.manual
                onTextEdited: root.picker.manual = text
                onAccepted: if (root.picker.connectManual()) root.close()
                selectByMouse: true
                color: Theme.primary
                placeholderTextColor: Theme.secondary
                Layout.fillWidth: true
                background: Rectangle {
                    implicitHeight: 26
                    radius: 6
                    color: Theme.field
                    border.width: field.activeFocus ? 2 : 1
                    border.color: field.activeFocus ? Theme.accent : Theme.controlBorder
                }
            }
            PushButton {
                objectName: "connectButton"
                text: "Verbinden"
                enabled: root.picker.canConnect
                onClicked: if (root.picker.connectManual()) root.close()
            }
        }

        Text {
            objectName: "addressError"
            visible: root.picker.error !== ""
            text: root.picker.error
            textFormat: Text.PlainText
            color: Theme.red
            font.pixelSize: Theme.captionSize
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        Text {
            objectName: "offNetworkHint"
            visible: root.picker.offNetwork
            text: "Diese Adresse liegt in keinem lokalen Netz – ist der Mischer über einen Router erreichbar?"
            textFormat: Text.PlainText
            color: Theme.orange
            font.pixelSize: Theme.captionSize
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        Rectangle {
            visible: !status.idle
            color: Theme.separator
            implicitHeight: 1
            Layout.fillWidth: true
        }
        RowLayout {
            objectName: "connectionRow"
            visible: !status.idle
            spacing: 8
            Layout.fillWidth: true
            Text {
                objectName: "versionText"
                text: status.detail
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.secondary
                font.pixelSize: 11
                Layout.fillWidth: true
            }
            PushButton {
                objectName: "disconnectButton"
                text: "Trennen"
                onClicked: root.picker.disconnectMixer()
            }
        }
        Text {
            objectName: "noAnswerText"
            visible: root.picker.noAnswer !== ""
            text: root.picker.noAnswer
            textFormat: Text.PlainText
            color: Theme.orange
            font.pixelSize: Theme.captionSize
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        // Whether button panels and scripts can reach this program, and where.
        Text {
            id: remoteStatus
            objectName: "remoteStatus"
            readonly property RemoteServer remote: OrvellaApp.remote
            visible: remote.statusText !== ""
            text: remote.statusText
            textFormat: Text.PlainText
            color: remote.failed ? Theme.red : Theme.secondary
            font.pixelSize: Theme.captionSize
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        // A new token to copy into the preferences file: ASCII, so every client sends it alike.
        RowLayout {
            objectName: "tokenRow"
            visible: remoteStatus.visible
            spacing: 8
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            PushButton {
                objectName: "tokenButton"
                text: "Token erzeugen"
                onClicked: { tokenField.text = OrvellaApp.remote.generateToken(); tokenField.selectAll(); tokenField.copy() }
            }
        }
        TextField {
            id: tokenField
            objectName: "tokenField"
            visible: text !== ""
            readOnly: true
            selectByMouse: true
            color: Theme.primary
            font.family: "monospace"
            font.pixelSize: Theme.captionSize
            Accessible.name: "Neues Token"
            Layout.fillWidth: true
        }
        Text {
            objectName: "tokenHint"
            visible: tokenField.visible
            text: "In die Zwischenablage kopiert. Als controlToken in die Einstellungsdatei eintragen und Orvella neu starten."
            textFormat: Text.PlainText
            color: Theme.secondary
            font.pixelSize: Theme.captionSize
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        // The show panel for a tablet: its link with the token, to copy or to scan. Shown
        // only when asked for and forgotten when the panel closes: the token is a password.
        PanelLink { id: panelLink }
        Connections {
            target: root
            function onVisibleChanged() { if (!root.visible) panelLink.forget() }
        }
        RowLayout {
            objectName: "panelRow"
            visible: remoteStatus.visible && !OrvellaApp.remote.failed
            spacing: 8
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            PushButton {
                objectName: "panelButton"
                text: panelLink.url === "" ? "Tablet koppeln" : "Link verbergen"
                onClicked: panelLink.url === "" ? panelLink.reveal(OrvellaApp.remote) : panelLink.forget()
            }
        }
        ColumnLayout {
            objectName: "panelPairing"
            visible: panelLink.url !== ""
            spacing: 6
            Layout.fillWidth: true
            Text {
                text: "Show auf dem Tablet: QR-Code scannen oder den Link im Browser öffnen."
                textFormat: Text.PlainText
                color: Theme.secondary
                font.pixelSize: Theme.captionSize
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            QrCode {
                objectName: "panelQr"
                text: panelLink.url
                implicitWidth: 180
                implicitHeight: 180
                Layout.alignment: Qt.AlignHCenter
                Accessible.name: "QR-Code des Tablet-Links"
            }
            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                TextField {
                    objectName: "panelUrl"
                    text: panelLink.url
                    readOnly: true
                    selectByMouse: true
                    color: Theme.primary
                    font.family: "monospace"
                    font.pixelSize: Theme.captionSize
                    Accessible.name: "Tablet-Link"
                    Layout.fillWidth: true
                }
                PushButton {
                    objectName: "panelCopy"
                    text: "Kopieren"
                    onClicked: panelLink.copy()
                }
            }
            Text {
                objectName: "panelHint"
                visible: panelLink.hint !== ""
                text: panelLink.hint
                textFormat: Text.PlainText
                color: Theme.orange
                font.pixelSize: Theme.captionSize
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        // Whether show-control tools can fire over OSC, and who: OSC has no login.
        Text {
            objectName: "oscStatus"
            readonly property OscServer osc: OrvellaApp.osc
            visible: osc.statusText !== ""
            text: osc.statusText
            textFormat: Text.PlainText
            color: osc.failed ? Theme.red : Theme.secondary
            font.pixelSize: Theme.captionSize
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    // Asked before a working (or trying) link is dropped for another switcher.
    LazyPopup {
        id: switchAsk
        popup: Component {
            Dialog {
                id: switchQuestion
                objectName: "switchQuestion"
                parent: Overlay.overlay
                anchors.centerIn: parent
                modal: true
                // Return and Enter answer with the default button; a key held since the question
                // came up does not. (Shortcuts outside an open modal dialog are blocked.)
                Shortcut {
                    sequences: ["Return", "Enter"]
                    autoRepeat: false
                    enabled: switchQuestion.opened
                    onActivated: switchQuestion.accept()
                }
                width: 440
                title: "Mischer wechseln"
                Text {
                    objectName: "switchQuestionText"
                    width: 440 - switchQuestion.leftPadding - switchQuestion.rightPadding
                    text: root.picker.question
                    textFormat: Text.PlainText
                    color: Theme.primary
                    font.pixelSize: Theme.fontSize
                    wrapMode: Text.Wrap
                }
                footer: DialogButtonBox {
                    Button {
                        objectName: "switchConfirm"
                        text: "Verbinden"
                        highlighted: true
                        DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                    }
                    Button {
                        objectName: "switchCancel"
                        text: "Abbrechen"
                        DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                    }
                }
                onAccepted: if (root.picker.confirmSwitch()) root.close()
                // Escape, "Abbrechen" or a click beside it: the link stays as it is.
                onClosed: root.picker.cancelSwitch()
            }
        }
    }
}
