#pragma once

#include <QQuickImageProvider>

namespace orv {

class ThumbnailStore;

// Hands the rows' covers to QML as "image://thumb/<name>", decoded on the
// engine's loader thread from the store. "image://thumb/<name>?round=R/S"
// is the cover as a thumbnail of S points with corners of radius R shows
// it: the middle square, its corners cut round (transparent), so that the
// picture itself has the thumbnail's rounded corners on every renderer.
class ThumbnailProvider : public QQuickImageProvider {
 public:
  explicit ThumbnailProvider(ThumbnailStore& store);
  QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

  // The middle square of `image` with its corners rounded by `radius` parts
  // of its side.
  static QImage roundedSquare(const QImage& image, double radius);

 private:
  ThumbnailStore& store_;
};

}  // namespace orv
