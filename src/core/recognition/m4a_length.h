#pragma once

#include <cstdint>
#include <optional>
#include <span>

// The playing time of an MP4 (M4A) file from its "moov" box: the first sound
// track's media duration, or the segment of a single-entry edit list.
namespace orv::M4ALength {

// The time scale of an "mvhd" or "mdhd" payload.
std::optional<std::uint32_t> timescale(std::span<const std::uint8_t> payload);
// The duration of an "mdhd" payload; absent when it is all ones, which
// writers of fragmented and unfinished files put for "unknown".
std::optional<std::uint64_t> duration(std::span<const std::uint8_t> mdhd);
// The segment duration of an "elst" payload with exactly one entry that is no
// empty edit; a duration of all ones ("unknown") gives absent as well.
std::optional<std::int64_t> singleSegment(std::span<const std::uint8_t> elst);

std::optional<std::int64_t> milliseconds(std::span<const std::uint8_t> moov);

}  // namespace orv::M4ALength
