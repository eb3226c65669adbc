#include "tagging/mp4_sample_map.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <optional>
#include <string_view>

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

// The boxes of a payload as a player reads them: a box whose size runs past
// its parent ends with the parent, and the walk stops only at a size too
// small for the box's own header.
std::vector<Inner> boxesAsPlayed(Span payload, std::uint64_t at) {
  std::vector<Inner> out;
  std::uint64_t pos = 0;
  while (payload.size() - pos >= 8) {
    const std::uint64_t left = payload.size() - pos;
    std::uint64_t size = *MP4Box::u32(payload, pos);
    std::uint64_t header = 8;
    if (size == 1 && left >= 16) {
      size = *MP4Box::u64(payload, pos + 8);
      header = 16;
    } else if (size == 0) {
      size = left;
    }
    if (size < header) break;
    size = std::min(size, left);
    const Span type = payload.subspan(pos + 4, 4);
    out.push_back({std::string(type.begin(), type.end()),
                   payload.subspan(pos + header, size - header), at + pos + header});
    pos += size;
  }
  return out;
}

// The boxes a player opens to read the boxes inside, wherever it meets them
// in a track or a fragment and whatever box holds them: FFmpeg's demuxer
// plays a track whose media box is misnamed as another of these. Other boxes
// hold data, not boxes; a table inside one (an old table left in a "free"
// box) is not played.
constexpr std::array<std::string_view, 14> kPlayedContainers{"dinf", "edts", "ilst", "mdia", "meta",
                                                             "minf", "mvex", "schi", "sinf", "stbl",
                                                             "traf", "tref", "udta", "wave"};
constexpr int kDeepestPlayed = 32;

// The payload of a "meta" box from its first box on: a player looks for its
// handler box four bytes at a time, past the version and flags an ISO
// "meta" box opens with and a QuickTime one has not.
Span metaBoxes(Span payload) {
  for (std::uint64_t at = 4; at + 4 <= payload.size(); at += 4) {
    if (std::equal(payload.begin() + at, payload.begin() + at + 4, "hdlr")) {
      return payload.subspan(at - 4);
    }
  }
  return {};
}

// Every box below `parent` that is not a container a player looks into, in
// file order.
void boxesBelow(const Inner& parent, int depth, std::vector<Inner>& out) {
  if (depth > kDeepestPlayed) return;
  const bool meta = parent.type == "meta";
  const Span payload = meta ? metaBoxes(parent.payload) : parent.payload;
  const std::uint64_t at = parent.at + (parent.payload.size() - payload.size());
  for (Inner& box : boxesAsPlayed(payload, at)) {
    if (std::find(kPlayedContainers.begin(), kPlayedContainers.end(), box.type) !=
        kPlayedContainers.end()) {
      boxesBelow(box, depth + 1, out);
    } else {
      out.push_back(std::move(box));
    }
  }
}

