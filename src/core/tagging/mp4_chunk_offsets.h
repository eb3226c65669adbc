#pragma once

#include <cstdint>
#include <span>

// TagLib rewrites every chunk-offset table ("stco", "co64") of an MPEG-4 file
// it saves, as many entries as the table's count says, whatever the table's
// box holds: a damaged count would have it write gigabytes. The boxes are
// walked as TagLib walks them, so the check sees the tables TagLib will touch.
namespace orv::Mp4ChunkOffsets {

// Whether every chunk-offset table under the file's "moov" box holds the
// entries its count claims, inside both its box and the file.
bool fit(std::span<const std::uint8_t> file);

}  // namespace orv::Mp4ChunkOffsets
