#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "tagging/mpeg_frame_header.h"

// The playing time of an MP3 from the bytes at the start of its audio: from
// the first frame's Xing, Info or VBRI tag (less the encoder delay and
// padding of a LAME, Lavc or Lavf tag), or else from the bit rate of the
// first two agreeing frame headers.
namespace orv::MP3Length {

// How many bytes the readers look at from the start of the audio: the 65,536
// bytes searched for the first frame and 8,192 more for the frame after it.
inline constexpr std::int64_t bytesToRead = 73728;

// The big-endian word at `offset` (see MPEGFrameHeader::at).
std::optional<std::uint32_t> word(std::span<const std::uint8_t> bytes, std::int64_t offset);

// What the first frame's Xing, Info or VBRI tag says (all 0 without one).
struct InfoTag {
  std::int64_t frames = 0;
  std::int64_t bytes = 0;    // of the audio, the tag's own frame included
  std::int64_t delay = 0;    // encoder delay in samples
  std::int64_t padding = 0;  // samples added at the end
  std::int64_t end = 0;      // offset after the Xing fields (0 without a Xing tag)
  bool vbri = false;         // the counts come from a VBRI tag
};
// The tag in the first frame, whose header is `first`.
InfoTag infoTag(std::span<const std::uint8_t> bytes, const MPEGFrameHeader& first);

// `bytes`: up to `bytesToRead` bytes read from the file offset `start` (where
// the audio begins); `fileSize`: the file size less any trailing APE tag.
// The answer may be 0 or below for a tag whose padding outweighs its frames.
std::optional<std::int64_t> milliseconds(std::span<const std::uint8_t> bytes, std::int64_t start,
                                         std::int64_t fileSize);

}  // namespace orv::MP3Length
