#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "musicbrainz/candidate.h"

namespace orv {

// The album questions of the music database: an artist's albums, a group's
// track titles, dates, places and covers. Used by the match pipeline, the
// album recovery, the review controller and the cover fetcher.
//
// Every operation blocks the calling thread until it is answered and throws
// OrvellionError when it fails; nothing found is an empty result. Operations
// may be called from any thread at the same time.
class MusicBrainzAlbumBrowsing {
 public:
  virtual ~MusicBrainzAlbumBrowsing() = default;

  // The MBID of the artist an artist search names for the name.
  virtual std::optional<std::string> artistMBID(const std::string& name) = 0;
  // The artist's album release groups, in the service's order.
  virtual std::vector<AlbumRef> albumReleaseGroups(const std::string& artistMBID) = 0;
  // The track titles of one release of the group.
  virtual std::vector<std::string> releaseTrackTitles(const std::string& releaseGroupMBID) = 0;
  // The group's first-release date as the service writes it.
  virtual std::optional<std::string> firstReleaseDate(const std::string& releaseGroupMBID) = 0;
  // The disc and track position of the song on the group.
  virtual std::optional<AlbumTrackPlace> albumTrackPlace(const std::string& releaseGroupMBID,
                                                         const std::string& recordingID,
                                                         const std::string& title,
                                                         std::optional<double> fileDuration) = 0;
  // Every track of the group's releases that a search for the title returns.
  virtual std::vector<AlbumTrackNumbers::Entry> albumEditions(
      const std::string& releaseGroupMBID, const std::string& title,
      std::optional<double> fileDuration) = 0;
  // Whether a release group of that name exists.
  virtual bool albumNameKnown(const std::string& name) = 0;
  // The ids of the group's releases that have a front cover, best first.
  virtual std::vector<std::string> releaseFrontIDs(const std::string& releaseGroupMBID) = 0;
  // Which of the groups (trimmed, lower-cased) hold a recording with one of
  // the titles; absent when no search is made or its answer cannot be relied on.
  virtual std::optional<std::set<std::string>> albumsHoldingSong(
      const std::vector<std::string>& titles, const std::vector<std::string>& among,
      const std::string& artistMBID) = 0;

  // The artist id of a name; for a credit that joins several artists and is
  // not known as a whole, the id of the lead artist named first. Failures of
  // the look-ups reach the caller.
  std::optional<std::string> artistMBIDOrLead(const std::string& name);
};

}  // namespace orv
