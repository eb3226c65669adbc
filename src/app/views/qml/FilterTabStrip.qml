import QtQuick
import Review

// The four tabs with their counts, and the apply-all command.
Rectangle {
    id: strip
    required property ReviewChrome chrome
    required property ReviewViewState viewState
    required property ReviewActions actions
    height: 54
    color: ReviewColors.page
    Row {
        anchors.left: parent.left
        anchors.leftMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        // One chip per tab, made once: a push changes their texts only. (The
        // list itself as the model would make every chip anew at each push,
        // and draw the window twice for it.)
        Repeater {
            model: strip.chrome.chips.length
            TabChip {
                required property int index
                readonly property var tab: strip.chrome.chips[index]
                objectName: "chip" + index
                label: tab.label
                count: tab.count
                selected: tab.selected
                tip: tab.tooltip
                onClicked: strip.viewState.selectTab(index)
            }
        }
    }
    PillButton {
        objectName: "applyAll"
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        title: strip.chrome.applyAllTitle
        primary: true
        pillEnabled: strip.chrome.applyAllEnabled
        tip: strip.chrome.applyAllTooltip
        onClicked: strip.actions.applyAllConfident()
    }
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: ReviewColors.tabRule }
}
