#pragma once

#include <string>
#include <string_view>

// The text rules by which album recovery and the track rules compare song
// titles and artist names from the music database's track lists and credits.
namespace orv::AlbumRecovery {

// The match form of a text: typographic quotes, en and em dashes and the
// no-break space made plain, case, width and diacritics folded with no locale
// (text::keyFold), white space collapsed to single blanks and trimmed.
std::string normalizeForMatch(std::string_view text);

// The core title: the match form of the title without its bracketed parts and
// featuring tail ("Song (Remastered 2009)" and "Song feat. Bo" give "song").
std::string coreTitle(std::string_view title);

// Whether two artist names may name the same artist: one of the match forms is
// empty; or, when either has fewer than four characters, they are equal; or
// one contains the other.
bool namesMayMatch(std::string_view a, std::string_view b);

}  // namespace orv::AlbumRecovery
