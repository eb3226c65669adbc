#pragma once

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <optional>
#include <string>
#include <vector>

class QWidget;

// The main window's frame: the size rule that keeps a restored frame on its
// screen, and the text the frame is saved as in the settings.
namespace orv::WindowFrame {

// The setting that holds the main window's frame.
inline constexpr const char* autosaveName = "OrvellionMainWindow";

// The frame a window of `frame` should take on a screen whose free area is
// `available`: absent when it fits (at most 90 % of the free area and at most
// 1280 × 860); otherwise each side cut to that limit, centred in the free
// area. Never enlarges.
std::optional<QRectF> saneFrame(const QRectF& frame, const QRectF& available);

// Where a saved frame goes on the screens there are now (their free areas,
// the primary one first): absent when it still lies on one (at least
// `visible` × `visible` of it on a single screen); otherwise the top-left
// corner that centres it on the primary screen. A screen taken away since
// the frame was saved would otherwise leave the window where no one sees it.
std::optional<QPoint> placeOnScreens(const QRect& frame, const std::vector<QRect>& screens,
                                     int visible = 50);

// Shrinks `window` by the rule above on the part of its screen (or the
// primary screen) a window may take, and centres it there where the window
// system tells that part; a window without a screen keeps its frame.
void clampToSaneSize(QWidget& window);

// "x y width height" in whole pixels, and back; absent for a text that is not
// four numbers with a positive size.
std::string frameText(const QRect& frame);
std::optional<QRect> parseFrameText(const std::string& text);

}  // namespace orv::WindowFrame
