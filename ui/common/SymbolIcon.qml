import QtQuick
import Orvella.Ui

// One symbol of the symbol table, drawn as a glyph of the icon font.
Text {
    id: root
    required property string symbol
    property real size: 16

    text: Symbols.glyph(root.symbol)
    textFormat: Text.PlainText
    font.family: Symbols.fontFamily
    font.pixelSize: root.size
    color: Theme.primary
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
