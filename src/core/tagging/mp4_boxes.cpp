#include "tagging/mp4_boxes.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace orv::Mp4Boxes {
namespace {

// The boxes TagLib descends into.
constexpr std::array<std::string_view, 11> kContainers{
    "moov", "udta", "mdia", "meta", "ilst", "stbl", "minf", "moof", "traf", "trak", "stsd"};
constexpr int kDeepest = 32;

std::uint64_t bigEndian(std::span<const std::uint8_t> file, std::uint64_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | file[at + static_cast<std::uint64_t>(i)];
  return v;
}

struct Box {
  std::uint64_t length = 0;  // 0: no box starts here, and the walk of this level ends
  std::uint64_t header = 8;
  std::string_view name;
};

Box boxAt(std::span<const std::uint8_t> file, std::uint64_t at) {
  Box box;
  if (at + 8 > file.size()) return box;
  std::uint64_t length = bigEndian(file, at, 4);
  if (length == 0) {
    length = file.size() - at;  // the last box, to the file's end
  } else if (length == 1) {
    if (at + 16 > file.size()) return box;
    length = bigEndian(file, at + 8, 8);
    box.header = 16;
  }
  if (length < box.header || length > static_cast<std::uint64_t>(INT64_MAX)) return box;
  box.length = length;
  box.name = std::string_view(reinterpret_cast<const char*>(file.data() + at + 4), 4);
  return box;
}

bool isContainer(std::string_view name) {
  return std::find(kContainers.begin(), kContainers.end(), name) != kContainers.end();
}

// A table of 4- or 8-byte entries after a version, flags and a count.
bool tableFits(std::span<const std::uint8_t> file, std::uint64_t at, const Box& box,
               std::uint64_t entryBytes) {
  if (box.length < 16) return false;
  return bigEndian(file, at + 12, 4) <= (box.length - 16) / entryBytes;
}

bool fits(std::span<const std::uint8_t> file, std::uint64_t at, const Box& box, int depth);

// The boxes of [begin, end), each inside it.
bool childrenFit(std::span<const std::uint8_t> file, std::uint64_t begin, std::uint64_t end,
                 int depth) {
  if (depth > kDeepest) return false;
  for (std::uint64_t at = begin; at < end;) {
    if (end - at < 8) return true;  // a terminator or padding too short for a box
    const Box box = boxAt(file, at);
    if (box.length == 0 || box.length > end - at || !fits(file, at, box, depth)) return false;
    at += box.length;
  }
  return true;
}

// `box`, which lies inside its parent and the file, and what it holds.
bool fits(std::span<const std::uint8_t> file, std::uint64_t at, const Box& box, int depth) {
  if (box.name == "stco") return tableFits(file, at, box, 4);
  if (box.name == "co64") return tableFits(file, at, box, 8);
  if (!isContainer(box.name)) return true;
  const std::uint64_t skip = box.name == "meta" ? 4 : box.name == "stsd" ? 8 : 0;
  const std::uint64_t begin = at + box.header + skip;
  const std::uint64_t end = at + box.length;
  return begin <= end && childrenFit(file, begin, end, depth + 1);
}

}  // namespace

bool fitForSaving(std::span<const std::uint8_t> file) {
  for (std::uint64_t at = 0; at < file.size();) {
    const Box box = boxAt(file, at);
    if (box.length == 0) return true;
    const bool rewritten = box.name == "moov" || box.name == "moof";
    if (rewritten && (box.length > file.size() - at || !fits(file, at, box, 0))) return false;
    if (box.length > file.size() - at) return true;
    at += box.length;
  }
  return true;
}

}  // namespace orv::Mp4Boxes
