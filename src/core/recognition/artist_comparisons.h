#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "musicbrainz/candidate.h"

// How the recognition rules decide that two artist credits name the same
// artist, which artist of a credit leads, and whether a title and a credit
// name the same song as another pair. A missing or blank credit gives an
// empty key and agrees with nothing.
namespace orv::ShazamPrimaryRules {

// The words that join the names of one credit inside an artist key.
inline constexpr std::array<std::string_view, 5> creditSeparators = {
    " and ", " feat ", " featuring ", " with ", " x "};
// The separators after the lead artist of a written credit.
inline constexpr std::array<std::string_view, 8> leadArtistSeparators = {
    " & ", " feat. ", " feat ", " featuring ", ", ", " x ", " with ", " and "};

// " / " and "&" read as " and ", then the comparison key (norm, which folds
// case, width and diacritics and keeps the letters of every script): "Zoë &
// The Band" gives "zoe and the band", "Halvard Øyen" "halvard oyen".
std::string artistKey(const std::optional<std::string>& credit);

// The names an artist key joins with the credit separators.
std::set<std::string> creditNames(std::string_view artistKey);

// The names of a written credit, commas separating names too and a leading
// "the " dropped: "The Band, Zoë feat. Ann" gives band, zoe and ann.
std::set<std::string> creditedNames(const std::optional<std::string>& credit);

// Both credits name someone and share at least one credited name.
bool sharesCreditedName(const std::optional<std::string>& a, const std::optional<std::string>& b);

// The first artist of a credit that names several ("Ann & Bob feat. Cid" gives
// "Ann"); none for a single artist. A separator counts only with its blanks
// on both sides, between two names: "Malcolm X" names one artist.
std::optional<std::string> leadArtist(const std::optional<std::string>& credit);

// The name is a run of whole words of the text.
bool holdsWholeName(std::string_view text, std::string_view name);

// The titles are the same title, and the artist keys are equal, one holds the
// other, or the names of one credit are all among the names of the other.
bool sameSong(const std::optional<std::string>& title1, const std::optional<std::string>& artist1,
              const std::optional<std::string>& title2, const std::optional<std::string>& artist2);

// The artist keys (a leading "the " dropped) hold one another or share a name.
bool sharesArtist(const std::optional<std::string>& a, const std::optional<std::string>& b);

// The copies, in order, whose title key is exactly the title's and whose
// credit shares a credited name with the artist. Empty for a blank artist.
std::vector<Candidate> creditingArtist(const std::vector<Candidate>& copies,
                                       const std::optional<std::string>& artist,
                                       const std::optional<std::string>& title);

}  // namespace orv::ShazamPrimaryRules
