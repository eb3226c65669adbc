#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/tag_set.h"

// The byte-level ground shared by the ID3 readers and repairs: the ID3v2 header
// and frame layouts of versions 2.2 to 2.4, the integer codings, undoing
// unsynchronisation, text decoding and where the tag lies in an MP3, WAV or
// AIFF file. Nothing here throws or performs input or output: input that is
// not fully understood gives no result.
namespace orv::ID3v2 {

// A byte range inside a buffer. All offset and size arithmetic of the ID3 code
// is done in 64 bits and checked (see `end` and `fits`).
struct Range {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  friend bool operator==(const Range&, const Range&) = default;
};

// a + b, or none when the sum does not fit in 64 bits.
std::optional<std::uint64_t> checkedAdd(std::uint64_t a, std::uint64_t b);
// True when [offset, offset + length) lies inside a buffer of `total` bytes.
bool fits(std::uint64_t offset, std::uint64_t length, std::uint64_t total);
// The bytes [offset, offset + length) of `bytes`, or none when they are not all there.
std::optional<std::span<const std::uint8_t>> slice(std::span<const std::uint8_t> bytes,
                                                   std::uint64_t offset, std::uint64_t length);

// Integer codings. The readers expect the bytes to be there (check with `fits`).
std::uint32_t synchsafe(std::span<const std::uint8_t> bytes, std::size_t at);
std::uint32_t plain32(std::span<const std::uint8_t> bytes, std::size_t at);
std::uint32_t plain24(std::span<const std::uint8_t> bytes, std::size_t at);
// Values of 2^28 or more cannot be written synchsafe; the high bits are dropped.
std::array<std::uint8_t, 4> synchsafeBytes(std::uint32_t value);
std::array<std::uint8_t, 4> plain32Bytes(std::uint32_t value);

// Undoes unsynchronisation: every 0x00 that follows a 0xFF is dropped.
std::vector<std::uint8_t> resynchronised(std::span<const std::uint8_t> bytes);

// Every byte an ASCII capital letter or digit.
bool isValidFrameID(std::span<const std::uint8_t> id);

inline constexpr std::uint8_t tagFlagUnsynchronisation = 0x80;
inline constexpr std::uint8_t tagFlagExtendedHeader = 0x40;

// The 10-byte tag header.
struct Header {
  int majorVersion = 0;  // 2, 3 or 4
  int revision = 0;
  std::uint8_t flags = 0;
  std::uint32_t size = 0;  // bytes after the header
};

// The header of a tag that begins at byte 0 of `tag`: "ID3", a major version
// of 2, 3 or 4, a size above 0 and at least size + 10 bytes present.
std::optional<Header> header(std::span<const std::uint8_t> tag);

// One frame of a frame list. `offset` is where its header starts inside the
// walked area; `data` the frame data exactly as stored.
struct Frame {
  std::string id;
  std::uint64_t offset = 0;
  std::uint64_t headerLength = 0;
  std::uint8_t statusFlags = 0;
  std::uint8_t formatFlags = 0;
  std::span<const std::uint8_t> data;
  std::uint64_t end() const { return offset + headerLength + data.size(); }
};

// The frames found from `start` on while a whole frame header fits into `area`;
// a zero byte where a frame id would start ends the list (the padding).
// `complete` is false when the walk stopped at an invalid frame id or at a
// frame whose data runs past the area: `frames` then holds the frames before it.
struct FrameWalk {
  std::vector<Frame> frames;
  bool complete = true;
};
FrameWalk frames(std::span<const std::uint8_t> area, int majorVersion, std::uint64_t start = 0);

// Where the first frame starts inside the body of a tag of this header: after
// the extended header when the flag is set. None when the extended header
// cannot be read, and for version 2.2 with its compression flag set.
std::optional<std::uint64_t> firstFrameOffset(const Header& header,
                                              std::span<const std::uint8_t> body);

// A frame's data with its format flags undone (grouping byte, data length
// indicator, per-frame and tag-wide unsynchronisation), or none for a
// compressed or encrypted frame. Version 2.2 frames carry no flags.
std::optional<std::vector<std::uint8_t>> unwrapped(const Frame& frame, int majorVersion,
                                                   bool tagUnsynchronised);

// Text of an encoded text body: encoding 0 ISO-8859-1, 1 UTF-16 with a
// byte-order mark (big-endian without one), 2 UTF-16 big-endian, 3 UTF-8.
// None for another encoding or text that does not decode strictly.
std::optional<std::u32string> decodeText(std::span<const std::uint8_t> text, std::uint8_t encoding);

// Where the ID3v2 tag lies in a file's contents (header included): at byte 0
// of an MP3 file, in the "ID3 " or "id3 " chunk of a WAV (RIFF) or AIFF (FORM)
// file. None for other formats, a missing or truncated tag.
std::optional<Range> locate(std::span<const std::uint8_t> file, AudioFormat format);

}  // namespace orv::ID3v2
