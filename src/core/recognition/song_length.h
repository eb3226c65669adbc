#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

// The pieces of the header-length readers shared by every container: the
// byte reader they are handed, where MP3 audio begins and ends, checked
// arithmetic and the test of a length against the file's size. Nothing here
// throws: bytes that make no sense give no answer.
namespace orv::SongLength {

// Reads up to `count` bytes at `offset` of the file; fewer at its end, none
// for a negative offset or a failed read.
using ByteRead = std::function<std::vector<std::uint8_t>(std::int64_t offset, std::int64_t count)>;

// The little-endian 32-bit word at `offset`; absent when it is not all there.
std::optional<std::uint32_t> littleEndian(std::span<const std::uint8_t> bytes, std::int64_t offset);

// The offset of the first byte after all leading ID3v2 tags (0 without one).
std::int64_t id3v2End(const ByteRead& read);

// Bytes of an APE tag at the end of `tail` (the last bytes of the file, up to
// 160), an ID3v1 tag after it included; 0 without an APE tag.
std::int64_t trailingAPEBytes(std::span<const std::uint8_t> tail);

// A header length is believed only when the file is big enough to play that
// long at 1 kbit/s: no MPEG or AAC stream of real sound comes near such a low
// rate, while a damaged or unfinished header easily claims hours.
bool plausible(std::int64_t milliseconds, std::int64_t fileSize);

// a × b and a + b, absent when the result does not fit in 64 bits.
std::optional<std::int64_t> product(std::int64_t a, std::int64_t b);
std::optional<std::int64_t> sum(std::int64_t a, std::int64_t b);

}  // namespace orv::SongLength
