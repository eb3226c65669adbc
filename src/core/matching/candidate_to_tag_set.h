#pragma once

#include <optional>
#include <set>
#include <string>

#include "model/tag_set.h"
#include "musicbrainz/candidate.h"

// The title and date rules of laying a chosen candidate over a file's tags;
// the merge itself, which also needs the compilation and album-artist rules,
// is in albums/candidate_tag_merge.h.
namespace orv::CandidateToTagSet {

// The 15 words that mark a bracketed note of a video ("official", "video",
// "mv", ...).
const std::set<std::string>& videoNoteWords();

// None for a medley whose every " / " part is a bracketed placeholder;
// otherwise the title as an album name would be kept ("[untitled]" gives
// none, an ordinary title comes back unchanged).
std::optional<std::string> songTitle(const std::optional<std::string>& title);

// A video recording's title without its video notes: "Song (Official Music
// Video)" gives "Song", while "Song (Live Video)" and "Song (2019)" keep their
// brackets. A title that would be left empty comes back unchanged.
std::optional<std::string> videoSongTitle(const std::optional<std::string>& title);

// The release date to write when the album changes to the candidate's own
// release group `landingAlbum`: the candidate's date, when the album really
// changes (more than a disc suffix), the candidate is no Discogs match, and
// its year differs from the file's. None otherwise.
std::optional<std::string> movedAlbumDate(const Candidate& candidate, const TagSet& current,
                                          const std::optional<std::string>& landingAlbum);

}  // namespace orv::CandidateToTagSet
