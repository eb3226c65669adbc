#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "matching/candidate_verdict.h"
#include "musicbrainz/candidate.h"
#include "musicbrainz/musicbrainz_album_browsing.h"
#include "textkeys/album_recovery_keys.h"

// Albums of the song's artist that hold the song, found again in the artist's
// album list and offered as further matches of a review row.
namespace orv::AlbumRecovery {

// The artist's studio albums that hold the song (its title or one of the
// alternate titles), earliest first; when none does, the artist's compilations
// that hold it. At most `maxAlbumChecks` albums of each kind, the earliest, are
// asked about; the database's holding check narrows them, and each album left
// costs one track-list request. Blocks while it asks, one request at a time;
// never fails: a failed or cancelled look-up gives fewer or no albums. The
// task's cancellation is tested before and after the artist look-up, before
// each holding check and before each track list.
std::vector<AlbumRef> recover(const std::string& title, const std::string& artist,
                              const std::vector<std::string>& alternateTitles,
                              MusicBrainzAlbumBrowsing& albums, std::size_t maxAlbumChecks);

// The review option for one found album: a candidate for the song on that
// album alone, resolved to it, with score 0. The album search knows only the
// song's title, so the album's own id stands in for the recording id: the
// rules that tell options apart by recording id keep two albums apart (an
// empty id would make every found album one song by its title). The id names
// no recording, so it must never be looked up as one; the track-place
// look-up only compares it with the recordings of the album's releases.
CandidateSelection::ScoredCandidate option(const AlbumRef& album, const std::string& title,
                                           const std::string& artist);

// Other spellings of the song's title among the options that recognition
// confirmed for the same artist, each match form once, the song's own title
// never.
std::vector<std::string> alternateTitles(
    const std::vector<CandidateSelection::ScoredCandidate>& options, const std::string& title,
    const std::string& artist);

}  // namespace orv::AlbumRecovery
