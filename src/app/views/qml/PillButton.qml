import QtQuick
import QtQuick.Controls.Basic
import Review

// A pill-shaped text button: primary (accent) or secondary (control), dimmed
// when not enabled. `clickable` decides whether presses count; a dimmed pill
// takes none.
CommandButtonItem {
    id: pill
    property string title
    property bool primary: false
    property bool pillEnabled: true
    clickable: pillEnabled
    property string tip
    signal clicked()

    implicitWidth: label.implicitWidth + 28
    implicitHeight: 34
    radius: 7
    color: pillEnabled && primary ? ReviewColors.accent : ReviewColors.control
    border.width: pillEnabled && primary ? 0 : 1
    border.color: ReviewColors.hairline
    opacity: pillEnabled ? 1 : 0.55

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: ""
    Accessible.onPressAction: if (clickable) pill.clicked()

    Text {
        id: label
        anchors.centerIn: parent
        text: pill.title
        textFormat: Text.PlainText
        font: ReviewFonts.font(12.5, pill.primary ? 700 : 600)
        color: !pill.pillEnabled ? ReviewColors.textTertiary
             : pill.primary ? "white" : ReviewColors.textPrimary
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        enabled: true
        cursorShape: pill.clickable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (pill.clickable) pill.clicked()
    }
    ToolTip.visible: tip.length > 0 && area.containsMouse
    ToolTip.text: tip
    ToolTip.delay: 600
}
