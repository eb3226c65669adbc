#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "matching/candidate_verdict.h"
#include "musicbrainz/candidate.h"

// The short, ordered list of matches a review row offers, from the candidates
// of one search: each option resolved to the album the album rule chooses for
// it (with the file's album as the hint), scored with the candidate's own
// score, and without a kept album.
namespace orv::MusicBrainzSelection {

// Plain mode: by score, then ISRC, then credit; repeats and bootleg-only
// candidates stay. Studio mode (`preferStudioAlbum`): repeated recordings
// merged, options on a plain studio album first, then by score in steps of
// five points (95 and above as one), ISRC and credit; bootleg-only options
// and repeats dropped before the limit. A limit below 1 gives nothing.
//
// With the file's measured length (`fileDuration` above 0) the studio mode
// weighs it: a studio album does not lift an option whose known length lies
// more than 7 s from the file's, and among options of one score step the one
// closest to the file's length comes first (an unknown length counts as
// infinitely far), before ISRC and credit.
std::vector<CandidateSelection::ScoredCandidate> rankedOptions(
    const std::vector<Candidate>& candidates, int limit,
    const std::optional<std::string>& fileAlbum, bool preferStudioAlbum, double fileDuration = 0);

// The score bucket of the studio mode: the whole percentage over five, 95 and
// above as 20.
int scoreBucket(double score);

}  // namespace orv::MusicBrainzSelection

// The same for candidates of a Discogs search: by score, then credit.
namespace orv::DiscogsSelection {

std::vector<CandidateSelection::ScoredCandidate> rankedOptions(
    const std::vector<Candidate>& candidates, int limit,
    const std::optional<std::string>& fileAlbum);

}  // namespace orv::DiscogsSelection
