import QtQuick
import QtQuick.Controls.Basic
import Review

// A song's state: a coloured dot, the label and the confidence, or the green
// "Already tagged" mark.
Rectangle {
    id: pill
    required property var pill
    implicitWidth: Math.max(108, content.implicitWidth + 20)
    height: 22
    radius: 11
    color: ReviewColors.control
    Accessible.role: Accessible.StaticText
    Accessible.name: pill.pill.alreadyTagged ? "Already tagged"
                   : pill.pill.label + (pill.pill.percent ? " " + pill.pill.percent : "")
    Accessible.description: pill.pill.hint
    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6
        Symbol {
            visible: pill.pill.alreadyTagged
            name: "checkcirclefill"
            side: 10
            tint: ReviewColors.green
            anchors.verticalCenter: parent.verticalCenter
        }
        Rectangle {
            visible: !pill.pill.alreadyTagged
            width: 7; height: 7; radius: 3.5
            color: pill.pill.color
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "pillLabel"
            text: pill.pill.alreadyTagged ? "Already tagged" : pill.pill.label
            textFormat: Text.PlainText
            font: ReviewFonts.font(11, 700)
            color: pill.pill.alreadyTagged ? ReviewColors.green : pill.pill.color
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            visible: !pill.pill.alreadyTagged && pill.pill.percent.length > 0
            text: pill.pill.percent
            textFormat: Text.PlainText
            font: ReviewFonts.font(11, 600)
            color: ReviewColors.textSecondary
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    HoverHandler { id: hover }
    ToolTip.visible: pill.pill.hasTip && hover.hovered
    ToolTip.text: pill.pill.tip
    ToolTip.delay: 600
}
