#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/lookup_file_contents.h"
#include "catalogue/lookup_hit.h"
#include "musicbrainz/candidate.h"

// Catalogue album rows as the release groups of candidates. An album row
// describes its group by counts of releases rather than by database types;
// the types, the bootleg and credit flags and the main tracklist are derived
// from those counts here. Pure functions; nothing fails.
//
// The total of a row is its `releases`, at least 1; a count n is a majority
// when n x 2 >= total and n >= 1.
namespace orv::LookupFilesMapping {

// "Album", "EP", "Single" or "Other": the flag letters "A", "E", "S" first,
// then a majority of album, EP or single releases.
std::string primaryType(const LookupAlbumRow& album);

// Drawn from "Compilation", "DJ-mix", "Live", "Soundtrack", in that order.
std::vector<std::string> secondaryTypes(const LookupAlbumRow& album);

// The release group a hit offers: id "lookup:" + group, the styled album
// title (absent for a placeholder title), types, dates, the bootleg flag (90 %
// of the releases unofficial or promotional), the various-artists flag and
// whether the album is credited to the song's artist.
ReleaseGroupRef releaseGroup(const Hit& hit);

// Whether an album credit names the song's artist: by artist keys, by a key
// shared with the song's credit, or by the full-name key of one of the
// names the credit joins with ", ", " & " or " / ".
bool creditNames(std::string_view albumCredit, std::string_view songArtistKey,
                 std::string_view songCredit);

// The album's main tracklist: one row per title key and position (the first
// with the most releases), those on at least half of the album's releases
// (or of the best row's, when the album's count is unknown), by position and
// title key.
std::vector<LookupSongRow> mainReleaseRows(const std::vector<LookupSongRow>& rows,
                                           std::int64_t albumReleases);

}  // namespace orv::LookupFilesMapping
