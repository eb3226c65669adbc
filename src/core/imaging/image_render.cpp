/*
 * Turns encoded image bytes into a fresh JPEG or PNG held in memory. The upright, scaled image
 * comes from decodeUpright, is flattened onto a background if one is given, and then goes through
 * QImageWriter. A failing step ends the call with nullopt, so callers get a complete result or
 * none.
 */
#include "imaging/image_render.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "imaging/image_decoding.h"

namespace orv::Imaging {

int encoderQuality(double quality) {
  if (!(quality >= 0.0)) return 0;  // NaN too
  // Rounds because a plain cast truncates: 0.29 * 100.0 lands just under 29 and would become 28.
  return static_cast<int>(std::lround(std::min(quality, 1.0) * 100.0));
}

std::optional<EncodedImage> renderUpright(const Bytes& data,
                                          std::optional<std::int64_t> maxPixelSize,
                                          const EncodeOptions& options) {
  auto decoded = detail::decodeUpright(data, maxPixelSize);
  if (!decoded) return std::nullopt;
  QImage image = std::move(*decoded);
  if (options.background) {
    QImage flat(image.size(), QImage::Format_RGB32);
    if (flat.isNull()) return std::nullopt;
    flat.fill(QColor(static_cast<int>((*options.background >> 16) & 0xFF),
                     static_cast<int>((*options.background >> 8) & 0xFF),
                     static_cast<int>(*options.background & 0xFF)));
    {
      // The inner block ends the painter before `flat` is moved from; an image must not change
      // hands while being painted on.
      QPainter painter(&flat);
      painter.drawImage(0, 0, image);
    }
    image = std::move(flat);
  } else if (options.format == ImageFormat::jpeg) {
    // JPEG stores no alpha, so the pixels go to an opaque format first.
    image = image.convertToFormat(QImage::Format_RGB32);
  }
  if (image.isNull()) return std::nullopt;

  QByteArray out;
  QBuffer buffer(&out);
  if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
  QImageWriter writer(&buffer, options.format == ImageFormat::jpeg ? "jpeg" : "png");
  if (options.format == ImageFormat::jpeg) writer.setQuality(encoderQuality(options.quality));
  if (!writer.write(image)) return std::nullopt;
  buffer.close();
  if (out.isEmpty()) return std::nullopt;
  EncodedImage result;
  result.data = Bytes(out.constData(), static_cast<std::size_t>(out.size()));
  result.width = image.width();
  result.height = image.height();
  return result;
}

}  // namespace orv::Imaging
