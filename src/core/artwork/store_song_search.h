#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "artwork/cover_requests.h"
#include "support/bytes.h"

// The store's song search (the iTunes Search API): the search term and
// address, the answer record, the guard that keeps only this song by this
// artist, and the choice of the genre among what it keeps.
namespace orv::ArtworkSource {

// The answer of a song search. A member of another JSON type than its field's
// makes the whole answer unreadable; a missing or null member is absent.
struct ITunesResponse {
  struct Item {
    std::optional<std::string> artistName;
    std::optional<std::string> trackName;
    std::optional<std::string> collectionName;
    std::optional<std::string> primaryGenreName;
  };
  std::optional<std::int64_t> resultCount;
  std::optional<std::vector<Item>> results;

  // Absent when the bytes do not read as this record.
  static std::optional<ITunesResponse> decode(const Bytes& data);
};

// One answer kept by the guard: the song, and whether its title matches
// without anything removed.
struct GuardedSongResult {
  ITunesResponse::Item item;
  bool exactTitle = false;
};

// The artist, then the title, each trimmed and left out when blank, joined by
// one blank with every run of white space made one blank; absent when empty.
std::optional<std::string> iTunesSongSearchTerm(const std::optional<std::string>& artist,
                                                const std::optional<std::string>& title);

// base + "/search?term=<term>&entity=song&limit=25"; absent when the store's
// host is refused.
std::optional<std::string> iTunesSongSearchURL(const CoverServices& services,
                                               const std::string& term);

// The results that are this song by this artist (with more than one credited
// artist, by a set of artists holding this one), in answer order. Empty when
// the data does not decode, the artist or the title gives no key, or the
// artist is Various Artists.
std::vector<GuardedSongResult> guardedSongResults(const Bytes& data,
                                                  const std::optional<std::string>& artist,
                                                  std::int64_t artistCount,
                                                  const std::optional<std::string>& title);

// The genre of the guarded result whose album fits `album` best (rank, then
// the exact title, then album and genre text); a live album ranks 1 at best.
// Absent without an album or without a fitting result.
std::optional<std::string> decodeITunesSongGenre(const Bytes& data,
                                                 const std::optional<std::string>& artist,
                                                 std::int64_t artistCount,
                                                 const std::optional<std::string>& title,
                                                 const std::optional<std::string>& album);

}  // namespace orv::ArtworkSource
