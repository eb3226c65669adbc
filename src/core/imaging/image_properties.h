#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "support/bytes.h"

namespace orv::Imaging {

// What the header of an image says, read without decoding its pixels.
struct ImageProperties {
  // Lower-case name of the format: "jpeg", "png", "gif", "heif", "tiff",
  // "bmp", "webp", ...
  std::string format;
  // Pixel size as stored, before the orientation is applied.
  std::int64_t pixelWidth = 0;
  std::int64_t pixelHeight = 0;
  // EXIF orientation (1 to 8) when the format carries one; 1 is upright.
  std::optional<int> orientation;
  bool hasAlpha = false;
  std::int64_t imageCount = 0;

  bool isUpright() const { return !orientation || *orientation == 1; }
  // True when the orientation swaps width and height (5 to 8).
  bool swapsSides() const { return orientation && *orientation >= 5 && *orientation <= 8; }
};

// The properties of the first image, or none when the bytes hold no image
// that can be read, or its size is unknown or zero.
std::optional<ImageProperties> properties(const Bytes& data);

}  // namespace orv::Imaging
