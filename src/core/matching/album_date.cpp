/*
 * Fills a missing album date around a look-up made by the caller: the first function says whether
 * one is needed and for which group, the second writes the answer into a copy of the candidate.
 */
#include "matching/album_date.h"

#include "matching/album_track_numbers.h"
#include "support/text.h"

namespace orv::AlbumDate {

std::optional<std::string> groupToLookUp(const Candidate& candidate, const TagSet& current,
                                         const TagSet& proposed) {
  if (TagNormalization::trimmedNonEmpty(candidate.releaseDate)) return std::nullopt;
  return AlbumTrackNumbers::groupToLookUp(candidate, current, proposed);
}

Candidate filling(const Candidate& candidate, const std::string& groupID, const std::string& date) {
  std::vector<ReleaseGroupRef> groups = candidate.releaseGroups;
  for (ReleaseGroupRef& g : groups) {
    if (g.id != groupID) continue;
    g.firstReleaseDate = date;
    // The matching group's title is rewritten too, so a changed title alone is enough to make the
    // lists differ below.
    g.title = ReleaseGroupRef::albumName(g.title);
  }
  // A blank release date counts as missing.
  const bool ownDate = !TagNormalization::trimmedNonEmpty(candidate.releaseDate) &&
                       candidate.releaseGroupID == groupID;
  if (!ownDate && groups == candidate.releaseGroups) return candidate;
  Candidate out = candidate;
  out.releaseGroups = std::move(groups);
  if (ownDate) out.releaseDate = date;
  return out;
}

}  // namespace orv::AlbumDate
