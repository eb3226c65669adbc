import QtQuick
import Review

// The message in place of an empty tab.
Column {
    id: empty
    property int tab: 0
    topPadding: 140
    spacing: 8
    Symbol {
        anchors.horizontalCenter: parent.horizontalCenter
        side: 28
        name: empty.tab === 1 ? "checkcircle" : "notelist"
        tint: empty.tab === 1 ? ReviewColors.green : ReviewColors.textTertiary
    }
    Text {
        objectName: "emptyMessage"
        anchors.horizontalCenter: parent.horizontalCenter
        text: ["Drag audio files here, or click Add Music / Scan above",
               "All caught up - nothing left to review",
               "No confident matches", "No failed matches"][empty.tab]
        textFormat: Text.PlainText
        font: ReviewFonts.font(13, 500)
        color: ReviewColors.textSecondary
    }
}
