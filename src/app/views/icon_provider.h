#pragma once

#include <QQuickImageProvider>

namespace orv {

// The symbols of the review window as "image://icon/<name>/<RRGGBB>": the
// desktop's icon theme (its symbolic icon, drawn in the given colour) when it
// has one, else a small glyph drawn here. Names: note, notelist, check,
// checkcircle, checkcirclefill, chevron, warning, pencil, appicon.
class IconProvider : public QQuickImageProvider {
 public:
  IconProvider();
  QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

  // The glyph drawn here, `side` pixels square.
  static QImage drawn(const QString& name, const QColor& color, int side);
};

}  // namespace orv
