#pragma once

#include <optional>
#include <string>
#include <vector>

#include "musicbrainz/candidate.h"

namespace orv {

// What the cover look-ups ask of the music database's album browsing. Every
// operation may throw when the database gives no usable answer.
class CoverAlbumBrowsing {
 public:
  virtual ~CoverAlbumBrowsing() = default;

  // The artist's album release groups.
  virtual std::vector<AlbumRef> albumReleaseGroups(const std::string& artistMBID) = 0;
  // The ids of the group's releases that have a front cover in the archive,
  // in the order the covers are best read.
  virtual std::vector<std::string> releaseFrontIDs(const std::string& releaseGroupMBID) = 0;
  // The artist's id found for the whole name, else for its lead artist.
  virtual std::optional<std::string> artistMBIDOrLead(const std::string& name) = 0;
};

}  // namespace orv
