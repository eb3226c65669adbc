/*
 * Takes an ID3v2 tag apart in stages, each working on the result of the one before. `locate` finds
 * the tag in the file and `header` reads its first 10 bytes; `firstFrameOffset` then says where in
 * the body, the bytes after that header, `frames` should begin. A frame's data goes through
 * `unwrapped` before `decodeText`, which takes the encoding as a separate argument. No state is
 * kept between calls, but each `Frame` views the caller's buffer, which must outlive it.
 */
#include "tagging/id3/id3v2_tag.h"

#include <limits>

#include "tagging/id3/riff_chunks.h"

namespace orv::ID3v2 {

std::optional<std::uint64_t> checkedAdd(std::uint64_t a, std::uint64_t b) {
  // Compares against the room left above b, because a + b itself would wrap before it could be
  // tested.
  if (a > std::numeric_limits<std::uint64_t>::max() - b) return std::nullopt;
  return a + b;
}

bool fits(std::uint64_t offset, std::uint64_t length, std::uint64_t total) {
  // The first test must come first: with an offset past the total, total - offset would wrap to a
  // huge number. Offset 8, length 5, total 10 fails as 5 > 2; an empty range at the very end fits.
  return offset <= total && length <= total - offset;
}

std::optional<std::span<const std::uint8_t>> slice(std::span<const std::uint8_t> bytes,
                                                   std::uint64_t offset, std::uint64_t length) {
  if (!fits(offset, length, bytes.size())) return std::nullopt;
  return bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

std::uint32_t synchsafe(std::span<const std::uint8_t> b, std::size_t at) {
  // Each byte carries 7 bits and its top bit is ignored: 00 00 02 01 gives 2 * 128 + 1 = 257,
  // where `plain32` gives 513.
  return (std::uint32_t{b[at]} & 0x7F) << 21 | (std::uint32_t{b[at + 1]} & 0x7F) << 14 |
         (std::uint32_t{b[at + 2]} & 0x7F) << 7 | (std::uint32_t{b[at + 3]} & 0x7F);
}

std::uint32_t plain32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
         std::uint32_t{b[at + 2]} << 8 | std::uint32_t{b[at + 3]};
}

std::uint32_t plain24(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} << 16 | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]};
}

std::array<std::uint8_t, 4> synchsafeBytes(std::uint32_t value) {
  return {static_cast<std::uint8_t>((value >> 21) & 0x7F),
          static_cast<std::uint8_t>((value >> 14) & 0x7F),
          static_cast<std::uint8_t>((value >> 7) & 0x7F), static_cast<std::uint8_t>(value & 0x7F)};
}

std::array<std::uint8_t, 4> plain32Bytes(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
          static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

std::vector<std::uint8_t> resynchronised(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out.push_back(bytes[i]);
    // Skips only the one zero after the 0xFF, so FF 00 00 becomes FF 00 and a zero that belongs to
    // the data survives.
    if (bytes[i] == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == 0x00) ++i;
  }
  return out;
}

