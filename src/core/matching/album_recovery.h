#pragma once

#include <string>
#include <vector>

#include "matching/candidate_verdict.h"
#include "musicbrainz/candidate.h"
#include "textkeys/album_recovery_keys.h"

// Albums of the song's artist that hold the song, found again in the artist's
// album list and offered as further matches of a review row.
namespace orv::AlbumRecovery {

// The review option for one found album: a candidate for the song on that
// album alone, resolved to it, with score 0. The option carries no recording
// id: the album search knows only the song's title, and the album's own id is
// no recording.
CandidateSelection::ScoredCandidate option(const AlbumRef& album, const std::string& title,
                                           const std::string& artist);

// Other spellings of the song's title among the options that recognition
// confirmed for the same artist, each match form once, the song's own title
// never.
std::vector<std::string> alternateTitles(
    const std::vector<CandidateSelection::ScoredCandidate>& options, const std::string& title,
    const std::string& artist);

}  // namespace orv::AlbumRecovery
