import QtQuick
import QtQuick.Controls.Basic
import Review

// A small outlined button of the override line.
CommandButtonItem {
    id: pill
    property string title
    property string tip
    signal clicked()
    implicitWidth: label.implicitWidth + 20
    height: 24
    radius: 6
    color: ReviewColors.control
    border.width: 1
    border.color: ReviewColors.hairline
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: ""
    Accessible.onPressAction: pill.clicked()
    Text {
        id: label
        anchors.centerIn: parent
        text: pill.title
        textFormat: Text.PlainText
        font: ReviewFonts.font(11, 600)
        color: ReviewColors.textSecondary
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: pill.clicked()
    }
    ToolTip.visible: tip.length > 0 && area.containsMouse
    ToolTip.text: tip
    ToolTip.delay: 600
}
