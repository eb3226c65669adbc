#include "tagging/mp4_boxes.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "tagging/mp4_box.h"

namespace orv::Mp4Boxes {
namespace {

using Span = std::span<const std::uint8_t>;

// The boxes TagLib descends into.
constexpr std::array<std::string_view, 11> kContainers{
    "moov", "udta", "mdia", "meta", "ilst", "stbl", "minf", "moof", "traf", "trak", "stsd"};
constexpr int kDeepest = 32;

bool isContainer(std::string_view name) {
  return std::find(kContainers.begin(), kContainers.end(), name) != kContainers.end();
}

// A table of 4- or 8-byte entries after a version, flags and a count. TagLib
// reads the count 12 bytes into the box, so a table with a 64-bit size field
// is read wrongly and is not written.
bool tableFits(Span box, std::uint64_t headerBytes, Span payload, std::uint64_t entryBytes) {
  if (headerBytes != 8 || payload.size() < 8) return false;
  return *MP4Box::u32(box, 12) <= (payload.size() - 8) / entryBytes;
}

bool fits(Span box, const MP4Box::Child& child, std::uint64_t start, int depth);

// TagLib puts a new tag box at the start of "moov" (or of its "udta") and
// then reads every chunk-offset table at its new place, except one that
// stood exactly there: that one it reads from the inserted bytes, whose
// "count" claims some billion entries, and writes them all.
bool opensWithOffsetTable(Span payload) {
  const std::vector<MP4Box::Child> boxes = MP4Box::children(payload);
  return !boxes.empty() && (boxes.front().type == "stco" || boxes.front().type == "co64");
}

// TagLib reads a "meta" box as QuickTime writes it, without a version and
// flags, when its payload opens with one of the boxes a "meta" box holds;
// otherwise it passes the four bytes of a version and flags.
std::uint64_t metaHeaderBytes(Span payload) {
  static constexpr std::array<std::string_view, 5> kFirstChildren{"hdlr", "ilst", "mhdr", "ctry",
                                                                  "lang"};
  if (payload.size() < 8) return 4;
  const std::string_view type(reinterpret_cast<const char*>(payload.data() + 4), 4);
  return std::find(kFirstChildren.begin(), kFirstChildren.end(), type) != kFirstChildren.end() ? 0
                                                                                               : 4;
}

// The boxes of `bytes`, each inside it, and what they hold. Fewer than 8
// bytes left over are a terminator or padding TagLib passes by.
bool childrenFit(Span bytes, int depth) {
  if (depth > kDeepest) return false;
  std::uint64_t start = 0;
  for (const MP4Box::Child& child : MP4Box::children(bytes)) {
    if (!fits(bytes.subspan(start, child.payloadEnd - start), child, start, depth)) return false;
    start = child.payloadEnd;
  }
  return bytes.size() - start < 8;
}

// `box` (its header and payload; `child` places them within the parent at
// `start`) and what it holds.
bool fits(Span box, const MP4Box::Child& child, std::uint64_t start, int depth) {
  const std::uint64_t headerBytes = child.payloadBegin - start;
  const Span payload = box.subspan(headerBytes);
  if (child.type == "stco") return tableFits(box, headerBytes, payload, 4);
  if (child.type == "co64") return tableFits(box, headerBytes, payload, 8);
  if (!isContainer(child.type)) return true;
  if ((child.type == "moov" || child.type == "udta") && opensWithOffsetTable(payload)) return false;
  const std::uint64_t skip = child.type == "meta"   ? metaHeaderBytes(payload)
                             : child.type == "stsd" ? 8
                                                    : 0;
  return skip <= payload.size() && childrenFit(payload.subspan(skip), depth + 1);
}

}  // namespace

bool fitForSaving(Span file) {
  std::uint64_t start = 0;
  for (const MP4Box::Child& child : MP4Box::children(file)) {
    const bool rewritten = child.type == "moov" || child.type == "moof";
    if (rewritten && !fits(file.subspan(start, child.payloadEnd - start), child, start, 0)) {
      return false;
    }
    // A "moov" box running to the end of the file gets its size written
    // before the save, which needs 32 bits.
    if (child.type == "moov" && *MP4Box::u32(file, start) == 0 &&
        child.payloadEnd - start > UINT32_MAX) {
      return false;
    }
    start = child.payloadEnd;
  }
  // The walk stops at a box that runs past the file's end: the audio data of
  // a cut-short download is left as it is, a cut-short "moov" or "moof" is
  // not written.
  if (file.size() - start < 8) return true;
  const std::string_view name(reinterpret_cast<const char*>(file.data() + start + 4), 4);
  return name != "moov" && name != "moof";
}

std::optional<SizeField> openEndedMoov(Span file) {
  std::uint64_t start = 0;
  for (const MP4Box::Child& child : MP4Box::children(file)) {
    const std::uint64_t size = child.payloadEnd - start;
    if (child.type == "moov" && *MP4Box::u32(file, start) == 0 && size <= UINT32_MAX) {
      return SizeField{start, static_cast<std::uint32_t>(size)};
    }
    start = child.payloadEnd;
  }
  return std::nullopt;
}

}  // namespace orv::Mp4Boxes
