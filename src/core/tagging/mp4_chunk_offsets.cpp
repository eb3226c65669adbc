/*
 * Walks nested boxes by their absolute position in the file and fails once a chunk-offset table
 * under "moov" claims more entries than there are bytes for. Each level decodes its box headers,
 * judges the tables and recurses into containers. A malformed header merely ends its own level
 * without failing the check, while nesting beyond the limit fails it.
 */
#include "tagging/mp4_chunk_offsets.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace orv::Mp4ChunkOffsets {
namespace {

// The boxes TagLib descends into, and the bytes it skips before their
// children.
constexpr std::array<std::string_view, 11> kContainers{
    "moov", "udta", "mdia", "meta", "ilst", "stbl", "minf", "moof", "traf", "trak", "stsd"};
// Bounds the recursion, as the file's own bytes decide how deep its boxes nest.
constexpr int kDeepest = 32;

// Does no bounds check: the caller must already know that `bytes` bytes lie at `at`.
std::uint64_t bigEndian(std::span<const std::uint8_t> file, std::uint64_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | file[at + static_cast<std::uint64_t>(i)];
  return v;
}

struct Box {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;  // 0: not a box, and the walk ends
  std::string_view name;
};

Box boxAt(std::span<const std::uint8_t> file, std::uint64_t at) {
  Box box;
  box.offset = at;
  if (at + 8 > file.size()) return box;
  std::uint64_t length = bigEndian(file, at, 4);
  if (length == 0) {
    length = file.size() - at;  // the last box, to the file's end
  } else if (length == 1) {
    if (at + 16 > file.size()) return box;
    length = bigEndian(file, at + 8, 8);
  }
  // The lower limit makes the walk advance. The upper one keeps offset plus length from wrapping.
  // A length past the end of the file is still accepted here.
  if (length < 8 || length > static_cast<std::uint64_t>(INT64_MAX)) return box;
  box.length = length;
  box.name = std::string_view(reinterpret_cast<const char*>(file.data() + at + 4), 4);
  return box;
}

bool tableFits(std::span<const std::uint8_t> file, const Box& table, std::uint64_t entryBytes) {
  // Box header, version and flags, and count take 16 bytes; this also keeps the subtraction below
  // from wrapping.
  if (table.length < 16 || table.offset + 16 > file.size()) return false;
  // The smaller of box and file counts: 40 bytes leave room for 24, so six 4-byte or three 8-byte
  // entries.
  const std::uint64_t room = std::min(table.length, file.size() - table.offset) - 16;
  return bigEndian(file, table.offset + 12, 4) <= room / entryBytes;
}

// The children of the box at [begin, end), and theirs; `underMoov` once the
// walk is inside the "moov" box.
bool childrenFit(std::span<const std::uint8_t> file, std::uint64_t begin, std::uint64_t end,
                 bool underMoov, int depth) {
  if (depth > kDeepest) return false;
  for (std::uint64_t at = begin; at < end;) {
    const Box box = boxAt(file, at);
    if (box.length == 0) return true;
    if (underMoov && box.name == "stco" && !tableFits(file, box, 4)) return false;
    if (underMoov && box.name == "co64" && !tableFits(file, box, 8)) return false;
    if (std::find(kContainers.begin(), kContainers.end(), box.name) != kContainers.end()) {
      const std::uint64_t skip = box.name == "meta" ? 4 : box.name == "stsd" ? 8 : 0;
      const std::uint64_t header = bigEndian(file, at, 4) == 1 ? 16 : 8;
      // Once set, `underMoov` holds for all deeper levels. If header and skipped bytes reach the
      // box's end, the nested loop does not run and the box passes.
      if (!childrenFit(file, at + header + skip, at + box.length, underMoov || box.name == "moov",
                       depth + 1)) {
        return false;
      }
    }
    if (box.length > UINT64_MAX - at) return true;
    at += box.length;
  }
  return true;
}

}  // namespace

bool fit(std::span<const std::uint8_t> file) {
  return childrenFit(file, 0, file.size(), false, 0);
}

}  // namespace orv::Mp4ChunkOffsets
