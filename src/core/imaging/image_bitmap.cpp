/*
 * Moves pictures between Qt's images and plain Bitmaps whose rows lie end to end without padding.
 * Decoding and resizing are done on QImage, and `toBitmap` is the way out for both public
 * functions. A failed conversion shows as an empty Bitmap, which `uprightBitmap` turns into
 * nullopt and `stretched` returns as it is.
 */
#include "imaging/image_bitmap.h"

#include <QImage>
#include <QPainter>
#include <cstring>

#include "imaging/image_decoding.h"

namespace orv::Imaging {
namespace {

std::size_t bytesPerPixel(Bitmap::Layout layout) {
  switch (layout) {
    case Bitmap::Layout::rgba:
      return 4;
    case Bitmap::Layout::rgb:
      return 3;
    case Bitmap::Layout::grey:
      return 1;
  }
  return 4;
}

QImage::Format qtFormat(Bitmap::Layout layout) {
  switch (layout) {
    case Bitmap::Layout::rgba:
      return QImage::Format_RGBA8888;
    case Bitmap::Layout::rgb:
      return QImage::Format_RGB888;
    case Bitmap::Layout::grey:
      return QImage::Format_Grayscale8;
  }
  return QImage::Format_RGBA8888;
}

// Copies row by row because QImage pads its scan lines to four bytes: three rgb pixels fill 9
// bytes of a 12-byte line, and only those 9 are kept.
Bitmap toBitmap(const QImage& image, Bitmap::Layout layout) {
  const QImage converted = image.convertToFormat(qtFormat(layout));
  Bitmap b;
  if (converted.isNull()) return b;
  b.width = converted.width();
  b.height = converted.height();
  b.layout = layout;
  const std::size_t row = static_cast<std::size_t>(b.width) * bytesPerPixel(layout);
  b.pixels.resize(row * static_cast<std::size_t>(b.height));
  for (int y = 0; y < converted.height(); ++y) {
    std::memcpy(b.pixels.data() + row * static_cast<std::size_t>(y), converted.constScanLine(y),
                row);
  }
  return b;
}

}  // namespace

std::optional<Bitmap> uprightBitmap(const Bytes& data, std::int64_t maxPixelSize) {
  auto image = detail::decodeUpright(data, maxPixelSize);
  if (!image) return std::nullopt;
  Bitmap b = toBitmap(*image, Bitmap::Layout::rgba);
  if (b.pixels.empty()) return std::nullopt;
  return b;
}

Bitmap stretched(const Bitmap& bitmap, std::int64_t width, std::int64_t height,
                 Bitmap::Layout layout) {
  // The buffer must have exactly this size, as the QImage below reads it without knowing its end:
  // 3 by 2 in rgb needs 18 bytes.
  const std::size_t expected = static_cast<std::size_t>(bitmap.width) *
                               static_cast<std::size_t>(bitmap.height) *
                               bytesPerPixel(bitmap.layout);
  if (bitmap.width <= 0 || bitmap.height <= 0 || width <= 0 || height <= 0 ||
      bitmap.pixels.size() != expected) {
    return Bitmap{0, 0, layout, {}};
  }
  // This view borrows the pixels, so `bitmap` must outlive it. The line length is passed because
  // Qt otherwise assumes lines padded to four bytes.
  const QImage source(
      bitmap.pixels.data(), static_cast<int>(bitmap.width), static_cast<int>(bitmap.height),
      static_cast<qsizetype>(bitmap.width * bytesPerPixel(bitmap.layout)), qtFormat(bitmap.layout));
  // Lay the picture over black first, as drawing into a bitmap without alpha
  // does, then scale by area so that every source pixel counts.
  QImage flat(source.size(), QImage::Format_RGB32);
  flat.fill(Qt::black);
  {
    // The block ends the painter before `flat` is read for scaling.
    QPainter painter(&flat);
    painter.drawImage(0, 0, source);
  }
  const QImage scaled = flat.scaled(static_cast<int>(width), static_cast<int>(height),
                                    Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return toBitmap(scaled, layout);
}

}  // namespace orv::Imaging
