import QtQuick
import QtQuick.Controls.Basic
import Review

// The turning note: one turn every 1.1 seconds while it is shown, in the
// steps of the window's note clock (which starts from rest each time the
// note is shown again). A note that turned smoothly would have the whole
// window drawn again at the display's rate for as long as a run lasts.
Item {
    id: spinner
    // The note's place, 0 … steps - 1.
    required property int step
    required property int steps
    width: 16
    height: 16
    Accessible.role: Accessible.Animation
    Accessible.name: "Working"
    Symbol {
        objectName: "note"
        anchors.centerIn: parent
        name: "note"
        side: 13
        tint: ReviewColors.accent
        rotation: spinner.step * 360 / spinner.steps
    }
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered
    ToolTip.text: "Working\u2026"
    ToolTip.delay: 600
}
