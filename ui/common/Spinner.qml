import QtQuick
import Orvella.Ui

// A small spinning progress indicator: eight spokes fading round a circle.
Item {
    id: root
    property bool running: visible
    property color color: Theme.secondary

    implicitWidth: 16
    implicitHeight: 16
    Accessible.role: Accessible.Animation

    Item {
        id: wheel
        anchors.fill: parent
        Repeater {
            // The spokes exist only while the wheel shows: most spinners are hidden most of the time.
            model: root.visible ? 8 : 0
            delegate: Rectangle {
                required property int index
                width: Math.max(1.5, root.width / 9)
                height: root.height * 0.28
                radius: width / 2
                color: root.color
                opacity: 0.25 + 0.75 * (index / 7)
                x: (root.width - width) / 2
                y: 0
                transform: Rotation {
                    origin.x: width / 2
                    origin.y: root.height / 2
                    angle: index * 45
                }
            }
        }
        RotationAnimator on rotation {
            running: root.running
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
        }
    }
}
