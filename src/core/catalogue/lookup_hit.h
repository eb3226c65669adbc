#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/lookup_file_contents.h"

namespace orv::LookupFilesMapping {

// One song row found for a searched artist key and title key, with the album
// row of its group from the same file.
struct Hit {
  LookupSongRow song;
  LookupAlbumRow album;
  bool viaAlias = false;  // found under an alias key of the searched artist

  // A copy whose song lengths are `length` followed by the row's other
  // lengths that differ from it, in row order.
  Hit withLength(std::int64_t length) const;

  friend bool operator==(const Hit&, const Hit&) = default;
};

// The catalogue's recording id: the search that found the recording, so
// complete that the same candidate can be rebuilt from it. Its text form is
// "lookup:" and nine fields joined by "|":
//   keys (joined by ",") | viaAlias | titleKey | version | low | high |
//   withUnknown | length | windowed
// flags as "1" or "0", low and high with one decimal, absent numbers as "-".
// Keys, title keys and version keys never hold "|" or ",", so nothing is
// escaped.
struct RecordingID {
  std::vector<std::string> keys;  // the artist keys searched, in order
  bool viaAlias = false;          // the hits came through alias keys
  std::string titleKey;
  std::string version;        // the version key of the recording's titles
  std::optional<double> low;  // the run's length interval, in seconds
  std::optional<double> high;
  bool withUnknown = false;            // song rows without a length belong to it
  std::optional<std::int64_t> length;  // whole seconds, as the search found it
  bool windowed = false;  // the search had a length range: every length of a row counts

  std::string string() const;
  // Absent when the text is not a catalogue recording id (no "lookup:", or
  // other than nine fields: album and artist ids never parse).
  static std::optional<RecordingID> parse(std::string_view text);

  friend bool operator==(const RecordingID&, const RecordingID&) = default;
};

}  // namespace orv::LookupFilesMapping
