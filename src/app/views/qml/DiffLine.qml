import QtQuick
import QtQuick.Controls.Basic
import Review

// The change line: the first wording that fits the width, measured in C++
// with the font drawn here; or a write error, a failed reason or a note.
Item {
    id: line
    required property var change
    readonly property bool fitted: change.kind === "changes" || change.kind === "note"
    readonly property bool wrapped: change.kind === "error" || change.kind === "reason"
    readonly property int chosen: fitted ? painted.chosen : -1
    implicitHeight: fitted ? painted.implicitHeight : wrapped ? message.implicitHeight : 0
    visible: change.kind !== "none"

    Accessible.role: Accessible.StaticText
    Accessible.name: change.spoken
    Accessible.description: ""

    ChangeLineItem {
        id: painted
        objectName: "changeSegments"
        visible: line.fitted
        width: line.width
        height: implicitHeight
        wordings: line.change.wordings
    }
    Text {
        id: message
        visible: line.wrapped
        width: line.width
        text: line.change.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: line.change.lines > 0 ? line.change.lines : 1000
        elide: Text.ElideRight
        font: ReviewFonts.font(11.5)
        color: ReviewColors.red
        Accessible.ignored: true
    }
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && line.change.tooltip.length > 0
    ToolTip.text: line.change.tooltip
    ToolTip.delay: 600
}
