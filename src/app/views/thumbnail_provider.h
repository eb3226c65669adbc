#pragma once

#include <QQuickImageProvider>

namespace orv {

class ThumbnailStore;

// Hands the rows' covers to QML as "image://thumb/<name>", decoded on the
// engine's loader thread from the store.
class ThumbnailProvider : public QQuickImageProvider {
 public:
  explicit ThumbnailProvider(ThumbnailStore& store);
  QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

 private:
  ThumbnailStore& store_;
};

}  // namespace orv
