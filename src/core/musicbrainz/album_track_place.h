#pragma once

#include <optional>
#include <string>
#include <vector>

#include "musicbrainz/candidate.h"

namespace orv::AlbumTrackNumbers {

// Where a song sits on an album, chosen from the entries of a search of the
// album's recordings: official releases (dated ones first; pseudo-releases only
// when there is no official one), the searched recording on those of the
// earliest year, else on any of them; only when no release holds it,
// recordings of the same title and version on the earliest releases (nearest
// in length to the file when several recordings qualify). Among what is left
// the most common place wins; ties go to the earliest release. Entries of
// other groups and video recordings never count.
std::optional<AlbumTrackPlace> place(const std::vector<Entry>& entries,
                                     const std::string& releaseGroupID,
                                     const std::string& recordingID,
                                     const std::optional<std::string>& title,
                                     std::optional<double> fileDuration);

}  // namespace orv::AlbumTrackNumbers
