pragma Singleton
import QtQuick
import Orvella.Ui

// The dark look's colours and sizes in one place.
QtObject {
    readonly property color window: "#1e1e1e"
    readonly property color bar: "#252527"
    readonly property color panel: "#2c2c2e"
    readonly property color panelBorder: "#48484a"
    readonly property color separator: "#3a3a3c"
    readonly property color primary: "#f2f2f7"
    readonly property color secondary: "#98989f"
    readonly property color accent: "#0a84ff"
    readonly property color green: "#30d158"
    readonly property color field: "#1c1c1e"
    readonly property color control: "#3a3a3c"
    readonly property color controlBorder: "#545458"
    // "The primary colour at a small opacity": the fill of plain buttons and chips.
    function primaryAt(opacity) { return Qt.rgba(primary.r, primary.g, primary.b, opacity) }
    readonly property int fontSize: 13
}
