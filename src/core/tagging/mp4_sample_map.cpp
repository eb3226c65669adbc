#include "tagging/mp4_sample_map.h"

#include <bit>
#include <limits>
#include <optional>

#include "tagging/mp4_box.h"

namespace orv::Mp4SampleMap {
namespace {

using Span = std::span<const std::uint8_t>;

// Track fragment header flags.
constexpr std::uint32_t kBaseDataOffsetPresent = 0x000001;
constexpr std::uint32_t kDescriptionIndexPresent = 0x000002;
constexpr std::uint32_t kDefaultDurationPresent = 0x000008;
constexpr std::uint32_t kDefaultSizePresent = 0x000010;
constexpr std::uint32_t kDefaultBaseIsMoof = 0x020000;
// Track run flags: the fields before the entries, and those of each entry.
constexpr std::uint32_t kDataOffsetPresent = 0x000001;
constexpr std::uint32_t kFirstFlagsPresent = 0x000004;
constexpr std::uint32_t kDurationPresent = 0x000100;
constexpr std::uint32_t kSizePresent = 0x000200;
constexpr std::uint32_t kEntryFields = 0x000F00;

constexpr std::uint64_t kNoEnd = std::numeric_limits<std::uint64_t>::max();

std::uint64_t plus(std::uint64_t a, std::uint64_t b) {
  return a > kNoEnd - b ? kNoEnd : a + b;
}

std::uint64_t times(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > kNoEnd / b ? kNoEnd : a * b;
}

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
std::vector<std::uint64_t> chunkOffsets(Span table, std::uint64_t width) {
  std::vector<std::uint64_t> out;
  const auto count = MP4Box::u32(table, 4);
  if (!count) return out;
  for (std::uint64_t i = 0; i < *count && 8 + (i + 1) * width <= table.size(); ++i) {
    out.push_back(*MP4Box::number(table, 8 + i * width, width));
  }
  return out;
}

// The bytes of the first chunks of a track, as far as its tables tell them:
// the sample-to-chunk table (version and flags, a count, then entries of a
// first chunk, the samples per chunk and a description, each entry holding
// up to the next one's first chunk) gives each chunk its samples, and the
// sample size table (version and flags, one size for all or 0, a count, then
// a size each) their sizes.
std::vector<std::uint64_t> chunkBytes(Span stsc, Span stsz, std::size_t chunks) {
  std::vector<std::uint64_t> out;
  const auto entries = MP4Box::u32(stsc, 4);
  const auto fixedSize = MP4Box::u32(stsz, 4);
  const auto sizes = MP4Box::u32(stsz, 8);
  if (!entries || !fixedSize || !sizes) return out;
  auto entryAt = [&](std::uint64_t i, std::uint64_t field) {
    return i < *entries ? MP4Box::u32(stsc, 8 + i * 12 + field) : std::nullopt;
  };
  std::uint64_t entry = 0;
  std::uint64_t sample = 0;
  for (std::uint64_t chunk = 1; chunk <= chunks; ++chunk) {
    for (auto next = entryAt(entry + 1, 0); next && *next <= chunk; next = entryAt(entry + 1, 0)) {
      ++entry;
    }
    const auto first = entryAt(entry, 0);
    const auto perChunk = entryAt(entry, 4);
    if (!first || !perChunk || *first > chunk) break;
    std::uint64_t bytes = 0;
    if (*fixedSize != 0) {
      bytes = times(*fixedSize, *perChunk);
    } else {
      for (std::uint64_t i = 0; i < *perChunk; ++i, ++sample) {
        const auto size = sample < *sizes ? MP4Box::u32(stsz, 12 + sample * 4) : std::nullopt;
        if (!size) return out;
        bytes = plus(bytes, *size);
      }
    }
    out.push_back(bytes);
  }
  return out;
}

void tracks(const Inner& moov, Map& map) {
  for (const Inner& trak : inside(moov.payload, moov.at)) {
    if (trak.type != "trak") continue;
    const auto stbl = MP4Box::find(trak.payload, {"mdia", "minf", "stbl"});
    if (!stbl) continue;
    std::vector<std::uint64_t> offsets;
    Span stsc, stsz;
    for (const Inner& table : inside(*stbl, 0)) {
      if (table.type == "stco" || table.type == "co64") {
        const auto more = chunkOffsets(table.payload, table.type == "stco" ? 4 : 8);
        offsets.insert(offsets.end(), more.begin(), more.end());
      }
      if (table.type == "stsc") stsc = table.payload;
      if (table.type == "stsz") stsz = table.payload;
    }
    map.samples.insert(map.samples.end(), offsets.begin(), offsets.end());
    const auto bytes = chunkBytes(stsc, stsz, offsets.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      map.extents.push_back({offsets[i], plus(offsets[i], bytes[i])});
    }
  }
}

// The bytes of a track run's samples: its entries' sizes where it has them
// (each entry holds, in order, the duration, size, flags and composition
// offset its flags name), else the fragment's default size for each.
std::optional<std::uint64_t> runBytes(Span trun, std::optional<std::uint32_t> defaultSize) {
  const std::uint32_t flags = flagsOf(trun);
  const auto count = MP4Box::u32(trun, 4);
  if (!count) return std::nullopt;
  if (!(flags & kSizePresent)) {
    if (!defaultSize) return std::nullopt;
    return times(*count, *defaultSize);
  }
  const std::uint64_t first = 8 + ((flags & kDataOffsetPresent) ? 4 : 0) +
                              ((flags & kFirstFlagsPresent) ? 4 : 0) +
                              ((flags & kDurationPresent) ? 4 : 0);
  const std::uint64_t width = 4 * static_cast<std::uint64_t>(std::popcount(flags & kEntryFields));
  std::uint64_t bytes = 0;
  for (std::uint64_t i = 0; i < *count; ++i) {
    const auto size = MP4Box::u32(trun, first + i * width);
    if (!size) return std::nullopt;
    bytes = plus(bytes, *size);
  }
  return bytes;
}

// The default sample size a track fragment header stores after its other
// optional fields.
std::optional<std::uint32_t> defaultSampleSize(Span tfhd) {
  const std::uint32_t flags = flagsOf(tfhd);
  if (!(flags & kDefaultSizePresent)) return std::nullopt;
  const std::uint64_t at = 8 + ((flags & kBaseDataOffsetPresent) ? 8 : 0) +
                           ((flags & kDescriptionIndexPresent) ? 4 : 0) +
                           ((flags & kDefaultDurationPresent) ? 4 : 0);
  return MP4Box::u32(tfhd, at);
}

// The runs of one track fragment. Its data starts at the base data offset it
// stores, or at its "moof" box when it says so or is the first of the box;
// otherwise it follows the data of the fragment before it, and its runs are
// placed by that. A run's data offset counts from that start; a later run
// without one follows the data of the run before it.
void trackFragment(const Inner& traf, std::uint64_t moofBegin, bool first, Map& map) {
  std::optional<std::uint64_t> base;
  std::optional<std::uint32_t> defaultSize;
  bool firstRun = true;
  for (const Inner& box : inside(traf.payload, traf.at)) {
    if (box.type == "tfhd") {
      const std::uint32_t flags = flagsOf(box.payload);
      defaultSize = defaultSampleSize(box.payload);
      if (flags & kBaseDataOffsetPresent) {
        base = MP4Box::u64(box.payload, 8);
        if (base) map.fields.push_back({box.at + 8, 8, *base});
      } else if ((flags & kDefaultBaseIsMoof) || first) {
        base = moofBegin;
      }
    } else if (box.type == "trun") {
      const bool hasOffset = flagsOf(box.payload) & kDataOffsetPresent;
      const auto offset = hasOffset ? MP4Box::u32(box.payload, 8) : std::nullopt;
      std::optional<std::uint64_t> start;
      if (base && offset) {
        // The data offset is signed.
        const auto signedOffset = static_cast<std::int64_t>(static_cast<std::int32_t>(*offset));
        start = *base + static_cast<std::uint64_t>(signedOffset);
      } else if (base && !hasOffset && firstRun) {
        start = *base;
      }
      if (start) {
        map.samples.push_back(*start);
        if (const auto bytes = runBytes(box.payload, defaultSize)) {
          map.extents.push_back({*start, plus(*start, *bytes)});
        }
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
