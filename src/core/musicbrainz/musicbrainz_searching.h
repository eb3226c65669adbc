#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "musicbrainz/candidate.h"
#include "musicbrainz/musicbrainz_urls.h"

namespace orv {

// A closed window of seconds; both bounds are included.
using LengthRange = MusicBrainzRequest::LengthRange;

// The recording questions the identification asks of the music database.
//
// Every operation blocks the calling thread until it is answered and throws
// OrvellionError when it fails; a search that finds nothing returns an empty
// result, not an error. Implementations serve several identifications at once:
// every operation may be called from any thread at the same time.
class MusicBrainzSearching {
 public:
  virtual ~MusicBrainzSearching() = default;

  // One page of a recording search for the title and, when present and not
  // blank, the artist; in the service's order.
  virtual std::vector<Candidate> searchRecordings(const std::string& title,
                                                  const std::optional<std::string>& artist,
                                                  std::int64_t limit) = 0;
  // The recordings that carry the ISRC; empty when the service does not know it.
  virtual std::vector<Candidate> lookupByISRC(const std::string& isrc) = 0;
  // The recording with its releases, release groups, credits, ISRCs and media;
  // absent when the service does not know it.
  virtual std::optional<Candidate> lookupRecording(const std::string& recordingMBID) = 0;
  // A recording search inside the window, split while pages come back full;
  // without a window the same as the search above.
  virtual std::vector<Candidate> searchRecordings(
      const std::string& title, const std::optional<std::string>& artist, std::int64_t limit,
      const std::optional<LengthRange>& lengthRange) = 0;
  // The same search restricted to official albums without secondary types.
  virtual std::vector<Candidate> searchStudioAlbumRecordings(
      const std::string& title, const std::optional<std::string>& artist, std::int64_t limit,
      const std::optional<LengthRange>& lengthRange) = 0;
  // The same search restricted to releases of that title; one page.
  virtual std::vector<Candidate> searchRecordingsOnRelease(
      const std::string& title, const std::optional<std::string>& artist,
      const std::string& release, std::int64_t limit,
      const std::optional<LengthRange>& lengthRange) = 0;
  // The group's first-release date and the dates of its releases that hold the
  // song; absent when the group is not found.
  virtual std::optional<AlbumEditions> songEditions(
      const std::string& releaseGroupID, const std::string& title,
      const std::optional<LengthRange>& lengthRange) = 0;
  // Whether the service knows an artist of that name bearing that alias.
  virtual bool artist(const std::string& named, const std::string& hasAlias) = 0;
  // The disc and track position of the song on the group (the album-browsing
  // question of the same name, asked by the identification).
  virtual std::optional<AlbumTrackPlace> songTrackPlace(const std::string& releaseGroupMBID,
                                                        const std::string& recordingID,
                                                        const std::string& title,
                                                        std::optional<double> fileDuration) = 0;
};

}  // namespace orv
