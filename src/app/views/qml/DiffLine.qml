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
    readonly property var fit: fitted ? ReviewFonts.fitLine(change.candidates, 11.5, width) : null
    readonly property int chosen: fit ? fit.index : -1
    implicitHeight: fitted ? segments.implicitHeight : wrapped ? message.implicitHeight : 0
    visible: change.kind !== "none"

    Accessible.role: Accessible.StaticText
    Accessible.name: change.spoken
    Accessible.description: ""

    Row {
        id: segments
        objectName: "changeSegments"
        visible: line.fitted
        width: line.width
        clip: true
        Repeater {
            model: line.fit ? line.change.candidates[line.fit.index].segments : []
            Text {
                required property var modelData
                required property int index
                text: modelData.t
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                width: index === 0 && line.fit.headWidth >= 0 ? line.fit.headWidth : undefined
                font: ReviewFonts.font(11.5, 400, modelData.i, modelData.s)
                color: modelData.c
                Accessible.ignored: true
            }
        }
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
