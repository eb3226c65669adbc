#include "catalogue/lookup_file_contents.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <limits>
#include <utility>

#include "catalogue/lookup_xz.h"
#include "support/numbers.h"
#include "support/orvellion_error.h"

namespace orv {
namespace {

using Fields = std::vector<std::string_view>;

// The most fields a row of any kind has (a G line with song places): a line
// with more is none of them, however many more it has.
constexpr std::size_t kMostFields = 23;

[[noreturn]] void tooLarge(std::size_t limit) {
  throw OrvellionError::ioFailure("the catalogue file holds more rows than fit in " +
                                  LookupXZ::sizeText(limit) + " of memory");
}

// The memory a line's row may still take. The lists of a field are counted
// item by item as they are made, so that a line of millions of separators is
// refused before its items are all made, not after.
class Room {
 public:
  Room(std::size_t left, std::size_t limit) : left_(left), limit_(limit) {}

  // Memory the row frees as it is stored: the row it takes the place of.
  void give(std::size_t bytes) {
    left_ = bytes > std::numeric_limits<std::size_t>::max() - left_
                ? std::numeric_limits<std::size_t>::max()
                : left_ + bytes;
  }

  void take(std::size_t bytes) {
    if (bytes > left_) tooLarge(limit_);
    left_ -= bytes;
  }