std::vector<Inner> boxesBelow(const Inner& parent) {
  std::vector<Inner> out;
  boxesBelow(parent, 0, out);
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

// A track's sample sizes: "stsz" (version and flags, one size for all or 0,
// a count, then a size each) or "stz2" (version and flags, three reserved
// bytes and the width of each size in bits, a count, then the sizes packed
// high bits first).
class SampleSizes {
 public:
  SampleSizes() = default;
  explicit SampleSizes(const Inner& table) {
    const Span p = table.payload;
    const auto first = MP4Box::u32(p, 4);
    const auto count = MP4Box::u32(p, 8);
    if (!first || !count) return;
    count_ = *count;
    entries_ = p.subspan(12);
    if (table.type == "stsz") {
      fixed_ = *first;
    } else {
      bits_ = *first & 0xFF;
      if (bits_ != 4 && bits_ != 8 && bits_ != 16 && bits_ != 32) count_ = 0;
    }
  }

  // Whether the table tells any size.
  bool tells() const { return fixed_ != 0 || count_ != 0; }
  std::uint32_t fixed() const { return fixed_; }

  std::optional<std::uint32_t> of(std::uint64_t sample) const {
    if (sample >= count_) return std::nullopt;
    const std::uint64_t bit = sample * bits_;
    if (bit / 8 + (bits_ + 7) / 8 > entries_.size()) return std::nullopt;
    const std::uint8_t* p = entries_.data() + bit / 8;
    switch (bits_) {
      case 4:
        return bit % 8 == 0 ? p[0] >> 4 : p[0] & 0x0F;
      case 8:
        return p[0];
      case 16:
        return static_cast<std::uint32_t>(p[0] << 8 | p[1]);
      default:
        return MP4Box::u32(entries_, bit / 8);
    }
  }

 private:
  std::uint32_t fixed_ = 0;
  std::uint64_t count_ = 0;
  std::uint32_t bits_ = 32;
  Span entries_;
};

// The bytes of the first chunks of a track, as far as its tables tell them:
// the sample-to-chunk table (version and flags, a count, then entries of a
// first chunk, the samples per chunk and a description, each entry holding
// up to the next one's first chunk) gives each chunk its samples, and the
// sample sizes their sizes.
std::vector<std::uint64_t> chunkBytes(Span stsc, const SampleSizes& sizes, std::size_t chunks) {
  std::vector<std::uint64_t> out;
  const auto entries = MP4Box::u32(stsc, 4);
  if (!entries || !sizes.tells()) return out;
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
    if (sizes.fixed() != 0) {
      bytes = times(sizes.fixed(), *perChunk);
    } else {
      for (std::uint64_t i = 0; i < *perChunk; ++i, ++sample) {
        const auto size = sizes.of(sample);
        // A chunk that claims more samples than the sizes tell is played
        // as far as they go.
        if (!size) {
          out.push_back(bytes);
          return out;
        }
        bytes = plus(bytes, *size);
      }
    }
    out.push_back(bytes);
  }
  return out;
}

// The tables of each track, wherever below the track a player finds them.
// Every chunk-offset table counts, in file order; of the sample-to-chunk and
// sample size tables, the last that tells anything is the one a player
// keeps.
void tracks(const Inner& moov, Map& map) {
  for (const Inner& trak : boxesAsPlayed(moov.payload, moov.at)) {
    if (trak.type != "trak") continue;
    std::vector<std::uint64_t> offsets;
    Span stsc;
    SampleSizes sizes;
    for (const Inner& table : boxesBelow(trak)) {
      if (table.type == "stco" || table.type == "co64") {
        const auto more = chunkOffsets(table.payload, table.type == "stco" ? 4 : 8);
        offsets.insert(offsets.end(), more.begin(), more.end());
      } else if (table.type == "stsc" && MP4Box::u32(table.payload, 4).value_or(0) != 0) {
        stsc = table.payload;
      } else if (table.type == "stsz" || table.type == "stz2") {
        if (const SampleSizes more(table); more.tells()) sizes = more;
      }
    }
    map.samples.insert(map.samples.end(), offsets.begin(), offsets.end());
    const auto bytes = chunkBytes(stsc, sizes, offsets.size());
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

// The runs of the track fragments of a "moof" box, wherever below it a
// player finds them: each track fragment header ("tfhd") starts a fragment,
// whose runs ("trun") follow it. A fragment's data starts at the base data
// offset its header stores, or at its "moof" box when the header says so or
// is the first of the box; otherwise it follows the data of the fragment
// before it, and its runs are placed by that. A run's data offset counts from
// that start; a later run without one follows the data of the run before it.
void fragment(const Inner& moof, std::uint64_t moofBegin, Map& map) {
  std::optional<std::uint64_t> base;
  std::optional<std::uint32_t> defaultSize;
  bool firstHeader = true;
  bool firstRun = true;
  for (const Inner& box : boxesBelow(moof)) {
    if (box.type == "tfhd") {
      const std::uint32_t flags = flagsOf(box.payload);
      defaultSize = defaultSampleSize(box.payload);
      base.reset();
      if (flags & kBaseDataOffsetPresent) {
        base = MP4Box::u64(box.payload, 8);
        if (base) map.fields.push_back({box.at + 8, 8, *base});
      } else if ((flags & kDefaultBaseIsMoof) || firstHeader) {
        base = moofBegin;
      }
      firstHeader = false;
      firstRun = true;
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
