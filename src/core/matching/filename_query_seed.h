#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/tag_set.h"

// What a text search of the music database asks for when a song has to be
// found by name: the file's own title and artist tags, or else a title (and
// an artist) read from its file name once track numbers, underscores,
// bracketed noise such as "(Official Video)" and the extension are gone; and
// the other forms of that title to try after it.
namespace orv::FilenameQuerySeed {

struct Seed {
  std::optional<std::string> title;
  std::optional<std::string> artist;

  friend bool operator==(const Seed&, const Seed&) = default;
};

// The 17 lower-case contents that make a bracketed group of a file name noise
// ("official video", "hd", "m/v", ...), compared with the whole trimmed group.
const std::set<std::string>& noiseTokens();

// "zero" to "twenty"; the index is the value.
inline constexpr std::array<std::string_view, 21> numberWords = {
    "zero",     "one",     "two",     "three",     "four",     "five",     "six",
    "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",   "thirteen",
    "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};

// The seed of the file at `path` with the tags `current`: a present title tag
// wins and the file name is not read; otherwise the cleaned file name gives the
// title. A ripper's placeholder ("Track 07", "Unknown Artist") counts as no
// tag. A title tag is cleaned of a track number and noise groups. "Artist -
// Title" gives the title and the artist when the file has no artist tag, or
// the title when the artist tag names the same artist (case, diacritics and
// punctuation aside); a title tag also splits at an en or em dash, but not
// into a version ("Song - Live") without an artist tag.
Seed seed(std::string_view path, const TagSet& current);

// At most three other forms of `title`, in the order to try them: without
// brackets and a featuring tail, with number words as digits, with small
// numbers as words. Never the title itself, never two forms that differ only
// in letter case.
std::vector<std::string> retryTitles(std::string_view title);

// A file name (last path component) without its extension, underscores, a
// leading track number and noise groups, blanks collapsed, and without a track
// number between " - " separators ("Artist - 02 - Title" gives "Artist -
// Title"; a number that ends the name stays).
std::string cleanedForSearch(std::string_view fileName);

// A title tag trimmed, without a track number written before it with a
// separator ("01 - Title", "07. Title"; "22 Acacia Avenue" keeps its number),
// without one between separators, without noise groups, blanks collapsed.
std::string cleanedTitleTag(std::string_view title);

// At least two characters after trimming, one of them a letter.
bool isSearchable(std::string_view text);

// The text after a leading disc-and-track or track number, when what follows
// holds a letter (a bare number followed by a blank needs two words after it:
// "99 Problems" keeps its number, "99 Red Balloons" does not).
std::string stripLeadingTrackNumber(std::string_view text);

// The text without its round or square groups whose whole content is a noise
// token; other groups, and a group left open, stay.
std::string dropNoiseGroups(std::string_view text);

// Number words as digits ("twelve" to "12"), or, with `toDigits` false, the
// numbers 0 to 20 as capitalised words ("7" to "Seven").
std::string swappingNumbers(std::string_view text, bool toDigits);

}  // namespace orv::FilenameQuerySeed
