import QtQuick
import QtQuick.Controls.Basic
import Review

// One tab of the filter strip: its label and count on a capsule that is
// filled with the accent colour when selected.
CommandButtonItem {
    id: chip
    property string label
    property string count
    property bool selected
    property string tip
    signal clicked()
    implicitWidth: row.implicitWidth + 24
    height: 30
    radius: height / 2
    color: selected ? ReviewColors.accent : "transparent"
    Accessible.role: Accessible.PageTab
    Accessible.name: label + " " + count
    Accessible.selected: selected
    Accessible.description: ""
    Accessible.onPressAction: chip.clicked()
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Text {
            text: chip.label
            textFormat: Text.PlainText
            font: ReviewFonts.font(12.5, chip.selected ? 700 : 500)
            color: chip.selected ? "white" : ReviewColors.textSecondary
        }
        Text {
            text: chip.count
            textFormat: Text.PlainText
            font: ReviewFonts.font(12.5, 600)
            color: chip.selected ? Qt.rgba(1, 1, 1, 0.85) : ReviewColors.textTertiary
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: chip.clicked()
    }
    ToolTip.visible: area.containsMouse
    ToolTip.text: tip
    ToolTip.delay: 600
}
