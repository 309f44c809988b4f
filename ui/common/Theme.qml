pragma Singleton
import QtQuick
import Orvella.Ui

// The dark look's colours, font roles and common sizes in one place. Views name a
// role here rather than writing a colour or a size of their own. The surfaces, the text
// and the accent are the application's palette (DarkPalette), so the toolkit's controls
// and the views draw the same colours.
QtObject {
    // --- surfaces ---
    readonly property color window: DarkPalette.window
    readonly property color bar: DarkPalette.bar
    readonly property color panel: DarkPalette.panel
    readonly property color panelBorder: "#48484a"
    readonly property color separator: "#3a3a3c"
    readonly property color field: DarkPalette.field
    readonly property color control: DarkPalette.control
    readonly property color controlBorder: "#545458"

    // --- text ---
    readonly property color primary: DarkPalette.primary
    readonly property color secondary: DarkPalette.secondary
    readonly property color tertiary: "#6c6c72"

    // --- accents ---
    readonly property color accent: DarkPalette.accent
    readonly property color green: "#30d158"
    readonly property color orange: "#ff9f0a"
    readonly property color red: "#ff453a"
    // Everything cue-related: sRGB (0.95, 0.55, 0.15).
    readonly property color rolavoTint: Qt.rgba(0.95, 0.55, 0.15, 1)
    // Route targets on a show tile's table face.
    readonly property color programTarget: Qt.rgba(1.0, 0.6, 0.6, 1)
    readonly property color cueTarget: Qt.rgba(1.0, 0.75, 0.4, 1)

    // "The primary colour at a small opacity": the fill of plain buttons and chips.
    function primaryAt(opacity) { return Qt.rgba(primary.r, primary.g, primary.b, opacity) }
    // Any colour at an opacity.
    function alpha(c, opacity) { return Qt.rgba(c.r, c.g, c.b, opacity) }

    // --- font roles (pixel sizes) ---
    readonly property int fontSize: 13          // body
    readonly property int title3Size: 17
    readonly property int headlineSize: 14
    readonly property int calloutSize: 13
    readonly property int subheadlineSize: 12
    readonly property int captionSize: 11
    readonly property int caption2Size: 10

    // --- shapes ---
    readonly property real cardRadius: 14
    readonly property real slotRadius: 9
    readonly property real chipRadius: 7
    readonly property real tileRadius: 16
}
