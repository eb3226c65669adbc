#pragma once

// Internal to the imaging module: this header includes Qt and must not be
// included from outside src/core/imaging.

#include <QImage>
#include <cstdint>
#include <optional>

#include "imaging/image_properties.h"
#include "support/bytes.h"

namespace orv::Imaging::detail {

// Every decode refuses images whose pixels would take more than this.
constexpr int allocationLimitMegabytes = 512;

// True when the bytes start like a HEIF or HEIC file (ISO base media file
// with a HEIF brand).
bool looksLikeHeif(const Bytes& data);

std::optional<ImageProperties> readProperties(const Bytes& data);

// The first image, decoded, turned upright and, when `maxPixelSize` is given,
// scaled down so its longer side is at most that size. None on any failure.
std::optional<QImage> decodeUpright(const Bytes& data, std::optional<std::int64_t> maxPixelSize);

// The EXIF orientation (1 to 8) in the eXIf chunk of a PNG, when there is one.
std::optional<int> pngExifOrientation(const Bytes& data);

// `image` with EXIF `orientation` applied (1 and unknown values: unchanged).
QImage applyOrientation(const QImage& image, int orientation);

// The size that keeps the aspect ratio of `width` by `height` with the longer
// side at most `maxPixelSize` (never larger than the input); at least 1 by 1.
QSize fittedSize(std::int64_t width, std::int64_t height, std::int64_t maxPixelSize);

}  // namespace orv::Imaging::detail
