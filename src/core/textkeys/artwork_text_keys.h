#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The artist and album text keys shared by the cover rules and many others: the
// folded artist key, the main artist of a credit, the title key, the rank of
// one album name against another, and the test for compilation titles. The
// rules over album records are in artwork/artwork_source.h.
// The letters and numbers of every script are kept, folded as text::keyFold
// folds them; every other character separates words.
namespace orv::ArtworkSource {

// Case, width and diacritics folded, "&" and "+" read as "and", a leading "the"
// dropped when more words follow, the words from the first "feat", "ft" or
// "featuring" on dropped. Absent or letterless names give the empty text.
std::string artistFoldKey(const std::optional<std::string>& name);

// The words of artistFoldKey.
std::set<std::string> artistTokens(const std::optional<std::string>& name);

// The words of a credit before its first featuring word, joined by one blank;
// absent when nothing remains.
std::optional<std::string> primaryArtistName(const std::optional<std::string>& credit);

// A song title without its bracketed parts, as norm gives it.
std::string titleKey(const std::optional<std::string>& title);

// One word of a normalised album name that only names an edition ("deluxe",
// "2011", "25th", ...).
bool isEditionWord(std::string_view word);

// 0 when the names read the same, 1 when they differ only by edition words,
// absent when they differ.
std::optional<int> albumNameRank(const std::optional<std::string>& want,
                                 const std::optional<std::string>& got);

// A title that names a collection ("Greatest Hits", "The Best of ...").
bool isCompilationCollection(const std::optional<std::string>& title);

}  // namespace orv::ArtworkSource
