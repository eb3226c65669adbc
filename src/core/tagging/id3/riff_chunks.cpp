#include "tagging/id3/riff_chunks.h"

#include <algorithm>

namespace orv::RiffChunks {

namespace {

bool validName(std::span<const std::uint8_t> file, std::uint64_t at) {
  if (!ID3v2::fits(at, 4, file.size())) return false;
  for (std::size_t k = 0; k < 4; ++k) {
    const std::uint8_t c = file[static_cast<std::size_t>(at) + k];
    if (c < 0x20 || c > 0x7F) return false;
  }
  return true;
}

bool named(std::span<const std::uint8_t> file, std::uint64_t at, const char* name) {
  for (std::size_t k = 0; k < 4; ++k) {
    if (file[static_cast<std::size_t>(at) + k] != static_cast<std::uint8_t>(name[k])) return false;
  }
  return true;
}

std::uint32_t sizeAt(std::span<const std::uint8_t> file, std::uint64_t at, bool littleEndian) {
  const auto i = static_cast<std::size_t>(at);
  if (littleEndian) {
    return std::uint32_t{file[i]} | std::uint32_t{file[i + 1]} << 8 |
           std::uint32_t{file[i + 2]} << 16 | std::uint32_t{file[i + 3]} << 24;
  }
  return ID3v2::plain32(file, i);
}

// A chunk could start here: a valid name, and data that fits into the file.
bool plausibleChunk(std::span<const std::uint8_t> file, std::uint64_t at, bool littleEndian) {
  if (!ID3v2::fits(at, 8, file.size()) || !validName(file, at)) return false;
  return sizeAt(file, at + 4, littleEndian) <= file.size() - at - 8;
}

// Where the next chunk starts after a chunk ending at the odd position `end`: after
// the pad byte when it is 0x00; otherwise at whichever of the two positions a
// chunk plausibly starts (a writer that left the pad byte out), the padded one
// when both or neither look like a chunk and a name starts there.
std::uint64_t afterOddChunk(std::span<const std::uint8_t> file, std::uint64_t end,
                            bool littleEndian) {
  if (file[static_cast<std::size_t>(end)] == 0) return end + 1;
  const bool padded = plausibleChunk(file, end + 1, littleEndian);
  const bool unpadded = plausibleChunk(file, end, littleEndian);
  if (padded) return end + 1;
  if (unpadded) return end;
  return validName(file, end + 1) ? end + 1 : end;
}

const char* containerID(AudioFormat format) {
  if (format == AudioFormat::wav) return "RIFF";
  if (format == AudioFormat::aiff) return "FORM";
  return nullptr;
}

// The header of the chunk at `offset`: 8 bytes there, the first four a valid
// name. Answers where its data starts and the size the header claims.
struct ChunkHeader {
  std::uint64_t dataStart = 0;
  std::uint32_t size = 0;
};
std::optional<ChunkHeader> headerAt(std::span<const std::uint8_t> file, std::uint64_t offset,
                                    bool littleEndian) {
  if (!ID3v2::fits(offset, 8, file.size()) || !validName(file, offset)) return std::nullopt;
  return ChunkHeader{offset + 8, sizeAt(file, offset + 4, littleEndian)};
}

// Where the chunk after one whose data ends at `end` starts. Chunks start at
// even positions, so a pad byte may follow any chunk that ends at an odd one:
// one of odd size, or one that itself follows an odd chunk without its pad
// byte (TagLib then pads before a chunk it adds).
std::uint64_t nextOffset(std::span<const std::uint8_t> file, std::uint64_t end, bool littleEndian) {
  return end % 2 == 1 && end < file.size() ? afterOddChunk(file, end, littleEndian) : end;
}

}  // namespace

std::optional<ID3v2::Range> id3ChunkData(std::span<const std::uint8_t> file, AudioFormat format) {
  const char* container = containerID(format);
  if (!container || file.size() < 12 || !named(file, 0, container)) return std::nullopt;
  const bool littleEndian = format == AudioFormat::wav;
  const std::uint64_t total = file.size();
  std::uint64_t offset = 12;
  while (const auto chunk = headerAt(file, offset, littleEndian)) {
    const std::uint64_t size = std::min<std::uint64_t>(chunk->size, total - chunk->dataStart);
    if (named(file, offset, "ID3 ") || named(file, offset, "id3 ")) {
      return ID3v2::Range{chunk->dataStart, size};
    }
    offset = nextOffset(file, chunk->dataStart + size, littleEndian);
  }
  return std::nullopt;
}

Layout layout(std::span<const std::uint8_t> file, AudioFormat format) {
  Layout result;
  const char* container = containerID(format);
  if (!container || file.size() < 12 || !named(file, 0, container)) return result;
  const bool littleEndian = format == AudioFormat::wav;
  result.container =
      littleEndian ? named(file, 8, "WAVE") : named(file, 8, "AIFF") || named(file, 8, "AIFC");
  if (!result.container) return result;
  const char* formatID = littleEndian ? "fmt " : "COMM";
  const std::uint32_t formatSize = littleEndian ? 16 : 18;
  const std::uint64_t total = file.size();
  std::uint64_t offset = 12;
  while (offset < total) {
    const auto chunk = headerAt(file, offset, littleEndian);
    if (!chunk || chunk->size > total - chunk->dataStart) return result;
    if (named(file, offset, formatID) && chunk->size >= formatSize) result.formatChunk = true;
    offset = nextOffset(file, chunk->dataStart + chunk->size, littleEndian);
  }
  result.fits = true;
  return result;
}

}  // namespace orv::RiffChunks
