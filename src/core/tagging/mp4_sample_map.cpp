#include "tagging/mp4_sample_map.h"

#include <optional>

#include "tagging/mp4_box.h"

namespace orv::Mp4SampleMap {
namespace {

using Span = std::span<const std::uint8_t>;

// Track fragment header flags.
constexpr std::uint32_t kBaseDataOffsetPresent = 0x000001;
constexpr std::uint32_t kDefaultBaseIsMoof = 0x020000;
// Track run flags.
constexpr std::uint32_t kDataOffsetPresent = 0x000001;

// A box inside a box, with its payload and where that payload lies in the file.
struct Inner {
  std::string type;
  Span payload;
  std::uint64_t at = 0;
};

std::vector<Inner> inside(Span payload, std::uint64_t at) {
  std::vector<Inner> out;
  for (const MP4Box::Child& c : MP4Box::children(payload)) {
    out.push_back({c.type, payload.subspan(c.payloadBegin, c.payloadEnd - c.payloadBegin),
                   at + c.payloadBegin});
  }
  return out;
}

std::uint32_t flagsOf(Span fullBox) {
  return MP4Box::u32(fullBox, 0).value_or(0) & 0xFFFFFF;
}

// A chunk-offset table: version and flags, a count, then the entries.
void chunkOffsets(Span table, std::uint64_t width, Map& map) {
  const auto count = MP4Box::u32(table, 4);
  if (!count) return;
  for (std::uint64_t i = 0; i < *count && 8 + (i + 1) * width <= table.size(); ++i) {
    const std::uint64_t at = 8 + i * width;
    map.samples.push_back(*MP4Box::number(table, at, width));
  }
}

void tracks(const Inner& moov, Map& map) {
  for (const Inner& trak : inside(moov.payload, moov.at)) {
    if (trak.type != "trak") continue;
    const auto stbl = MP4Box::find(trak.payload, {"mdia", "minf", "stbl"});
    if (!stbl) continue;
    for (const Inner& table : inside(*stbl, 0)) {
      if (table.type == "stco") chunkOffsets(table.payload, 4, map);
      if (table.type == "co64") chunkOffsets(table.payload, 8, map);
    }
  }
}

// The runs of one track fragment. Its data starts at the base data offset it
// stores, or at its "moof" box when it says so or is the first of the box;
// otherwise it follows the data of the fragment before it, and its runs are
// placed by that. A run's data offset counts from that start; a later run
// without one follows the data of the run before it.
void trackFragment(const Inner& traf, std::uint64_t moofBegin, bool first, Map& map) {
  std::optional<std::uint64_t> base;
  bool firstRun = true;
  for (const Inner& box : inside(traf.payload, traf.at)) {
    if (box.type == "tfhd") {
      const std::uint32_t flags = flagsOf(box.payload);
      if (flags & kBaseDataOffsetPresent) {
        base = MP4Box::u64(box.payload, 8);
        if (base) map.fields.push_back({box.at + 8, 8, *base});
      } else if ((flags & kDefaultBaseIsMoof) || first) {
        base = moofBegin;
      }
    } else if (box.type == "trun") {
      const bool hasOffset = flagsOf(box.payload) & kDataOffsetPresent;
      const auto offset = hasOffset ? MP4Box::u32(box.payload, 8) : std::nullopt;
      if (base && offset) {
        // The data offset is signed.
        const auto signedOffset = static_cast<std::int64_t>(static_cast<std::int32_t>(*offset));
        map.samples.push_back(*base + static_cast<std::uint64_t>(signedOffset));
      } else if (base && !hasOffset && firstRun) {
        map.samples.push_back(*base);
      }
      firstRun = false;
    }
  }
}

void fragment(const Inner& moof, std::uint64_t moofBegin, Map& map) {
  bool first = true;
  for (const Inner& traf : inside(moof.payload, moof.at)) {
    if (traf.type != "traf") continue;
    trackFragment(traf, moofBegin, first, map);
    first = false;
  }
}

// A track fragment random access box: version and flags, the track, the
// lengths of three entry fields, a count, then the entries: a time and a
// "moof" offset (8 bytes each in version 1, else 4) and the three fields.
void fragmentIndex(const Inner& mfra, Map& map) {
  for (const Inner& tfra : inside(mfra.payload, mfra.at)) {
    if (tfra.type != "tfra") continue;
    const Span p = tfra.payload;
    const auto lengths = MP4Box::u32(p, 8);
    const auto count = MP4Box::u32(p, 12);
    if (p.empty() || !lengths || !count) continue;
    const std::uint64_t width = p[0] == 1 ? 8 : 4;
    const std::uint64_t entry =
        2 * width + ((*lengths >> 4) & 3) + ((*lengths >> 2) & 3) + (*lengths & 3) + 3;
    for (std::uint64_t i = 0; i < *count && 16 + (i + 1) * entry <= p.size(); ++i) {
      const std::uint64_t at = 16 + i * entry + width;
      const std::uint64_t value = *MP4Box::number(p, at, width);
      map.fragments.push_back(value);
      map.fields.push_back({tfra.at + at, static_cast<std::uint32_t>(width), value});
    }
  }
}

}  // namespace

Map of(Span file) {
  Map map;
  std::uint64_t start = 0;
  for (const MP4Box::Child& c : MP4Box::children(file)) {
    map.boxes.push_back({c.type, start, c.payloadEnd});
    const Inner box{c.type, file.subspan(c.payloadBegin, c.payloadEnd - c.payloadBegin),
                    c.payloadBegin};
    if (c.type == "moov") tracks(box, map);
    if (c.type == "moof") fragment(box, start, map);
    if (c.type == "mfra") fragmentIndex(box, map);
    start = c.payloadEnd;
  }
  if (start < file.size()) map.boxes.push_back({"", start, file.size()});
  return map;
}

}  // namespace orv::Mp4SampleMap