 private:
  std::size_t left_;
  const std::size_t limit_;
};

// Tabs and the place separators U+001E and U+001F are control characters, so
// each always stands alone: splitting their bytes splits characters. Splitting
// stops at `most` + 1 fields: the text has more than `most`, which is all a
// caller needs to know.
Fields splitAt(std::string_view text, char separator, std::size_t most) {
  Fields out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size() && out.size() <= most; ++i) {
    if (i == text.size() || text[i] == separator) {
      out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

int clusterBreak(UChar32 c) {
  return u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
}

// A "|" is a separator only when it is a character of its own: a prepended
// mark before it, or a combining mark after it, makes it part of another one.
bool standsAlone(std::string_view text, std::size_t bar) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  if (bar > 0) {
    std::int32_t i = static_cast<std::int32_t>(bar);
    UChar32 before = 0;
    U8_PREV(bytes, 0, i, before);
    if (before >= 0 && clusterBreak(before) == U_GCB_PREPEND) return false;
  }
  std::int32_t i = static_cast<std::int32_t>(bar) + 1;
  if (i < length) {
    UChar32 after = 0;
    U8_NEXT(bytes, i, length, after);
    const int kind = after >= 0 ? clusterBreak(after) : U_GCB_OTHER;
    if (kind == U_GCB_EXTEND || kind == U_GCB_ZWJ || kind == U_GCB_SPACING_MARK) return false;
  }
  return true;
}

// Hands each item of a list field to `take`, empty items dropped.
template <class Take>
void forEachItem(std::string_view field, Take&& take) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= field.size(); ++i) {
    if (i < field.size() && (field[i] != '|' || !standsAlone(field, i))) continue;
    if (i > start) take(field.substr(start, i - start));
    start = i + 1;
  }
}

// libstdc++ keeps up to 15 bytes inside the string itself.
std::size_t heap(std::string_view text) {
  return text.size() > 15 ? text.size() + 1 : 0;
}

std::vector<std::string> texts(std::string_view field, Room& room) {
  std::vector<std::string> out;
  forEachItem(field, [&](std::string_view item) {
    room.take(sizeof(std::string) + heap(item));
    out.emplace_back(item);
  });
  return out;
}

std::int64_t decimalOrZero(std::string_view field) {
  return lookupDecimal(field).value_or(0);
}

std::vector<std::int64_t> lengths(std::string_view field, Room& room) {
  std::vector<std::int64_t> out;
  forEachItem(field, [&](std::string_view item) {
    const auto seconds = lookupDecimal(item);
    if (!seconds || *seconds <= 0) return;
    room.take(sizeof(std::int64_t));
    out.push_back(*seconds);
  });
  return out;
}

LookupSongRow song(const Fields& f, Room& room) {
  LookupSongRow row;
  row.artistKey = f[1];
  row.titleKey = f[2];
  row.group = f[3];
  row.position = f[4];
  row.lengths = lengths(f[5], room);
  row.releases = decimalOrZero(f[6]);
  row.unofficial = decimalOrZero(f[7]);
  row.promo = decimalOrZero(f[8]);
  row.marked = decimalOrZero(f[9]);
  row.date = f[10];
  row.title = f[11];
  row.credit = f[12];
  return row;
}

// The 19 values from `group` to `musicBrainzLinks`, in the row's order.
LookupAlbumRow album(const Fields& v, Room& room) {
  LookupAlbumRow row;
  row.group = v[0];
  row.title = v[1];
  row.credit = v[2];
  row.various = v[3] == "1";
  row.date = v[4];
  row.mainFlags = v[5];
  std::int64_t* counts[] = {&row.releases,    &row.unofficial, &row.promo,     &row.album,
                            &row.compilation, &row.single,     &row.ep,        &row.mixed,
                            &row.liveStrong,  &row.liveTitle,  &row.soundtrack};
  for (std::size_t i = 0; i < std::size(counts); ++i) *counts[i] = decimalOrZero(v[6 + i]);
  row.genres = texts(v[17], room);
  row.musicBrainzLinks = texts(v[18], room);
  return row;
}

std::optional<LookupSongPlace> place(std::string_view piece) {
  const Fields sub = splitAt(piece, '\x1F', 7);
  if (sub.size() != 7) return std::nullopt;
  const auto disc = lookupDecimal(sub[2]);
  const auto discTotal = lookupDecimal(sub[3]);
  const auto track = lookupDecimal(sub[4]);
  const auto trackTotal = lookupDecimal(sub[5]);
  if (!disc || !discTotal || !track || !trackTotal) return std::nullopt;
  if (*disc < 1 || *discTotal < *disc || *track < 1 || *trackTotal < *track) return std::nullopt;
  LookupSongPlace out;
  out.title = sub[0];
  if (const auto length = lookupDecimal(sub[1]); length && *length > 0) out.length = length;
  out.place = AlbumTrackPlace{*disc, *discTotal, *track, *trackTotal};
  out.mainAgrees = sub[6] == "1";
  return out;
}

std::size_t memoryOf(const LookupSongPlace& place) {
  return sizeof place + heap(place.title);
}

std::vector<LookupSongPlace> places(std::string_view field, Room& room) {
  std::vector<LookupSongPlace> out;
  for (std::size_t start = 0; start <= field.size();) {
    const std::size_t end = std::min(field.find('\x1E', start), field.size());
    if (end > start) {
      if (auto p = place(field.substr(start, end - start))) {
        room.take(memoryOf(*p));
        out.push_back(std::move(*p));
      }
    }
    start = end + 1;
  }
  return out;
}

// A node of a std::map: three links, a colour and the allocator's header.
constexpr std::size_t kMapNode = 48;

std::size_t memoryOf(const LookupNameRow& row) {
  return sizeof row + heap(row.variantKey) + heap(row.canonicalKey) + heap(row.canonicalName) +
         heap(row.kind);
}

std::size_t memoryOf(const LookupTitleArtist& entry) {
  return sizeof entry + heap(entry.artistKey);
}

std::size_t albumEntry(const std::string& group, const LookupAlbumRow& row) {
  return kMapNode + sizeof group + heap(group) + lookupMemoryOf(row);
}

std::size_t splitEntry(const std::string& key) {
  return kMapNode + sizeof(std::pair<const std::string, std::int64_t>) + heap(key);
}

std::size_t titleEntry(const std::string& key) {
  return kMapNode + sizeof(std::pair<const std::string, std::vector<LookupTitleArtist>>) +
         heap(key);
}

void storeAlbum(LookupAlbumRow row, LookupFileContents& into, std::size_t& memory) {
  std::string group = row.group;
  if (auto found = into.albums.find(group); found != into.albums.end()) {
    memory -= lookupMemoryOf(found->second);
    memory += lookupMemoryOf(row);
    found->second = std::move(row);
    return;
  }
  memory += albumEntry(group, row);
  into.albums.emplace(std::move(group), std::move(row));
}

// Adds the line's row to the contents and its memory to `memory`, which is
// at most `limit`; refuses a row of a list that would take it past `limit`.
void read(const Fields& f, LookupFileContents& into, std::size_t& memory, std::size_t limit) {
  const std::string_view kind = f[0];
  const std::size_t count = f.size();
  Room room(limit - memory, limit);
  if (kind == "S" && count == 13) {
    into.songs.push_back(song(f, room));
    memory += lookupMemoryOf(into.songs.back());
  } else if ((kind == "A" && count == 20) || (kind == "G" && (count == 22 || count == 23))) {
    if (auto found = into.albums.find(std::string(f[1])); found != into.albums.end()) {
      room.give(lookupMemoryOf(found->second));
    }
    if (kind == "A") {
      storeAlbum(album(Fields(f.begin() + 1, f.end()), room), into, memory);
      return;
    }
    // Fields 6 and 20 of a G line are not read.
    Fields values(f.begin() + 1, f.begin() + 6);
    values.insert(values.end(), f.begin() + 7, f.begin() + 20);
    values.push_back(f[21]);
    LookupAlbumRow row = album(values, room);
    if (count == 23) row.songPlaces = places(f[22], room);
    storeAlbum(std::move(row), into, memory);
  } else if (kind == "N" && count == 5) {
    into.names.push_back(
        LookupNameRow{std::string(f[1]), std::string(f[2]), std::string(f[3]), std::string(f[4])});
    memory += memoryOf(into.names.back());
  } else if (kind == "X" && count == 3) {
    const auto parts = lookupDecimal(f[2]);
    if (parts && *parts >= 1 && *parts <= LookupFileContents::maximumParts) {
      const auto [entry, added] = into.splits.insert_or_assign(std::string(f[1]), *parts);
      if (added) memory += splitEntry(entry->first);
    }
  } else if (kind == "T" && count == 4) {
    auto [entry, added] = into.titleArtists.try_emplace(std::string(f[1]));
    if (added) memory += titleEntry(entry->first);
    entry->second.push_back(LookupTitleArtist{std::string(f[2]), decimalOrZero(f[3])});
    memory += memoryOf(entry->second.back());
  }
}

// Reads a text handed over in pieces: whole lines are parsed where they lie,
// and only a line that runs on into the next piece is copied.
class Reader {
 public:
  explicit Reader(std::size_t limit) : limit_(limit) {}

