import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic
import Review

// One song of the review list. Every value comes from the list model; every
// action leaves through a signal that the delegate forwards. Its commands
// reach screen readers through the row item itself (displayId, menus).
SongRowItem {
    id: row
    required property bool selected
    required property bool inAlbum
    required property string title
    required property bool titleDim
    required property var subtitle
    required property var change
    required property var pill
    required property var picker
    required property var action
    required property var controls
    required property var overrides
    required property var thumb
    property bool coverTargeted: false

    signal primaryAction()
    signal skip()
    signal editTags()
    signal albumOverride()
    signal compilationOverride()
    signal openStore(string link)
    signal openPicker(real sceneX, real sceneY)
    signal coverDrop(var drop)

    implicitHeight: column.implicitHeight + 18

    Rectangle {
        anchors.fill: parent
        color: row.selected ? Qt.rgba(ReviewColors.control.r, ReviewColors.control.g, ReviewColors.control.b, 0.6) : "transparent"
    }
    Rectangle { anchors.left: parent.left; width: row.inAlbum ? 2 : 0; height: parent.height; color: ReviewColors.groupMark }
    Rectangle { anchors.left: parent.left; width: row.selected ? 3 : 0; height: parent.height; color: ReviewColors.accent }

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        RowLayout {
            width: parent.width
            spacing: 12
            NoteThumb {
                id: cover
                objectName: "cover"
                thumb: row.thumb
                Layout.alignment: Qt.AlignVCenter
                Rectangle {
                    anchors.fill: parent
                    visible: row.coverTargeted
                    radius: 7
                    color: "transparent"
                    border.width: 2
                    border.color: ReviewColors.accent
                }
                DropArea {
                    anchors.fill: parent
                    onEntered: (drag) => {
                        row.coverTargeted = drag.hasUrls
                        drag.accept(Qt.CopyAction)
                    }
                    onPositionChanged: (drag) => drag.accept(Qt.CopyAction)
                    onExited: row.coverTargeted = false
                    onDropped: (drop) => { row.coverTargeted = false; row.coverDrop(drop) }
                }
            }
            Column {
                Layout.fillWidth: true
                Layout.minimumWidth: 200
                Layout.alignment: Qt.AlignVCenter
                spacing: 2
                Text {
                    objectName: "title"
                    width: parent.width
                    text: row.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: ReviewFonts.font(14, 600)
                    color: row.titleDim ? ReviewColors.textSecondary : ReviewColors.textPrimary
                    Accessible.ignored: true
                    HoverHandler { id: titleHover }
                    ToolTip.visible: titleHover.hovered
                    ToolTip.text: row.title
                    ToolTip.delay: 600
                }
                Item {
                    id: sub
                    objectName: "subtitle"
                    width: parent.width
                    // The whole line when it fits; else the artist first and
                    // the album part fitted at a clean place.
                    readonly property bool whole: row.subtitle.wraps || ReviewFonts.width(row.subtitle.text, 11.5) <= width
                    readonly property var split: whole ? null : ReviewFonts.artistFirst(row.subtitle.artist, row.subtitle.after, 11.5, width)
                    implicitHeight: whole ? wholeText.implicitHeight : artistText.implicitHeight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: row.subtitle.text
                    Text {
                        id: wholeText
                        visible: sub.whole
                        width: parent.width
                        text: row.subtitle.text
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        wrapMode: row.subtitle.lines === 1 ? Text.NoWrap : Text.Wrap
                        maximumLineCount: row.subtitle.lines > 0 ? row.subtitle.lines : 1000
                        font: ReviewFonts.font(11.5)
                        color: row.subtitle.color
                        Accessible.ignored: true
                    }
                    Text {
                        id: artistText
                        visible: !sub.whole
                        width: sub.split ? sub.split.artist : 0
                        text: row.subtitle.artist
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: ReviewFonts.font(11.5)
                        color: row.subtitle.color
                        Accessible.ignored: true
                    }
                    Text {
                        objectName: "subtitleRest"
                        visible: !sub.whole
                        x: artistText.width
                        text: sub.whole ? "" : ReviewFonts.fit(row.subtitle.after, 11.5, 400, sub.width - artistText.width + 0.5)
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        font: ReviewFonts.font(11.5)
                        color: row.subtitle.color
                        Accessible.ignored: true
                    }
                    HoverHandler { id: subHover }
                    ToolTip.visible: subHover.hovered
                    ToolTip.text: row.subtitle.text
                    ToolTip.delay: 600
                }
                DiffLine {
                    objectName: "diffLine"
                    width: parent.width
                    change: row.change
                }
            }
            ConfidencePill {
                objectName: "pill"
                pill: row.pill
                Layout.alignment: Qt.AlignVCenter
            }
            MatchPicker {
                objectName: "picker"
                picker: row.picker
                Layout.alignment: Qt.AlignVCenter
                onOpen: (x, y) => row.openPicker(x, y)
            }
            CommandButtonItem {
                objectName: "editButton"
                visible: row.controls.canEdit
                width: 28
                height: 28
                radius: 6
                color: "transparent"
                border.width: 1
                border.color: ReviewColors.hairline
                Layout.alignment: Qt.AlignVCenter
                Accessible.role: Accessible.Button
                Accessible.name: "Edit Tags"
                Accessible.description: ""
                Accessible.onPressAction: row.editTags()
                Symbol { anchors.centerIn: parent; name: "pencil"; side: 13; tint: ReviewColors.textSecondary }
                MouseArea { id: editArea; anchors.fill: parent; hoverEnabled: true; onClicked: row.editTags() }
                ToolTip.visible: editArea.containsMouse
                ToolTip.text: "Edit Tags - type your own title, artist, album, year or genre for this song"
                ToolTip.delay: 600
            }
            Item {
                objectName: "actionControl"
                width: 96
                height: 30
                Layout.alignment: Qt.AlignVCenter
                Row {
                    visible: row.action.kind === "applied"
                    anchors.centerIn: parent
                    spacing: 4
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "Applied"
                    Symbol { name: "check"; side: 12; tint: ReviewColors.green; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        text: "Applied"
                        textFormat: Text.PlainText
                        font: ReviewFonts.font(12, 700)
                        color: ReviewColors.green
                        Accessible.ignored: true
                    }
                    HoverHandler { id: appliedHover }
                    ToolTip.visible: appliedHover.hovered
                    ToolTip.text: row.action.help
                    ToolTip.delay: 600
                }
                RowButton {
                    objectName: "primaryButton"
                    visible: row.action.kind !== "applied"
                    anchors.fill: parent
                    title: row.action.label
                    tip: row.action.help
                    primary: row.action.kind === "apply"
                    buttonEnabled: row.action.enabled
                    onClicked: row.primaryAction()
                }
            }
            RowButton {
                objectName: "skipButton"
                visible: row.controls.showSkip
                width: 52
                height: 28
                bare: true
                title: "Skip"
                tip: "Skip this track - leave it unchanged"
                Layout.alignment: Qt.AlignVCenter
                onClicked: row.skip()
            }
        }
        Row {
            objectName: "overrideLine"
            visible: row.overrides.shown
            leftPadding: 56
            spacing: 8
            Row {
                visible: row.overrides.badge.length > 0
                spacing: 6
                anchors.verticalCenter: parent.verticalCenter
                Rectangle { width: 6; height: 6; radius: 3; color: ReviewColors.accentHi; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    objectName: "sourceBadge"
                    text: row.overrides.badge
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    font: ReviewFonts.font(11, 600)
                    color: ReviewColors.accentHi
                }
                HoverHandler { id: badgeHover }
                ToolTip.visible: badgeHover.hovered
                ToolTip.text: row.overrides.badge
                ToolTip.delay: 600
            }
            OverridePill {
                objectName: "albumOverride"
                visible: row.overrides.album.length > 0
                title: row.overrides.album
                tip: "Switch the proposed album between the original studio release and a compilation / greatest-hits release"
                onClicked: row.albumOverride()
            }
            OverridePill {
                objectName: "compilationOverride"
                visible: row.overrides.compilation.length > 0
                title: row.overrides.compilation
                tip: "Mark or clear this file's compilation flag so players group the album correctly"
                onClicked: row.compilationOverride()
            }
            OverridePill {
                objectName: "storeBadge"
                visible: row.overrides.store
                title: "Listen on Apple Music"
                tip: "Listen on Apple Music - opens the heard song on Apple Music"
                onClicked: row.openStore(row.overrides.storeLink)
            }
        }
    }
}
