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
        Repeater {
            model: strip.chrome.chips
            TabChip {
                required property var modelData
                required property int index
                objectName: "chip" + index
                label: modelData.label
                count: modelData.count
                selected: modelData.selected
                tip: modelData.tooltip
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
