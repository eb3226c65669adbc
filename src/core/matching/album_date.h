#pragma once

#include <optional>
#include <string>

#include "model/tag_set.h"
#include "musicbrainz/candidate.h"

// The first release date of a proposal's album when the chosen candidate has
// none: groupToLookUp names the group whose date the caller looks up, filling
// writes the answer into the candidate. Both are pure.
namespace orv::AlbumDate {

// The candidate's group when the candidate has no release date and the
// proposal names that group as an album the file does not carry yet (the
// album conditions of the track-number look-up).
std::optional<std::string> groupToLookUp(const Candidate& candidate, const TagSet& current,
                                         const TagSet& proposed);

// The candidate with `date` as the first release date of its group `groupID`,
// and as its own release date when it has none and that group is its chosen
// one. A date for a group the candidate does not carry changes at most its own
// release date.
Candidate filling(const Candidate& candidate, const std::string& groupID, const std::string& date);

}  // namespace orv::AlbumDate
