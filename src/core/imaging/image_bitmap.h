#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "support/bytes.h"

namespace orv::Imaging {

// Plain pixels, row by row from the top, left to right within a row.
struct Bitmap {
  enum class Layout {
    rgba,  // four bytes per pixel: red, green, blue, alpha (not premultiplied)
    rgb,   // three bytes per pixel
    grey,  // one byte per pixel
  };
  std::int64_t width = 0;
  std::int64_t height = 0;
  Layout layout = Layout::rgba;
  std::vector<std::uint8_t> pixels;

  friend bool operator==(const Bitmap&, const Bitmap&) = default;
};

// The first image decoded, upright, scaled down so that its longer side is
// at most `maxPixelSize`, as RGBA pixels. None when it cannot be decoded.
std::optional<Bitmap> uprightBitmap(const Bytes& data, std::int64_t maxPixelSize);

// `bitmap` drawn stretched into `width` by `height` pixels (whatever its
// aspect ratio) with smooth scaling, in `layout`. Transparent areas are laid
// over black, as drawing into a bitmap without alpha does. An empty bitmap
// (or a size of zero) gives an empty result.
Bitmap stretched(const Bitmap& bitmap, std::int64_t width, std::int64_t height,
                 Bitmap::Layout layout);

}  // namespace orv::Imaging
