#include "views/thumbnail_provider.h"

#include "views/thumbnail_store.h"

namespace orv {

ThumbnailProvider::ThumbnailProvider(ThumbnailStore& store)
    : QQuickImageProvider(QQuickImageProvider::Image,
                          QQmlImageProviderBase::ForceAsynchronousImageLoading),
      store_(store) {}

QImage ThumbnailProvider::requestImage(const QString& id, QSize* size, const QSize&) {
  QImage image = store_.image(id.toStdString());
  if (size) *size = image.size();
  return image;
}

}  // namespace orv
