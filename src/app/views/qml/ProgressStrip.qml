import QtQuick
import QtQuick.Controls.Basic
import Review

// The controller's status line and, while work goes on, its progress.
Rectangle {
    id: strip
    required property ReviewChrome chrome
    height: 30
    color: ReviewColors.panel
    Text {
        objectName: "statusText"
        anchors.left: parent.left
        anchors.leftMargin: 24
        anchors.right: sign.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: strip.chrome.statusText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        fontSizeMode: Text.HorizontalFit
        minimumPointSize: font.pointSize * 0.85
        font: ReviewFonts.font(11.5)
        color: ReviewColors.textSecondary
    }
    Row {
        id: sign
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        MusicNoteSpinner {
            objectName: "spinner"
            step: strip.chrome.noteStep
            steps: strip.chrome.noteSteps
            visible: strip.chrome.spinnerShown
            anchors.verticalCenter: parent.verticalCenter
        }
        Rectangle {
            objectName: "progressBar"
            visible: strip.chrome.barShown
            width: 180
            height: 4
            radius: 2
            color: ReviewColors.control
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.ProgressBar
            Accessible.name: "Progress"
            Rectangle {
                width: parent.width * strip.chrome.barValue
                height: parent.height
                radius: 2
                color: ReviewColors.accent
            }
        }
    }
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: ReviewColors.tabRule }
}
