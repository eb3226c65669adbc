import QtQuick
import Review

// The key legend under the list.
Rectangle {
    id: bar
    property string text
    property string spoken
    height: 32
    color: ReviewColors.panel
    Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: ReviewColors.tabRule }
    Text {
        objectName: "legend"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        text: bar.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: ReviewFonts.font(11)
        color: ReviewColors.textTertiary
        Accessible.role: Accessible.StaticText
        Accessible.name: bar.spoken
    }
}
