import QtQuick
import Review

// The message in place of an empty tab.
Column {
    id: empty
    property int tab: 0
    // The height of the list it stands in: 140 above the message where the
    // list has room, less on a short list (a small screen's maximized
    // window), so that the message shows whole above the key legend.
    property real room: 140 * 2 + symbol.height + spacing + message.implicitHeight
    topPadding: Math.max(0, Math.min(140, (room - symbol.height - spacing - message.implicitHeight) / 2))
    spacing: 8
    Symbol {
        id: symbol
        anchors.horizontalCenter: parent.horizontalCenter
        side: 28
        name: empty.tab === 1 ? "checkcircle" : "notelist"
        tint: empty.tab === 1 ? ReviewColors.green : ReviewColors.textTertiary
    }
    Text {
        id: message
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
