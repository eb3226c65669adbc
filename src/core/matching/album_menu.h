#pragma once

#include <optional>
#include <string>
#include <vector>

#include "matching/candidate_verdict.h"
#include "musicbrainz/candidate.h"
#include "textkeys/album_menu_keys.h"

// The match-choice menu of a review row: the label of each entry, the filters
// that keep bootleg-only and repeated entries out, and the menu of a confident
// row (the winner first, again on its studio album and with the file's own
// album where that is a real choice, then the other options). The folded
// comparison (fold, readsAlike) is in textkeys/album_menu_keys.h.
namespace orv::AlbumMenu {

// Folded title, folded credit and folded album, joined by U+001F: options
// with equal keys are repeats.
std::string key(const Candidate& candidate, const std::optional<std::string>& album);

// "Title - Artist [Album]", with "Unknown title" and "Unknown artist" for
// what is missing, a video's notes cleaned from its title, and no bracket
// part for a blank album.
std::string headline(const Candidate& candidate, const std::optional<std::string>& album);

// The headline, then " · your album" for a kept album, " · by name" for a
// text-search match, or " · 88%" and, for a fingerprint match with
// `withSources`, " · 3 sources".
std::string label(const CandidateSelection::ScoredCandidate& option,
                  const std::optional<std::string>& album, bool withSources);

// The candidate has release groups and every one is a bootleg.
bool isBootlegOnly(const Candidate& candidate);

// The options without later repeats (same title, credit and album title).
std::vector<CandidateSelection::ScoredCandidate> droppingRepeats(
    const std::vector<CandidateSelection::ScoredCandidate>& options);

// The options without bootleg-only ones (unless all are) and repeats.
std::vector<CandidateSelection::ScoredCandidate> pickable(
    const std::vector<CandidateSelection::ScoredCandidate>& options);

// The menu of a confident row whose first option is the winner: the winner;
// the winner again when its studio or soundtrack album is not the automatic
// album; the winner with the file's own album `keepAlbum` kept when no option
// offers that album; then the other options without bootleg-only entries and
// repeats. When the first option is not the winner, only the filtered options.
std::vector<CandidateSelection::ScoredCandidate> confidentOptions(
    const std::vector<CandidateSelection::ScoredCandidate>& options,
    const std::string& winnerRecordingID, const std::optional<std::string>& automaticAlbum,
    const std::optional<ReleaseGroupRef>& winnerAlbum, const std::optional<std::string>& keepAlbum);

}  // namespace orv::AlbumMenu
