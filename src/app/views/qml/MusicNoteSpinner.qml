import QtQuick
import QtQuick.Controls.Basic
import Review

// The turning note: one turn every 1.1 seconds while it is shown.
Item {
    width: 16
    height: 16
    Accessible.role: Accessible.Animation
    Accessible.name: "Working"
    Symbol {
        id: note
        anchors.centerIn: parent
        name: "note"
        side: 13
        tint: ReviewColors.accent
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1100
            loops: Animation.Infinite
            running: note.visible
        }
    }
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered
    ToolTip.text: "Working\u2026"
    ToolTip.delay: 600
}
