import QtQuick
import Review

// The window's top bar: icon tile, word-mark and the window commands.
Rectangle {
    id: bar
    required property ReviewActions actions
    required property ReviewChrome chrome
    required property bool musicShown
    height: 88
    color: ReviewColors.panel

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        Item {
            width: 52
            height: 52
            anchors.verticalCenter: parent.verticalCenter
            Accessible.ignored: true
            Image {
                // The picture overhangs its 52-point tile on every side.
                anchors.centerIn: parent
                width: 52 / 0.8046875
                height: width
                sourceSize.width: 130
                sourceSize.height: 130
                source: "image://icon/appicon/ffffff"
                smooth: true
            }
        }
        Wordmark {
            size: 28
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        PillButton {
            objectName: "addMusic"
            title: "Add Music"
            primary: true
            tip: "Add music files to review"
            onClicked: bar.actions.addMusic()
        }
        PillButton {
            objectName: "scan"
            title: "Scan"
            tip: "Scan a folder for files needing tags"
            onClicked: bar.actions.scan()
        }
        PillButton {
            objectName: "undo"
            title: "Undo"
            pillEnabled: bar.chrome.undoEnabled
            tip: bar.chrome.undoTooltip
            onClicked: bar.actions.undo()
        }
        PillButton {
            objectName: "syncToMusic"
            visible: bar.musicShown
            title: "Sync to Music"
            tip: "Show your corrected song details and covers in the Apple Music app - non-destructive, keeps play counts, ratings and playlists"
            onClicked: bar.actions.syncToMusic()
        }
        PillButton {
            objectName: "clear"
            title: "Clear"
            tip: "Remove all files from the list (does not change files on disk)"
            onClicked: bar.actions.clear()
        }
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Qt.rgba(ReviewColors.accent.r, ReviewColors.accent.g, ReviewColors.accent.b, 0) }
            GradientStop { position: 0.5; color: Qt.rgba(ReviewColors.accent.r, ReviewColors.accent.g, ReviewColors.accent.b, 0.55) }
            GradientStop { position: 1.0; color: Qt.rgba(ReviewColors.accent.r, ReviewColors.accent.g, ReviewColors.accent.b, 0) }
        }
    }
}
