#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "support/bytes.h"

// The size limit of covers from the network and of album covers copied to
// the songs of a group: a picture over 1500 pixels on its longest side or over
// 2,000,000 bytes is stored as a JPEG of at most 1500 pixels.
namespace orv::OnlineCoverSize {

inline constexpr std::int64_t maximumSide = 1500;
inline constexpr std::size_t maximumBytes = 2000000;
inline constexpr double jpegQuality = 0.9;

struct Shrunk {
  Bytes data;  // JPEG
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// The picture upright as a JPEG of quality 0.9 at most 1500 pixels on its
// longest side, transparent areas white. Absent when the size cannot be
// read, when no limit is exceeded, when re-encoding fails, or when the JPEG is
// not smaller than the input: the caller then keeps its bytes.
std::optional<Shrunk> shrunk(const Bytes& data);

}  // namespace orv::OnlineCoverSize
