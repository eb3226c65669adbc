import QtQuick
import QtQuick.Controls.Basic
import Review

// The review window's content, top to bottom: header bar, warning strip,
// progress strip, tabs, the list and the key legend. It only draws what the
// C++ objects hand it and forwards every event to them.
Rectangle {
    id: root
    required property ReviewModel reviewModel
    required property ReviewListModel rows
    required property ReviewViewState viewState
    required property ReviewActions actions
    required property ReviewChrome chrome
    required property ReviewMenus menus
    required property QtObject host

    color: ReviewColors.page
    focus: true

    // The tool tip every view shares shows tags and answers: never as markup.
    Component.onCompleted: ToolTip.toolTip.contentItem.textFormat = Text.PlainText

    // Files dropped anywhere on the window; it lies under the content, so a
    // song's cover takes the drops made on it. A drop is taken as a copy,
    // whatever the source proposes: a source told "moved" may remove its file.
    DropArea {
        anchors.fill: parent
        onEntered: (drag) => {
            root.viewState.dragEntered(drag.urls)
            drag.accept(Qt.CopyAction)
        }
        onPositionChanged: (drag) => drag.accept(Qt.CopyAction)
        onExited: root.viewState.dropTargeted = false
        onDropped: (drop) => {
            if (root.viewState.dropOnWindow(drop.urls)) drop.accept(Qt.CopyAction)
            else drop.accepted = false
        }
    }

    Column {
        id: top
        width: parent.width
        HeaderBar {
            objectName: "headerBar"
            width: parent.width
            actions: root.actions
            chrome: root.chrome
            musicShown: root.menus.musicCommandsShown
        }
        WarningStrip {
            objectName: "warningStrip"
            width: parent.width
            visible: root.chrome.warningShown
            text: root.chrome.warningText
        }
        ProgressStrip {
            objectName: "progressStrip"
            width: parent.width
            visible: root.chrome.progressShown
            chrome: root.chrome
        }
        FilterTabStrip {
            objectName: "tabStrip"
            width: parent.width
            chrome: root.chrome
            viewState: root.viewState
            actions: root.actions
        }
    }

    Rectangle {
        id: listArea
        anchors.top: top.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: legend.top
        color: ReviewColors.panel

        // The hidden layer that holds the keyboard focus and hands keys on.
        Item {
            id: focusLayer
            objectName: "focusLayer"
            anchors.fill: parent
            focus: true
            Accessible.ignored: true
            Keys.onPressed: (event) => { event.accepted = root.viewState.handleKey(event.key, event.modifiers, event.text) }
            Component.onCompleted: { forceActiveFocus(); root.viewState.listCameOnScreen() }
        }
        ListView {
            id: list
            objectName: "list"
            anchors.fill: parent
            model: root.rows
            reuseItems: true
            clip: true
            focus: false
            keyNavigationEnabled: false
            boundsBehavior: Flickable.StopAtBounds
            topMargin: 6
            bottomMargin: 6
            visible: !root.viewState.listEmpty
            Accessible.role: Accessible.List
            Accessible.name: "Songs"
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
            delegate: ReviewRowDelegate {
                viewState: root.viewState
                actions: root.actions
                menus: root.menus
                host: root.host
            }
        }
        ListEmptyState {
            objectName: "emptyState"
            visible: root.viewState.listEmpty
            anchors.horizontalCenter: parent.horizontalCenter
            room: listArea.height
            tab: root.viewState.activeTab
        }
        Connections {
            target: root.viewState
            // The keyboard's context menu opens at the selected row, beside
            // its cover; at the list's corner when the row is not listed.
            function onContextMenuRequested(id) {
                let at = listArea.mapToItem(null, 24, 24)
                const row = root.rows.rowOfDisplay(id)
                if (row >= 0) {
                    list.positionViewAtIndex(row, ListView.Contain)
                    list.forceLayout()
                    const line = list.itemAtIndex(row)
                    if (line) at = line.mapToItem(null, 64, line.height / 2)
                }
                root.menus.showContextMenu(id, at.x, at.y)
            }
        }
        Connections {
            target: root.rows
            function onScrollToRow(row) {
                // A second pass lands exactly after the layout settles.
                list.positionViewAtIndex(row, ListView.Contain)
                list.forceLayout()
                list.positionViewAtIndex(row, ListView.Contain)
            }
        }
    }

    KeyboardHintBar {
        id: legend
        objectName: "legendBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        text: root.viewState.legendText
        spoken: root.viewState.legendSpoken
    }

    Rectangle {
        objectName: "dropOutline"
        anchors.fill: parent
        anchors.margins: 6
        visible: root.viewState.dropTargeted
        radius: 10
        color: "transparent"
        border.width: 2
        border.color: ReviewColors.accent
    }
}
