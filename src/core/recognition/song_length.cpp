/*
 * Finds where tags end and audio begins in a file's bytes, and does the checked arithmetic that
 * length readers need. Sizes read from tags are only computed here; callers must still hold them
 * against the file's size.
 */
#include "recognition/song_length.h"

#include <cstring>

namespace orv::SongLength {

std::optional<std::uint32_t> littleEndian(std::span<const std::uint8_t> bytes,
                                          std::int64_t offset) {
  // The size is tested before 4 is subtracted, since the unsigned difference would otherwise wrap
  // to a huge number.
  if (offset < 0 || bytes.size() < 4 || static_cast<std::uint64_t>(offset) > bytes.size() - 4) {
    return std::nullopt;
  }
  const auto* p = bytes.data() + offset;
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

std::int64_t id3v2End(const ByteRead& read) {
  std::int64_t p = 0;
  for (;;) {
    const std::vector<std::uint8_t> h = read(p, 10);
    if (h.size() != 10 || std::memcmp(h.data(), "ID3", 3) != 0 || h[3] == 0xFF || h[4] == 0xFF ||
        h[6] >= 0x80 || h[7] >= 0x80 || h[8] >= 0x80 || h[9] >= 0x80) {
      return p;
    }
    // Each size byte carries seven bits, so 0, 0, 2, 1 means 257, and the next tag is looked for
    // 267 bytes on.
    const std::int64_t size = (std::int64_t{h[6]} << 21) | (std::int64_t{h[7]} << 14) |
                              (std::int64_t{h[8]} << 7) | std::int64_t{h[9]};
    const std::int64_t footer = (h[3] == 4 && (h[5] & 0x10)) ? 10 : 0;
    p += 10 + size + footer;
  }
}

namespace {

// The bytes of the APE tag whose footer ends at `end`, or none.
std::optional<std::int64_t> footer(std::span<const std::uint8_t> tail, std::int64_t end) {
  if (end < 32 || static_cast<std::uint64_t>(end) > tail.size() ||
      std::memcmp(tail.data() + end - 32, "APETAGEX", 8) != 0) {
    return std::nullopt;
  }
  // The stored size counts the items and the footer but not the optional 32-byte header, which the
  // top flag bit announces. Both words lie within the 32 bytes checked above, so they are present.
  const std::int64_t size = *littleEndian(tail, end - 20);
  const std::uint32_t flags = *littleEndian(tail, end - 12);
  return size + ((flags & 0x80000000u) ? 32 : 0);
}

}  // namespace

std::int64_t trailingAPEBytes(std::span<const std::uint8_t> tail) {
  const auto n = static_cast<std::int64_t>(tail.size());
  if (n >= 128 && std::memcmp(tail.data() + n - 128, "TAG", 3) == 0) {
    // The APE footer sits just before the 128-byte ID3v1 tag; without one there, the very end is
    // tried.
    if (const auto bytes = footer(tail, n - 128)) return *bytes + 128;
  }
  return footer(tail, n).value_or(0);
}

bool plausible(std::int64_t milliseconds, std::int64_t fileSize) {
  // 1 kbit/s is 125 bytes a second: one byte plays at most 8 ms.
  const auto longest = product(fileSize, 8);
  // A limit too large for 64 bits cannot be exceeded, so the length passes. A file of 1,000 bytes
  // allows 8,000 ms.
  return !longest || milliseconds <= *longest;
}

std::optional<std::int64_t> product(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_mul_overflow(a, b, &out)) return std::nullopt;
  return out;
}

std::optional<std::int64_t> sum(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out)) return std::nullopt;
  return out;
}

}  // namespace orv::SongLength
