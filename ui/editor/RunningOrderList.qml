import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Orvella.Ui

// The running order („Ablauf“) beside the cards: the order GO walks, changed here
// without touching the grid. Drag a row by its handle to move it; „im Ablauf“ leaves a
// scene in or out; „weiter nach N s“ lets GO follow by itself N seconds after the scene
// went on air. Folds to a narrow bar.
Rectangle {
    id: root
    required property AppModel model
    property bool open: true
    readonly property int rowHeight: 58

    color: Theme.bar
    implicitWidth: open ? 290 : 34
    // A narrow window keeps its room for the cards: the list starts folded there.
    Component.onCompleted: open = !parent || parent.width >= 1000

    RunningOrderModel {
        id: order
        model: root.model
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            spacing: 6
            Layout.fillWidth: true
            Layout.margins: 6
            PushButton {
                objectName: "runningOrderFold"
                symbol: root.open ? "chevron.right" : "chevron.left"
                toolTip: root.open ? "Ablauf einklappen" : "Ablauf zeigen"
                onClicked: root.open = !root.open
            }
            Text {
                textFormat: Text.PlainText
                visible: root.open
                text: "Ablauf"
                color: Theme.primary
                font.pixelSize: Theme.headlineSize
                font.bold: true
                Layout.fillWidth: true
            }
            PushButton {
                objectName: "runningOrderReset"
                visible: root.open && order.custom
                text: "Wie Show"
                toolTip: "Ablauf wieder in der Reihenfolge der Show, alle Szenen darin"
                onClicked: order.reset()
            }
        }
        Text {
            textFormat: Text.PlainText
            visible: root.open
            text: order.custom ? "Eigene Reihenfolge – GO (Leertaste) folgt ihr" : "Reihenfolge der Show – ziehen zum Ändern"
            color: Theme.secondary
            font.pixelSize: Theme.captionSize
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.bottomMargin: 4
        }

        ListView {
            id: list
            objectName: "runningOrderList"
            visible: root.open
            model: order
            clip: true
            spacing: 0
            boundsBehavior: Flickable.StopAtBounds
            Layout.fillWidth: true
            Layout.fillHeight: true
            ScrollBar.vertical: ScrollBar { policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }

            delegate: Item {
                id: row
                required property int index
                required property string sceneId
                required property string title
                required property string icon
                required property color tint
                required property bool inOrder
                required property int followSeconds
                required property int place
                objectName: "runningOrderRow_" + index
                width: list.width
                height: root.rowHeight
                z: handle.drag.active ? 10 : 0

                Rectangle {
                    id: body
                    x: 6
                    width: row.width - 16
                    height: row.height - 4
                    radius: 8
                    color: handle.drag.active ? Theme.alpha(row.tint, 0.35) : Theme.alpha(row.tint, row.inOrder ? 0.14 : 0.05)
                    border.color: handle.drag.active ? Theme.accent : Theme.alpha(row.tint, row.inOrder ? 0.5 : 0.2)
                    border.width: handle.drag.active ? 2 : 1
                    opacity: row.inOrder ? 1.0 : 0.6

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 2
                        anchors.rightMargin: 6
                        spacing: 4
                        Item {
                            implicitWidth: 24
                            Layout.fillHeight: true
                            SymbolIcon {
                                anchors.centerIn: parent
                                symbol: "line.3.horizontal"
                                size: 16
                                color: Theme.secondary
                            }
                            MouseArea {
                                id: handle
                                objectName: "runningOrderHandle_" + row.index
                                anchors.fill: parent
                                cursorShape: Qt.OpenHandCursor
                                Accessible.role: Accessible.Grip
                                Accessible.name: "Ziehen, um den Ablauf zu ändern: " + row.title
                                drag.target: body
                                drag.axis: Drag.YAxis
                                drag.minimumY: -row.y
                                drag.maximumY: list.contentHeight - row.y - row.height
                                onReleased: {
                                    const to = row.index + Math.round(body.y / root.rowHeight)
                                    body.y = 0
                                    if (to !== row.index) order.move(row.index, to)
                                }
                                ToolTip.visible: containsMouse && !drag.active
                                ToolTip.delay: 600
                                ToolTip.text: "Ziehen, um den Ablauf zu ändern"
                                hoverEnabled: true
                            }
                        }
                        ColumnLayout {
                            spacing: 0
                            Layout.fillWidth: true
                            RowLayout {
                                spacing: 5
                                Layout.fillWidth: true
                                Text {
                                    textFormat: Text.PlainText
                                    text: row.inOrder ? String(row.place) : "–"
                                    color: Theme.secondary
                                    font.pixelSize: Theme.captionSize
                                    font.bold: true
                                    Layout.preferredWidth: 18
                                }
                                SymbolIcon {
                                    symbol: row.icon
                                    size: 14
                                    color: row.tint
                                }
                                Text {
                                    text: row.title
                                    textFormat: Text.PlainText
                                    color: Theme.primary
                                    font.pixelSize: Theme.fontSize
                                    font.bold: true
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                            }
                            RowLayout {
                                spacing: 4
                                Layout.fillWidth: true
                                CheckBox {
                                    id: inBox
                                    objectName: "inOrder_" + row.index
                                    text: "im Ablauf"
                                    checked: row.inOrder
                                    font.pixelSize: Theme.captionSize
                                    padding: 0
                                    onToggled: order.setInOrder(row.index, checked)
                                    Accessible.name: "im Ablauf: " + row.title
                                    contentItem: Text {
                                        text: inBox.text
                                        textFormat: Text.PlainText
                                        color: Theme.primary
                                        font: inBox.font
                                        leftPadding: inBox.indicator.width + inBox.spacing
                                        verticalAlignment: Text.AlignVCenter
                                    }
                                }
                                Item { Layout.fillWidth: true }
                                Text {
                                    textFormat: Text.PlainText
                                    text: "weiter nach"
                                    color: row.followSeconds > 0 ? Theme.orange : Theme.tertiary
                                    font.pixelSize: Theme.captionSize
                                }
                                SpinBox {
                                    objectName: "follow_" + row.index
                                    from: 0
                                    to: 3600
                                    value: row.followSeconds
                                    editable: true
                                    enabled: row.inOrder
                                    font.pixelSize: Theme.captionSize
                                    implicitWidth: 80
                                    Layout.preferredWidth: 80
                                    implicitHeight: 22
                                    textFromValue: (v) => v > 0 ? v + " s" : "–"
                                    valueFromText: (t) => { const n = parseInt(t); return isNaN(n) ? 0 : n }
                                    onValueModified: order.setFollowSeconds(row.index, value)
                                    Accessible.name: "weiter nach Sekunden: " + row.title
                                    ToolTip.visible: hovered
                                    ToolTip.delay: 600
                                    ToolTip.text: "Sekunden, nach denen „Als Nächstes“ von selbst schaltet („–“: nie)"
                                }
                            }
                        }
                    }
                }
            }
        }
        Item {
            visible: !root.open
            Layout.fillHeight: true
            Layout.fillWidth: true
            Text {
                textFormat: Text.PlainText
                text: "Ablauf"
                rotation: -90
                color: Theme.secondary
                font.pixelSize: Theme.fontSize
                font.bold: true
                anchors.horizontalCenter: parent.horizontalCenter
                y: implicitWidth / 2
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.open = true
            }
        }
    }
}
