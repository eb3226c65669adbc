#pragma once

#include <cstdint>
#include <optional>

#include "support/bytes.h"

namespace orv::Imaging {

enum class ImageFormat { jpeg, png };

struct EncodeOptions {
  ImageFormat format = ImageFormat::jpeg;
  // Lossy compression quality from 0 to 1 (JPEG only).
  double quality = 0.9;
  // Colour (0xRRGGBB) laid under transparent areas before encoding; none
  // keeps the alpha channel where the format has one.
  std::optional<std::uint32_t> background;
};

struct EncodedImage {
  Bytes data;
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// Decodes the first image, turns it upright by its orientation, scales it
// down so that its longer side is at most `maxPixelSize` (never up; none
// keeps the size) and encodes it. None when any step fails.
std::optional<EncodedImage> renderUpright(const Bytes& data,
                                          std::optional<std::int64_t> maxPixelSize,
                                          const EncodeOptions& options);

// The picture again in another encoding, upright, at its own size.
inline std::optional<EncodedImage> reencode(const Bytes& data, const EncodeOptions& options) {
  return renderUpright(data, std::nullopt, options);
}

// Quality 0.9 in the encoder's 0-100 scale (90); out-of-range values clamp.
int encoderQuality(double quality);

}  // namespace orv::Imaging
