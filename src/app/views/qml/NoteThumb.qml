import QtQuick
import QtQuick.Controls.Basic
import Review

// A song's cover, 44 points square: the new cover (with the file's own small
// in its corner when it replaces it), else the file's own, else a note on a
// tinted tile.
Item {
    id: thumb
    required property var thumb
    property real size: 44
    width: size
    height: size

    readonly property bool mainShown: main.status === Image.Ready
    readonly property bool fallbackShown: !mainShown && fallback.status === Image.Ready
    readonly property bool cornerShown: mainShown && corner.status === Image.Ready
    readonly property string tip: cornerShown ? thumb.thumb.tip
                                : mainShown ? thumb.thumb.shortTip
                                : fallbackShown ? thumb.thumb.fallbackTip : "No cover"

    Accessible.role: Accessible.Graphic
    Accessible.name: tip

    Rectangle {
        anchors.fill: parent
        visible: !thumb.mainShown && !thumb.fallbackShown
        radius: 7
        color: ReviewColors.thumbTint
        border.width: 1
        border.color: ReviewColors.hairline
        Symbol { anchors.centerIn: parent; name: "note"; side: thumb.size * 0.42; tint: ReviewColors.accent }
    }
    // The pictures come with their corners already rounded: `clip` would cut
    // them to the square only.
    Item {
        id: frame
        anchors.fill: parent
        visible: thumb.mainShown || thumb.fallbackShown
        Image {
            id: main
            anchors.fill: parent
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            cache: thumb.thumb.cached
            smooth: true
            source: thumb.thumb.main ? thumb.thumb.main + "?round=7/" + thumb.size : ""
        }
        Image {
            id: fallback
            anchors.fill: parent
            visible: !thumb.mainShown
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            cache: thumb.thumb.cached
            smooth: true
            source: thumb.thumb.fallback ? thumb.thumb.fallback + "?round=7/" + thumb.size : ""
        }
    }
    Rectangle {
        anchors.fill: parent
        visible: frame.visible
        radius: 7
        color: "transparent"
        border.width: 1
        border.color: ReviewColors.hairline
    }
    Rectangle {
        objectName: "cornerPicture"
        visible: thumb.cornerShown
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 2
        width: 22
        height: 22
        radius: 4
        color: ReviewColors.page
        Accessible.role: Accessible.Graphic
        Accessible.name: "The file's own picture - Apply replaces it with the new cover"
        Image {
            id: corner
            anchors.fill: parent
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            cache: thumb.thumb.cached
            smooth: true
            source: thumb.thumb.corner ? thumb.thumb.corner + "?round=4/22" : ""
        }
        Rectangle {
            anchors.fill: parent
            radius: 4
            color: "transparent"
            border.width: 1.5
            border.color: ReviewColors.page
        }
    }
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered
    ToolTip.text: tip
    ToolTip.delay: 600
}
