import QtQuick
import QtQuick.Controls.Basic
import Review

// The 200 by 28 pull-down of a song's candidates; the menu itself is a real
// menu shown by C++. Without candidates: the match-column text, or space.
Item {
    id: picker
    required property var picker
    signal open(real sceneX, real sceneY)
    width: 200
    height: 28

    CommandButtonItem {
        objectName: "pickerButton"
        visible: picker.picker.mode === "menu"
        anchors.fill: parent
        radius: 6
        color: ReviewColors.panel
        border.width: 1
        border.color: ReviewColors.hairline
        Accessible.role: Accessible.ComboBox
        Accessible.name: picker.picker.accessible || ""
        Accessible.description: picker.picker.hint || ""
        Accessible.onPressAction: area.clicked(null)
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Text {
                objectName: "pickerLabel"
                text: picker.picker.label || ""
                textFormat: Text.PlainText
                maximumLineCount: 1
                font: ReviewFonts.font(12, 500)
                color: ReviewColors.textSecondary
                anchors.verticalCenter: parent.verticalCenter
            }
            Symbol { name: "chevron"; side: 9; tint: ReviewColors.textTertiary; anchors.verticalCenter: parent.verticalCenter }
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            onClicked: {
                const at = mapToItem(null, 0, height)
                picker.open(at.x, at.y)
            }
        }
        ToolTip.visible: area.containsMouse
        ToolTip.text: picker.picker.tooltip || ""
        ToolTip.delay: 600
    }
    Text {
        visible: picker.picker.mode === "text"
        width: 200
        anchors.verticalCenter: parent.verticalCenter
        text: picker.picker.text || ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font: ReviewFonts.font(12)
        color: ReviewColors.textTertiary
        HoverHandler { id: textHover }
        ToolTip.visible: textHover.hovered
        ToolTip.text: text
        ToolTip.delay: 600
    }
}
