import QtQuick
import QtQuick.Controls
import Orvella.Ui

// A slot's context menu, made when it is first opened: one entry per catalogue source
// by the name the program shows for it (the operator's own name when there is one, and
// it follows a rename), then "Leeren" when the slot has a value.
LazyMenu {
    id: root
    property int sources: SourceListModel.Catalog
    property bool clearable: false
    signal picked(var id)

    menu: PopupMenu {
        id: entries
        objectName: "slotMenu"
        SourceListModel {
            id: list
            model: OrvellaApp.model
            section: root.sources
        }
        Instantiator {
            model: list
            delegate: SymbolMenuItem {
                required property int sourceId
                required property string name
                text: name
                onTriggered: root.picked(sourceId)
            }
            onObjectAdded: (index, object) => entries.insertItem(index, object)
            onObjectRemoved: (index, object) => entries.removeItem(object)
        }
        MenuSeparator { visible: root.clearable; height: visible ? implicitHeight : 0 }
        SymbolMenuItem {
            objectName: "slotMenuClear"
            text: "Leeren"
            enabled: root.clearable
            visible: root.clearable
            height: visible ? implicitHeight : 0
            onTriggered: root.picked(null)
        }
    }
}
