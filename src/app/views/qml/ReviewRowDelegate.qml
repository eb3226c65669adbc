import QtQuick
import Review

// One line of the list: an album header, or a song and its separator. Clicks
// select, right clicks open the song's menu; both are decided in C++.
Item {
    id: line
    required property int index
    required property bool isHeader
    required property real displayId
    required property var header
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
    required property bool editable
    required property ReviewViewState viewState
    required property ReviewActions actions
    required property ReviewMenus menus
    required property QtObject host

    width: ListView.view ? ListView.view.width : 0
    height: isHeader ? headerRow.height : track.implicitHeight + 1

    GroupHeaderRow {
        id: headerRow
        visible: line.isHeader
        width: parent.width
        header: line.isHeader ? line.header : null
        onApplyGroup: line.actions.applyGroup(line.header.groupKey, line.header.trackIds)
        onConsolidate: line.actions.consolidate(line.header.groupKey)
    }
    MouseArea {
        visible: !line.isHeader
        anchors.fill: track
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton) {
                const at = mapToItem(null, mouse.x, mouse.y)
                line.menus.showContextMenu(line.displayId, at.x, at.y)
            } else {
                line.viewState.click(line.displayId)
            }
        }
    }
    TrackRow {
        id: track
        objectName: "track"
        visible: !line.isHeader
        width: parent.width
        height: implicitHeight
        displayId: line.displayId
        menus: line.menus
        selected: line.selected
        inAlbum: line.inAlbum
        title: line.title
        titleDim: line.titleDim
        subtitle: line.subtitle || ({text: "", artist: "", after: "", wraps: true, lines: 1, color: "white"})
        change: line.change || ({kind: "none", candidates: [], text: "", lines: 0, tooltip: "", spoken: ""})
        pill: line.pill || ({alreadyTagged: false, color: "white", label: "", percent: "", hasTip: false, tip: "", hint: ""})
        picker: line.picker || ({mode: "spacer"})
        action: line.action || ({kind: "apply", label: "", enabled: false, help: ""})
        controls: line.controls || ({canEdit: false, showSkip: false})
        overrides: line.overrides || ({shown: false, badge: "", album: "", compilation: "", store: false, storeLink: ""})
        thumb: line.thumb || ({main: "", corner: "", fallback: "", cached: true, tip: "", shortTip: "", fallbackTip: ""})
        Accessible.role: Accessible.ListItem
        Accessible.name: line.title
        Accessible.selected: line.selected
        Accessible.onPressAction: line.viewState.click(line.displayId)
        onPrimaryAction: line.viewState.primaryAction(line.displayId)
        onSkip: line.actions.skip(line.displayId)
        onEditTags: line.actions.editTags(line.displayId)
        onAlbumOverride: line.actions.albumOverride(line.displayId)
        onCompilationOverride: line.actions.compilationOverride(line.displayId)
        onOpenStore: (link) => line.host.openLink(link)
        onOpenPicker: (x, y) => line.menus.showMatchMenu(line.displayId, x, y)
        onCoverDrop: (drop) => {
            if (line.viewState.dropOnCover(line.displayId, drop.urls)) drop.accept(Qt.CopyAction)
            else drop.accepted = false
        }
    }
    Rectangle {
        visible: !line.isHeader
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: ReviewColors.hairline
        opacity: 0.5
    }
}
