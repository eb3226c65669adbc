#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "tagging/id3/id3v2_tag.h"

// The one chunk walk over WAV (RIFF, little-endian sizes) and AIFF (FORM,
// big-endian sizes) files, so every reader and writer of the ID3 chunk agrees
// on where it lies.
namespace orv::RiffChunks {

// The data of the first chunk named "ID3 " or "id3 ". A chunk that claims more
// bytes than the file holds is cut to the file's end. After a chunk that
// ends at an odd position (one of odd size, or one placed after a missing pad
// byte) the pad byte is skipped when it is 0x00 or when a chunk plausibly
// starts right after it; when a chunk plausibly starts only at the odd end,
// the writer left the pad byte out. The walk stops (none) at a name that is
// not four bytes in 0x20 to 0x7F, or when fewer than 8 bytes remain.
std::optional<ID3v2::Range> id3ChunkData(std::span<const std::uint8_t> file, AudioFormat format);

// How a WAV or AIFF file's chunks lie, walked as `id3ChunkData` walks them
// but without cutting a chunk that claims more than the file holds.
struct Layout {
  // "RIFF" with the form type "WAVE", or "FORM" with "AIFF" or "AIFC".
  bool container = false;
  // A whole "fmt " chunk of at least 16 bytes (WAV) or "COMM" chunk of at
  // least 18 bytes (AIFF), before any chunk that does not fit.
  bool formatChunk = false;
  // Every chunk has a valid name and lies inside the file, and the last one
  // ends where the file ends (a final pad byte may be missing): a writer
  // that rewrites the chunk list and the container size keeps every chunk.
  bool fits = false;
};
Layout layout(std::span<const std::uint8_t> file, AudioFormat format);

}  // namespace orv::RiffChunks
