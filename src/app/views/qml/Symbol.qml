import QtQuick
import Review

// One symbol of the window, drawn in a colour.
Image {
    property string name
    property color tint: ReviewColors.textSecondary
    property real side: 13
    width: side
    height: side
    sourceSize.width: Math.ceil(side * 2)
    sourceSize.height: Math.ceil(side * 2)
    source: "image://icon/" + name + "/" + tint.toString().substring(1, 7)
    smooth: true
    Accessible.ignored: true
}