  void take(std::string_view piece) {
    std::size_t start = 0;
    for (std::size_t at = piece.find('\n'); at != std::string_view::npos;
         at = piece.find('\n', at + 1)) {
      // A carriage return before the line feed makes the pair one
      // character, which ends nothing.
      const char before = at > 0 ? piece[at - 1] : last_;
      if (before == '\r') continue;
      if (pending_.empty()) {
        line(piece.substr(start, at - start));
      } else {
        // A line held across pieces counts at its whole length, wherever in
        // the piece its line feed falls.
        pending_.append(piece.substr(start, at - start));
        if (pending_.size() > limit_ - memory_) tooLarge(limit_);
        line(pending_);
        pending_.clear();
      }
      start = at + 1;
    }
    if (!piece.empty()) last_ = piece.back();
    pending_.append(piece.substr(start));
    if (pending_.size() > limit_ - memory_) tooLarge(limit_);
  }

  LookupFileContents finish() {
    line(pending_);
    pending_.clear();
    return std::move(contents_);
  }

 private:
  void line(std::string_view text) {
    if (text.empty()) return;
    read(splitAt(text, '\t', kMostFields), contents_, memory_, limit_);
    if (memory_ > limit_) tooLarge(limit_);
  }

  const std::size_t limit_;
  LookupFileContents contents_;
  std::size_t memory_ = 0;
  std::string pending_;  // the start of a line that goes on in the next piece
  char last_ = 0;        // the last byte of the pieces so far
};

}  // namespace

std::size_t lookupMemoryOf(const LookupSongRow& row) {
  return sizeof row + heap(row.artistKey) + heap(row.titleKey) + heap(row.group) +
         heap(row.position) + row.lengths.size() * sizeof(std::int64_t) + heap(row.date) +
         heap(row.title) + heap(row.credit);
}

std::size_t lookupMemoryOf(const LookupAlbumRow& row) {
  std::size_t memory = sizeof row + heap(row.group) + heap(row.title) + heap(row.credit) +
                       heap(row.date) + heap(row.mainFlags);
  for (const auto* list : {&row.genres, &row.musicBrainzLinks}) {
    for (const std::string& item : *list) memory += sizeof item + heap(item);
  }
  for (const LookupSongPlace& place : row.songPlaces) memory += memoryOf(place);
  return memory;
}

std::optional<std::int64_t> lookupDecimal(std::string_view field) {
  return numbers::parseInt(field, true);
}

LookupFileContents LookupFileContents::parse(std::string_view text) {
  Reader reader(std::numeric_limits<std::size_t>::max());
  reader.take(text);
  return reader.finish();
}

LookupFileContents LookupFileContents::read(std::span<const std::uint8_t> bytes,
                                            std::size_t limit) {
  Reader reader(limit);
  LookupXZ::unpack(bytes, LookupXZ::unpackedLimit,
                   [&](std::string_view piece) { reader.take(piece); });
  return reader.finish();
}

std::size_t LookupFileContents::memory() const {
  std::size_t memory = 0;
  for (const LookupNameRow& row : names) memory += memoryOf(row);
  for (const auto& [key, parts] : splits) memory += splitEntry(key);
  for (const LookupSongRow& row : songs) memory += lookupMemoryOf(row);
  for (const auto& [group, row] : albums) memory += albumEntry(group, row);
  for (const auto& [key, entries] : titleArtists) {
    memory += titleEntry(key);
    for (const LookupTitleArtist& entry : entries) memory += memoryOf(entry);
  }
  return memory;
}

}  // namespace orv
