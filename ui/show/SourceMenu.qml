import QtQuick
import QtQuick.Controls
import Orvella.Ui

// The menu of one route row's chooser, made the first time the row's framed source is
// clicked (the row draws the field and takes its clicks): the
// show's choices (a check at the current one) and "– nicht ändern", which leaves the
// output alone. Sources the switcher has come first; those it lacks follow below a
// line, greyed, and say so, in the menu and on the row. On a scene that is on air the
// menu says first that a change switches only at its next fire. The menu is made when it
// is first opened: a page of tiles has many rows.
Item {
    id: root
    required property SceneListModel scenes
    // The page's choices, and whether this is the program row (else an aux row): the
    // list itself is read only when the menu is made.
    required property ShowSourceChoices source
    required property bool program
    required property int sceneRow
    required property string row
    required property var current
    // The scene is on air: a change goes out only when it is fired again.
    property bool live: false
    // The menu, once it was first opened.
    property PopupMenu menu: null

    // Opens the menu below the field, made now if it was not yet.
    function open() {
        if (!root.menu)
            root.menu = entriesMenu.createObject(root)
        root.menu.popup(root, 0, root.height)
    }

    objectName: "sourceMenu_" + root.row

    Component {
        id: entriesMenu
        PopupMenu {
            id: entries
            objectName: "sourceMenuPopup"
            readonly property var choices: root.program ? root.source.program : root.source.aux
            SymbolMenuItem {
                objectName: "liveNote"
                visible: root.live
                height: visible ? implicitHeight : 0
                heading: true
                text: "Auf Sendung – schaltet erst beim nächsten Auslösen"
            }
            // The choices come with what the switcher has first: those go after the live
            // note, the others after the line below them (each index counts both kinds).
            Instantiator {
                model: entries.choices
                delegate: SymbolMenuItem {
                    required property var modelData
                    objectName: "choice_" + modelData.id
                    text: modelData.label
                    opacity: modelData.missing ? 0.5 : 1
                    // Every entry keeps the check's room, so the names line up.
                    symbol: "checkmark"
                    symbolColor: modelData.id === root.current ? Theme.primary : "transparent"
                    onTriggered: root.scenes.setRoute(root.sceneRow, root.row, modelData.id)
                }
                onObjectAdded: (index, object) => entries.insertItem(index + (object.modelData.missing ? 2 : 1), object)
                onObjectRemoved: (index, object) => entries.removeItem(object)
            }
            MenuSeparator {
                visible: (entries.choices ?? []).some(c => c.missing)
                height: visible ? implicitHeight : 0
            }
            MenuSeparator {}
            SymbolMenuItem {
                objectName: "choiceNone"
                text: "– nicht ändern"
                onTriggered: root.scenes.setRoute(root.sceneRow, root.row, null)
            }
        }
    }
}
