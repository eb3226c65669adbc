import QtQuick
import QtQuick.Controls.Basic
import Review

// The undo history's problem, in red, with the whole text as its tooltip.
Rectangle {
    id: strip
    property string text
    height: 30
    color: ReviewColors.panel
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text
    Row {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Symbol { name: "warning"; tint: ReviewColors.red; side: 12; anchors.verticalCenter: parent.verticalCenter }
        Text {
            width: parent.width - 20
            text: strip.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: ReviewFonts.font(11.5)
            color: ReviewColors.red
            anchors.verticalCenter: parent.verticalCenter
            Accessible.ignored: true
        }
    }
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: ReviewColors.tabRule }
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered
    ToolTip.text: text
    ToolTip.delay: 600
}
