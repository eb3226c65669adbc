#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

#include "model/artwork.h"
#include "support/bytes.h"

// Cover pictures drawn at test time. `coverA` at any size looks like itself
// (a red field with a white disc); `coverB` looks different from it in both
// colour and shape (a green field with a black left half).
namespace orv::test {

inline Bytes pngBytes(const QImage& image) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return Bytes(out.constData(), static_cast<std::size_t>(out.size()));
}

inline Artwork coverA(int side, Artwork::PictureType type = Artwork::PictureType::frontCover) {
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(QColor(200, 20, 30));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::white);
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QRectF(side * 0.3, side * 0.3, side * 0.4, side * 0.4));
  painter.end();
  return Artwork(pngBytes(image), type);
}

inline Artwork coverB(int side, Artwork::PictureType type = Artwork::PictureType::frontCover) {
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(QColor(20, 190, 60));
  QPainter painter(&image);
  painter.fillRect(QRectF(0, 0, side * 0.5, side), Qt::black);
  painter.end();
  return Artwork(pngBytes(image), type);
}

// `coverA` with grain on every pixel, so that it compresses badly: a large
// picture of it is worth shrinking.
inline Artwork grainyCoverA(int side) {
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(QColor(200, 20, 30));
  QPainter painter(&image);
  painter.setBrush(Qt::white);
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QRectF(side * 0.3, side * 0.3, side * 0.4, side * 0.4));
  painter.end();
  unsigned seed = 7;
  for (int y = 0; y < side; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < side; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int d = static_cast<int>((seed >> 16) % 41) - 20;
      const QRgb p = line[x];
      line[x] = qRgb(qBound(0, qRed(p) + d, 255), qBound(0, qGreen(p) + d, 255),
                     qBound(0, qBlue(p) + d, 255));
    }
  }
  return Artwork(pngBytes(image), Artwork::PictureType::frontCover);
}

}  // namespace orv::test
