#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The keys by which the album rules compare album titles and artist names.
namespace orv::AlbumKeys {

// The maximal runs of letters and numbers of a text, in order (every other
// character separates; a character counts by its first scalar).
std::vector<std::string> letterNumberRuns(std::string_view text);

// Album title key: folded for case, diacritics and width with no locale
// (text::keyFold), the runs of letters and numbers joined with one blank. Two album titles read
// alike when their keys are equal. Absent reads as empty.
std::string albumTitleKey(const std::optional<std::string>& title);

// The artist key (ArtworkSource::artistFoldKey) with every blank removed: two
// written forms name the same artist when these are equal.
std::string spacelessArtistKey(const std::optional<std::string>& name);

// Character-wise prefix test under canonical equivalence: "Nova" is not a
// prefix of "Nova\u0301".
bool hasCharacterPrefix(std::string_view text, std::string_view prefix);

}  // namespace orv::AlbumKeys