bool isValidFrameID(std::span<const std::uint8_t> id) {
  if (id.empty()) return false;
  for (std::uint8_t c : id) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

std::optional<Header> header(std::span<const std::uint8_t> tag) {
  if (tag.size() < 10 || tag[0] != 'I' || tag[1] != 'D' || tag[2] != '3') return std::nullopt;
  Header h;
  h.majorVersion = tag[3];
  if (h.majorVersion < 2 || h.majorVersion > 4) return std::nullopt;
  h.revision = tag[4];
  h.flags = tag[5];
  h.size = synchsafe(tag, 6);
  // A tag cut short is refused here, so a caller can take `size` bytes after the header without
  // another check.
  if (h.size == 0 || !fits(10, h.size, tag.size())) return std::nullopt;
  return h;
}

FrameWalk frames(std::span<const std::uint8_t> area, int majorVersion, std::uint64_t start) {
  FrameWalk walk;
  // Version 2.2 frames have a 3-byte id and a 3-byte size and no flags; later versions have 4 and
  // 4 followed by two flag bytes.
  const std::uint64_t idLength = majorVersion == 2 ? 3 : 4;
  const std::uint64_t headerLength = majorVersion == 2 ? 6 : 10;
  std::uint64_t offset = start;
  while (fits(offset, headerLength, area.size())) {
    const auto at = static_cast<std::size_t>(offset);
    // Must come before the id check, which would take padding for an invalid id and mark the walk
    // incomplete.
    if (area[at] == 0) break;
    if (!isValidFrameID(area.subspan(at, idLength))) {
      walk.complete = false;
      break;
    }
    Frame frame;
    frame.id.assign(reinterpret_cast<const char*>(area.data() + at), idLength);
    frame.offset = offset;
    frame.headerLength = headerLength;
    std::uint64_t size = 0;
    if (majorVersion == 2) {
      size = plain24(area, at + 3);
    } else {
      // Version 2.4 stores frame sizes synchsafe, 2.3 as plain integers. The two agree below 128,
      // so a mix-up shows only on larger frames.
      size = majorVersion == 4 ? synchsafe(area, at + 4) : plain32(area, at + 4);
      frame.statusFlags = area[at + 8];
      frame.formatFlags = area[at + 9];
    }
    const auto data = slice(area, offset + headerLength, size);
    if (!data) {
      walk.complete = false;
      break;
    }
    frame.data = *data;
    walk.frames.push_back(frame);
    // Moves on by at least the header length, even for a frame without data, so the walk ends. The
    // sum cannot overflow, since the data was just found to lie inside the area.
    offset = frame.end();
  }
  return walk;
}

std::optional<std::uint64_t> firstFrameOffset(const Header& header,
                                              std::span<const std::uint8_t> body) {
  if (!(header.flags & tagFlagExtendedHeader)) return 0;
  if (header.majorVersion == 2) return std::nullopt;  // the bit means compression there
  if (body.size() < 4) return std::nullopt;
  // The 2.3 size leaves out its own four bytes, hence the 4: a stated 6 puts the first frame at
  // 10. The 2.4 size counts the whole extended header. Neither is compared with the body here;
  // `frames` finds nothing when the start lies past its area.
  if (header.majorVersion == 3) return std::uint64_t{plain32(body, 0)} + 4;
  return std::uint64_t{synchsafe(body, 0)};
}

// `tagUnsynchronised` counts only for version 2.4. For 2.2 and 2.3 the data comes back without
// resynchronisation, whatever is passed.
std::optional<std::vector<std::uint8_t>> unwrapped(const Frame& frame, int majorVersion,
                                                   bool tagUnsynchronised) {
  std::span<const std::uint8_t> data = frame.data;
  const std::uint8_t format = frame.formatFlags;
  if (majorVersion == 3) {
    // The top two bits mean compression and encryption in 2.3. With both ruled out, 0x20 or more
    // on the next line can only mean the grouping bit, whose one byte precedes the data.
    if (format >= 0x40) return std::nullopt;
    if (format >= 0x20) data = data.empty() ? data : data.subspan(1);
    return std::vector<std::uint8_t>(data.begin(), data.end());
  }
  if (majorVersion == 4) {
    if (format & (0x08 | 0x04)) return std::nullopt;
    if (format & 0x40) data = data.empty() ? data : data.subspan(1);
    // The data length indicator takes four bytes, after any grouping byte. Data too short to hold
    // it becomes empty.
    if (format & 0x01) data = data.size() < 4 ? data.subspan(data.size()) : data.subspan(4);
    if (tagUnsynchronised || (format & 0x02)) return resynchronised(data);
  }
  return std::vector<std::uint8_t>(data.begin(), data.end());
}

namespace {

std::optional<std::u32string> decodeUTF8(std::span<const std::uint8_t> b) {
  std::u32string out;
  std::size_t i = 0;
  while (i < b.size()) {
    const std::uint8_t c = b[i];
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    std::size_t extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((c & 0xE0) == 0xC0) {
      extra = 1, cp = c & 0x1F, minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, cp = c & 0x0F, minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, cp = c & 0x07, minimum = 0x10000;
    } else {
      return std::nullopt;
    }
    // Needs the lead byte and all its continuation bytes: with 2 bytes left and extra = 2, the
    // sequence is cut off.
    if (b.size() - i <= extra) return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
      const std::uint8_t cc = b[i + k];
      if ((cc & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses code points written longer than needed, beyond Unicode's range, or in the surrogate
    // range. C1 81 decodes to 0x41, below the two-byte minimum of 0x80.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

std::optional<std::u32string> decodeUTF16(std::span<const std::uint8_t> b, bool bigEndian) {
  if (b.size() % 2 != 0) return std::nullopt;
  std::u32string out;
  for (std::size_t i = 0; i < b.size(); i += 2) {
    const auto unit = [&](std::size_t at) -> char32_t {
      return bigEndian ? (char32_t{b[at]} << 8 | b[at + 1]) : (char32_t{b[at + 1]} << 8 | b[at]);
    };
    const char32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 3 >= b.size()) return std::nullopt;
      const char32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      // Joins a surrogate pair, ten bits from each half: D83D DE00 gives 0x10000 + 0xF400 + 0x200
      // = 0x1F600.
      out.push_back(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
      i += 2;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return std::nullopt;
    } else {
      out.push_back(u);
    }
  }
  return out;
}

}  // namespace

std::optional<std::u32string> decodeText(std::span<const std::uint8_t> text,
                                         std::uint8_t encoding) {
  switch (encoding) {
    case 0:
      // ISO-8859-1 byte values equal their code points, so widening each byte is the whole
      // decoding.
      return std::u32string(text.begin(), text.end());
    case 1:
      if (text.size() >= 2 && text[0] == 0xFF && text[1] == 0xFE) {
        return decodeUTF16(text.subspan(2), false);
      }
      if (text.size() >= 2 && text[0] == 0xFE && text[1] == 0xFF) {
        return decodeUTF16(text.subspan(2), true);
      }
      return decodeUTF16(text, true);
    case 2:
      return decodeUTF16(text, true);
    case 3:
      return decodeUTF8(text);
    default:
      return std::nullopt;
  }
}

// Checks the "ID3" mark and the size but not the version or an empty body, so `header` may still
// refuse a tag found here.
std::optional<Range> locate(std::span<const std::uint8_t> file, AudioFormat format) {
  Range area;
  switch (format) {
    case AudioFormat::mp3:
      area = {0, file.size()};
      break;
    case AudioFormat::wav:
    case AudioFormat::aiff: {
      const auto chunk = RiffChunks::id3ChunkData(file, format);
      if (!chunk) return std::nullopt;
      area = *chunk;
      break;
    }
    default:
      return std::nullopt;
  }
  const auto bytes = slice(file, area.offset, area.length);
  if (!bytes || bytes->size() < 10) return std::nullopt;
  const auto& b = *bytes;
  if (b[0] != 'I' || b[1] != 'D' || b[2] != '3') return std::nullopt;
  const std::uint64_t length = std::uint64_t{synchsafe(b, 6)} + 10;
  if (length > b.size()) return std::nullopt;
  // The offset counts from the start of the file, not of the chunk. The length is the tag's own,
  // so chunk bytes after the tag are left out.
  return Range{area.offset, length};
}

}  // namespace orv::ID3v2
