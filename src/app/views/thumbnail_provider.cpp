#include "views/thumbnail_provider.h"

#include <QPainter>
#include <QPainterPath>
#include <QUrlQuery>
#include <algorithm>

#include "views/thumbnail_store.h"

namespace orv {

ThumbnailProvider::ThumbnailProvider(ThumbnailStore& store)
    : QQuickImageProvider(QQuickImageProvider::Image,
                          QQmlImageProviderBase::ForceAsynchronousImageLoading),
      store_(store) {}

QImage ThumbnailProvider::roundedSquare(const QImage& image, double radius) {
  const int side = std::min(image.width(), image.height());
  if (side <= 0) return image;
  QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(image.devicePixelRatio());
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath corners;
  const double r = std::clamp(radius, 0.0, 0.5) * side;
  corners.addRoundedRect(QRectF(0, 0, side, side), r, r);
  painter.setClipPath(corners);
  painter.drawImage(QPoint(0, 0), image,
                    QRect((image.width() - side) / 2, (image.height() - side) / 2, side, side));
  return out;
}

QImage ThumbnailProvider::requestImage(const QString& id, QSize* size, const QSize&) {
  const qsizetype query = id.indexOf(u'?');
  QImage image = store_.image(id.left(query).toStdString());
  if (query >= 0 && !image.isNull()) {
    // "R/S": a radius of R points on a thumbnail of S points.
    const QString round = QUrlQuery(id.mid(query + 1)).queryItemValue(QStringLiteral("round"));
    const double radius = round.section(u'/', 0, 0).toDouble();
    const double side = round.section(u'/', 1, 1).toDouble();
    if (radius > 0 && side > 0) image = roundedSquare(image, radius / side);
  }
  if (size) *size = image.size();
  return image;
}

}  // namespace orv
