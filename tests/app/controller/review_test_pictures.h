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

}  // namespace orv::test
