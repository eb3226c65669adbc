import QtQuick
import QtQuick.Controls.Basic
import Review

// A text button of a track row: the primary action (accent fill), a
// secondary action (outlined) or a bare text button. A button that is not
// enabled takes no presses; the primary one is also drawn dimmed then.
CommandButtonItem {
    id: button
    property string title
    property string tip
    property bool primary: false
    property bool bare: false
    property bool buttonEnabled: true
    property color textColor: primary ? "white" : ReviewColors.textSecondary
    clickable: buttonEnabled
    signal clicked()
    width: 96
    height: 30
    radius: 6
    color: bare ? "transparent" : primary ? (buttonEnabled ? ReviewColors.accent : ReviewColors.control)
                                          : "transparent"
    border.width: bare || primary ? 0 : 1
    border.color: ReviewColors.hairline
    opacity: primary && !buttonEnabled ? 0.5 : 1
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: ""
    Accessible.onPressAction: if (clickable) button.clicked()
    Text {
        anchors.centerIn: parent
        text: button.title
        textFormat: Text.PlainText
        font: ReviewFonts.font(12, button.primary ? 700 : 600)
        color: button.textColor
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: if (button.clickable) button.clicked()
    }
    ToolTip.visible: tip.length > 0 && area.containsMouse
    ToolTip.text: tip
    ToolTip.delay: 600
}
