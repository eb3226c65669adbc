#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "musicbrainz/candidate.h"

// One parsed catalogue file: a UTF-8 text with one tab-separated record per
// line. Six record kinds, told apart by the first field and the number of
// fields:
//   S (13 fields)        one song of one artist on one album   -> LookupSongRow
//   A (20), G (22 or 23) one album (release group)             -> LookupAlbumRow
//   N (5)                one name of an artist                 -> LookupNameRow
//   X (3)                an artist spread over part files      -> splits
//   T (4)                one entry of the title index          -> titleArtists
// The parser is tolerant: a line it does not recognise is skipped, an
// unreadable number reads as 0, and nothing ever fails. A line is split into
// no more fields than a row has, one more telling that it is none.
//
// What a file may become in memory is bounded: read() refuses a file whose
// rows would take more than memoryLimit, however small its packed bytes; the
// items of a row's lists count as they are made.
namespace orv {

// One song of one artist on one album.
struct LookupSongRow {
  std::string artistKey;
  std::string titleKey;
  std::string group;                  // the album's id; an album row of the same file
  std::string position;               // "3", "1-03", "CD2.07", "B2"; empty when unknown
  std::vector<std::int64_t> lengths;  // whole seconds, the main one first
  std::int64_t releases = 0;          // the album's releases that carry the song
  std::int64_t unofficial = 0;
  std::int64_t promo = 0;
  std::int64_t marked = 0;
  std::string date;  // "1999", "1999-05", "1999-05-01"; empty when unknown
  std::string title;
  std::string credit;

  friend bool operator==(const LookupSongRow&, const LookupSongRow&) = default;
};

// A song's ready-made place on an album's edition.
struct LookupSongPlace {
  std::string title;
  std::optional<std::int64_t> length;  // whole seconds
  AlbumTrackPlace place;
  bool mainAgrees = false;  // the album's main release has the song there too

  friend bool operator==(const LookupSongPlace&, const LookupSongPlace&) = default;
};

// One album (release group), described by counts of its releases.
struct LookupAlbumRow {
  std::string group;
  std::string title;
  std::string credit;
  bool various = false;
  std::string date;       // the first release date; empty when unknown
  std::string mainFlags;  // "A" album, "E" EP, "S" single, "C" compilation,
                          // "M" DJ-mix, "L" live, "O" soundtrack
  std::int64_t releases = 0;
  std::int64_t unofficial = 0;
  std::int64_t promo = 0;
  std::int64_t album = 0;
  std::int64_t compilation = 0;
  std::int64_t single = 0;
  std::int64_t ep = 0;
  std::int64_t mixed = 0;
  std::int64_t liveStrong = 0;
  std::int64_t liveTitle = 0;
  std::int64_t soundtrack = 0;
  std::vector<std::string> genres;
  std::vector<std::string> musicBrainzLinks;
  std::vector<LookupSongPlace> songPlaces;  // G lines of 23 fields only

  friend bool operator==(const LookupAlbumRow&, const LookupAlbumRow&) = default;
};

// One name of an artist: a variant spelling or alias and the artist it
// stands for.
struct LookupNameRow {
  std::string variantKey;
  std::string canonicalKey;
  std::string canonicalName;
  std::string kind;

  friend bool operator==(const LookupNameRow&, const LookupNameRow&) = default;
};

// One entry of the title index: an artist with a song of the title.
struct LookupTitleArtist {
  std::string artistKey;
  std::int64_t releases = 0;

  friend bool operator==(const LookupTitleArtist&, const LookupTitleArtist&) = default;
};

struct LookupFileContents {
  // The most part files an X line may spread an artist over; a line that
  // declares more is skipped, so that no row can make a reader open millions
  // of files.
  static constexpr std::int64_t maximumParts = 4096;
  // The most memory the rows of one file may take, as memory() counts it: a
  // few lines of a few bytes each can make rows of a hundred bytes and more
  // (an N line of four tabs makes four empty texts), so a small packed file
  // could otherwise grow to gigabytes.
  static constexpr std::size_t memoryLimit = 32u << 20;

  std::vector<LookupNameRow> names;              // file order
  std::map<std::string, std::int64_t> splits;    // artist key -> part count
  std::vector<LookupSongRow> songs;              // file order
  std::map<std::string, LookupAlbumRow> albums;  // by group; the later line wins
  std::map<std::string, std::vector<LookupTitleArtist>> titleArtists;  // by title key

  // The contents of one file's text. Never fails.
  static LookupFileContents parse(std::string_view text);
  // The contents of one catalogue file's packed bytes, parsed line by line as
  // they unpack (LookupXZ::unpack), so that the whole text is never held.
  // Throws OrvellionError::ioFailure when unpacking fails, and when the rows
  // read so far, with a line held across pieces, take more than `limit`
  // bytes.
  static LookupFileContents read(std::span<const std::uint8_t> bytes,
                                 std::size_t limit = memoryLimit);

  // The memory the rows take: each row's own size, the bytes its texts and
  // lists keep apart from it, and a map entry's node. An estimate that
  // leaves out the spare room of vectors and of the allocator.
  std::size_t memory() const;

  friend bool operator==(const LookupFileContents&, const LookupFileContents&) = default;
};

// The memory of one row, as LookupFileContents::memory() counts it.
std::size_t lookupMemoryOf(const LookupSongRow& row);
std::size_t lookupMemoryOf(const LookupAlbumRow& row);

// A decimal field: an optional sign and ASCII digits, nothing else; absent
// when it is not one or lies outside the signed 64-bit range.
std::optional<std::int64_t> lookupDecimal(std::string_view field);

}  // namespace orv
