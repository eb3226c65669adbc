import QtQuick
import QtQuick.Controls.Basic
import Review

// The header of an album group: title, song count, Consolidate… and Apply n.
Rectangle {
    id: row
    required property var header
    signal applyGroup()
    signal consolidate()
    height: 34
    color: Qt.rgba(ReviewColors.page.r, ReviewColors.page.g, ReviewColors.page.b, 0.6)

    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: ReviewColors.hairline }
    Rectangle { anchors.left: parent.left; width: 2; height: parent.height; color: ReviewColors.groupMark }

    Text {
        id: title
        objectName: "headerTitle"
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, row.width - 40 - count.implicitWidth - pills.width - 30)
        text: row.header ? row.header.title : ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font: ReviewFonts.font(12.5, 700)
        color: ReviewColors.textPrimary
        Accessible.role: Accessible.Heading
        Accessible.name: row.header ? row.header.accessible : ""
        Accessible.description: ""
        HoverHandler { id: titleHover }
        ToolTip.visible: titleHover.hovered
        ToolTip.text: text
        ToolTip.delay: 600
    }
    Text {
        id: count
        anchors.left: title.right
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: row.header ? row.header.count : ""
        textFormat: Text.PlainText
        font: ReviewFonts.font(11)
        color: ReviewColors.textTertiary
        Accessible.ignored: true
    }
    Row {
        id: pills
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        PillButton {
            objectName: "consolidate"
            visible: row.header ? row.header.showConsolidate : false
            height: 24
            title: "Consolidate\u2026"
            tip: row.header ? row.header.consolidateHelp : ""
            onClicked: row.consolidate()
        }
        PillButton {
            objectName: "applyGroup"
            visible: row.header ? row.header.showApply : false
            height: 24
            primary: true
            title: row.header ? row.header.applyTitle : ""
            tip: row.header ? row.header.applyHelp : ""
            onClicked: row.applyGroup()
        }
    }
}
