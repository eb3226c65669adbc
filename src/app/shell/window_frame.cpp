#include "shell/window_frame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <charconv>

#include "adapters/qt_window_ports.h"

namespace orv::WindowFrame {

std::optional<QRectF> saneFrame(const QRectF& frame, const QRectF& available) {
  const double maxWidth = std::min(0.9 * available.width(), 1280.0);
  const double maxHeight = std::min(0.9 * available.height(), 860.0);
  if (frame.width() <= maxWidth && frame.height() <= maxHeight) return std::nullopt;
  const double width = std::min(frame.width(), maxWidth);
  const double height = std::min(frame.height(), maxHeight);
  return QRectF(available.x() + (available.width() - width) / 2,
                available.y() + (available.height() - height) / 2, width, height);
}

std::optional<QPoint> placeOnScreens(const QRect& frame, const std::vector<QRect>& screens,
                                     int visible) {
  if (screens.empty()) return std::nullopt;
  for (const QRect& screen : screens) {
    const QRect shown = frame.intersected(screen);
    if (shown.width() >= std::min(visible, frame.width()) &&
        shown.height() >= std::min(visible, frame.height()))
      return std::nullopt;
  }
  const QRect& primary = screens.front();
  return QPoint(primary.x() + std::max(0, (primary.width() - frame.width()) / 2),
                primary.y() + std::max(0, (primary.height() - frame.height()) / 2));
}

void clampToSaneSize(QWidget& window) {
  QScreen* screen = window.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect outer = window.frameGeometry();
  const QRect inner = window.geometry();
  const QRect free = QtScreens::usableArea(*screen);
  auto sane = saneFrame(QRectF(outer), QRectF(free));
  if (!sane) return;
  // The rule measures the whole frame; the window is sized by its content,
  // and never below its minimum size.
  const int dw = outer.width() - inner.width();
  const int dh = outer.height() - inner.height();
  const QSize fitted = sane->size().toSize();
  window.resize(std::max(1, fitted.width() - dw), std::max(1, fitted.height() - dh));
  // Where the panels are is the desktop's to know: it places the window.
  if (!QtScreens::tellsWorkArea(*screen)) return;
  const QSize now = window.frameGeometry().size();
  window.move(free.x() + std::max(0, (free.width() - now.width()) / 2),
              free.y() + std::max(0, (free.height() - now.height()) / 2));
}

std::string frameText(const QRect& f) {
  return std::to_string(f.x()) + " " + std::to_string(f.y()) + " " + std::to_string(f.width()) +
         " " + std::to_string(f.height());
}

std::optional<QRect> parseFrameText(const std::string& text) {
  int values[4];
  const char* p = text.data();
  const char* end = p + text.size();
  for (int i = 0; i < 4; ++i) {
    while (p < end && *p == ' ') ++p;
    auto [next, ec] = std::from_chars(p, end, values[i]);
    if (ec != std::errc() || next == p) return std::nullopt;
    p = next;
  }
  while (p < end && *p == ' ') ++p;
  if (p != end || values[2] <= 0 || values[3] <= 0) return std::nullopt;
  return QRect(values[0], values[1], values[2], values[3]);
}

}  // namespace orv::WindowFrame
