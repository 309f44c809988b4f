import QtQuick
import Orvella.Ui

// The show page as the shell loads it.
ShowView {
    objectName: "showSurface"
}
