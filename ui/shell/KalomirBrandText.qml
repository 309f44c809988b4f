import QtQuick
import Orvella.Ui

// "KALOMIR" with the flag emblem beside it; the emblem's lower edge sits on the text's
// baseline. One element named "KALOMIR" for assistive technology.
Item {
    id: root
    property real size: 13
    property int weight: Font.Bold

    implicitWidth: label.implicitWidth + 0.3 * root.size + emblem.width
    implicitHeight: label.implicitHeight
    baselineOffset: label.baselineOffset
    Accessible.role: Accessible.StaticText
    Accessible.name: "KALOMIR"

    Text {
        id: label
        objectName: "brandLabel"
        text: "KALOMIR"
        textFormat: Text.PlainText
        font.pixelSize: root.size
        font.weight: root.weight
        color: Theme.primary
        Accessible.ignored: true
    }
    FlagEmblem {
        id: emblem
        objectName: "brandEmblem"
        fontSize: root.size
        fontWeight: root.weight
        width: 1.5 * capHeight
        height: capHeight
        x: label.implicitWidth + 0.3 * root.size
        y: label.baselineOffset - height
        Accessible.ignored: true
    }
}
