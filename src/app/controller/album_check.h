#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "matching/candidate_verdict.h"
#include "model/tag_set.h"
#include "musicbrainz/musicbrainz_album_browsing.h"
#include "web/url_error.h"

// One row's album check: whether the row's top match needs it, what the
// check asks the music database, and how the albums found become further
// options of the row. The review controller's album-check pass walks the
// list with these.
namespace orv::AlbumCheck {

// The most albums one check may ask about.
inline constexpr std::size_t kMaxAlbumChecks = 30;

// True when the first option's best album (its release groups with the
// file's album as hint) is no plain studio album of the artist: none, a kind
// other than "Album" (in any case), any secondary type, or a bootleg,
// later-edition-only, various-artists, other artist's or late album.
bool needsCheck(const std::vector<CandidateSelection::ScoredCandidate>& options,
                const TagSet& current);

// What one check asks: the song's title and artist (the first option's, else
// the file's) and the other titles the options know the song by. Absent when
// the title or the artist is missing: such a row is settled unchecked.
struct Question {
  std::string title;
  std::string artist;
  std::vector<std::string> alternateTitles;
};
std::optional<Question> question(const std::vector<CandidateSelection::ScoredCandidate>& options,
                                 const TagSet& current);

// What one look-up met.
struct Answer {
  std::vector<AlbumRef> albums;
  std::optional<UrlErrorCode> failure;  // the first network failure recorded
  bool answered = false;                // some web service answered
};

// Asks the database under a fresh network record bound for the look-up's
// extent. No browser, or a cancelled task, answers no albums. Blocks; runs
// off the main thread.
Answer lookUp(const Question& question, MusicBrainzAlbumBrowsing* browser);

// The row's options with the found albums appended, each album once and none
// that the row offers already or keeps (`keptAlbum`); absent when nothing is
// added.
std::optional<std::vector<CandidateSelection::ScoredCandidate>> withFoundAlbums(
    const std::vector<CandidateSelection::ScoredCandidate>& options,
    const std::vector<AlbumRef>& found, const std::string& title, const std::string& artist,
    const std::optional<std::string>& keptAlbum);

}  // namespace orv::AlbumCheck
