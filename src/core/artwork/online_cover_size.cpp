/*
 * Reads a picture's measures first and re-encodes it only when it exceeds a limit.
 */
#include "artwork/online_cover_size.h"

#include <algorithm>

#include "imaging/image_properties.h"
#include "imaging/image_render.h"

namespace orv::OnlineCoverSize {

std::optional<Shrunk> shrunk(const Bytes& data) {
  const auto properties = Imaging::properties(data);
  if (!properties || properties->pixelWidth <= 0 || properties->pixelHeight <= 0) {
    return std::nullopt;
  }
  const std::int64_t longest = std::max(properties->pixelWidth, properties->pixelHeight);
  if (longest <= maximumSide && data.size() <= maximumBytes) return std::nullopt;

  Imaging::EncodeOptions options;
  options.format = Imaging::ImageFormat::jpeg;
  options.quality = jpegQuality;
  options.background = 0xFFFFFF;
  // The smaller of the two sides keeps a picture from being enlarged: one of 800 by 600 that is
  // over the byte limit is asked for at 800, one of 3000 by 2000 at 1500.
  auto encoded = Imaging::renderUpright(data, std::min(longest, maximumSide), options);
  if (!encoded || encoded->data.empty() || encoded->data.size() >= data.size()) {
    return std::nullopt;
  }
  return Shrunk{encoded->data, encoded->width, encoded->height};
}

}  // namespace orv::OnlineCoverSize
