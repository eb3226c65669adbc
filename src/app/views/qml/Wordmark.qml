import QtQuick
import Review

// The product name: "Orve" light with an outline, "llion" in the light
// accent, in a bold italic face.
Row {
    id: mark
    property real size: 28
    spacing: 0
    Accessible.role: Accessible.StaticText
    Accessible.name: "Orvellion"
    Text {
        text: "Orve"
        textFormat: Text.PlainText
        font: ReviewFonts.font(mark.size, 700, true, false, -0.06 * mark.size)
        color: ReviewColors.wordmarkLight
        style: Text.Outline
        styleColor: ReviewColors.accentHi
        Accessible.ignored: true
    }
    Text {
        text: "llion"
        textFormat: Text.PlainText
        font: ReviewFonts.font(mark.size, 700, true, false, -0.06 * mark.size)
        color: ReviewColors.accentHi
        Accessible.ignored: true
    }
}
